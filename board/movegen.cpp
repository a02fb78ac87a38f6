#include "board/movegen.h"

#include <iostream>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/check.h"
#include "board/display.h"
#include "board/legality.h"
#include "board/movewords.h"
#include "board/piece.h"

namespace varlok {

namespace {

enum class GenType { Captures, Quiets, NonEvasions };
// The rescue rules are chosen once per call: the common game types pay for
// none of their tests.
enum class Siege { None, General, TwoCaptives };

constexpr Bitboard bit(Square s) { return Bitboard(1) << s; }
constexpr bool isMagicianType(PieceType t) { return t == Magician || t == Magician1 || t == Magician2; }

// Keeps the lowest `room` squares of a set when the list is nearly full.
inline Bitboard fitToRoom(Bitboard b, const ScoredMove* list, const ScoredMove* limit) {
    const ptrdiff_t room = limit - list;
    if (room >= 64) [[likely]]
        return b;
    if (room <= 0)
        return 0;
    Bitboard kept = 0;
    for (ptrdiff_t i = 0; i < room && b; ++i)
        kept |= bit(popLsb(b));
    return kept;
}

// One word per target, ascending. Without sieges the word is the plain
// move of its type; with them the captive action comes from the position.
template <Siege R, MoveType T>
inline ScoredMove* emit(const Position& pos, ScoredMove* list, const ScoredMove* limit, Bitboard targets,
                        Square from) {
    targets = fitToRoom(targets, list, limit);
    if constexpr (R == Siege::None) {
        const Move base = moveWord(from, 0, NoCaptiveAction, T);
        while (targets)
            (list++)->move = base | Move(popLsb(targets));
    } else {
        while (targets) {
            const Square to = popLsb(targets);
            if constexpr (T == NORMAL)
                (list++)->move = makeNormalMove(pos, from, to);
            else if constexpr (T == PROMOTION)
                (list++)->move = makePromotion(pos, from, to);
            else if constexpr (T == DEMOTION)
                (list++)->move = makeDemotion(pos, from, to);
            else
                (list++)->move = makeExchange(pos, from, to);
        }
    }
    return list;
}

// The sets every generator reads, computed once per call.
struct Sets {
    Color us, them;
    Bitboard own, enemy, occ, empty, towers;
    Bitboard enemyMounts;
    Bitboard demotable;       // enemies a magician may demote
    Bitboard basePromotion;   // own base-promotion squares, 0 when the rule is off
    Bitboard swordBarred;     // enemy mounts while Swords may not take them, else 0
    Bitboard magicianPartners;  // own pieces a Magician may exchange with, 0 without exchanges
    // "rescuegeneral"
    Square captive;
    Bitboard breached;
    bool pickupPending;
    // "rescuezarn"
    Square captives[ColorNb] = {NoSquare, NoSquare};
    Bitboard breachedOf[ColorNb] = {};
    bool live[ColorNb] = {};
    bool pending[ColorNb] = {};
    bool noZarn[ColorNb] = {};

    explicit Sets(const Position& pos) {
        const Bitboard* bt = pos.byType;
        us = pos.sideToMove;
        them = ~us;
        own = pos.byColor[us];
        enemy = pos.byColor[them];
        occ = bt[0];
        empty = ~occ;
        towers = towerSquares(pos);
        enemyMounts = enemy & (bt[Warrior] | bt[Bondsman] | bt[Zarn]);
        demotable = enemy & ~(bt[Sword] | bt[Magician1] | bt[Zarn_sword]);
        if (!rules.magicianDemotesZarn)
            demotable &= ~(bt[Zarn] | bt[Zarn_archer]);
        basePromotion = rules.basePromotions ? BasePromotionSquares[us] : 0;
        swordBarred = rules.swordsCaptureMounts ? 0 : enemyMounts;
        magicianPartners = 0;
        if (rules.exchanges) {
            const int bondsmen = pos.Piececount[us][Bondsman];
            if (bondsmen == 1 && zarnFormCount(pos, us) == 0 && rules.bondsmenLeaders)
                magicianPartners = own & bt[Warrior];
            else if (bondsmen > 0 && rules.bondsmenLeaders)
                magicianPartners = own & (bt[Warrior] | bt[Bondsman] | bt[Zarn]);
            else
                magicianPartners = own & (bt[Warrior] | bt[Bondsman]);
            // A piece standing on an unbreached tower square is inside the
            // tower: nobody trades ranks with it or hands it the captive.
            magicianPartners &= ~towers;
        }
        captive = pos.siege1CaptiveSquare;
        breached = pos.siege1Breached;
        pickupPending = rescueGeneral && siege1InitialPickupPending(pos);
        if (!rescueZarn)
            return;
        for (Color c : {WHITE, BLACK}) {
            captives[c] = pos.siege2CaptiveSquare[c];
            breachedOf[c] = pos.siege2Breached[c];
            live[c] = pos.siege2CaptiveAlive[c] && !pos.siege2CaptiveReleased[c];
            pending[c] = rescueZarn && siege2InitialPickupPending(pos, c);
            noZarn[c] = hasNoZarn(pos, c);
        }
    }
};

// What the rescue rules add to one piece's targets.
struct SiegeTargets {
    Bitboard carrierDest = 0;  // capture-list squares of a carrier (winning or releasing)
    Bitboard pickups = 0;      // capture-list squares where a captive is taken up
    Bitboard handOver = 0;     // own pieces the captive may be handed to (siege exchanges, quiet)
    bool tookEnemyBreaches = false;
};

enum class Role { Plain, Magician, Leader };

// Siege additions of the piece on `from` with step set `steps` (for a
// magician: its empty step set without towers). `swordLike` bars enemy
// mounts as for the Sword.
template <Siege R>
inline SiegeTargets siegeTargets(const Sets& s, Square from, Bitboard steps, Role role, bool swordLike) {
    SiegeTargets t;
    if constexpr (R == Siege::General) {
        if (from == s.captive) {
            t.carrierDest = winSquares[s.us] & steps & ~s.own;
            if (role == Role::Magician)
                t.carrierDest &= s.empty;
            else if (swordLike)
                t.carrierDest &= ~s.swordBarred;
            if (rules.siegeExchanges)
                t.handOver = s.own & StepTargets[RowNeighbours][from] & ~s.towers;
        } else if (s.pickupPending) {
            t.pickups = s.breached & steps & s.empty;
        }
    } else if constexpr (R == Siege::TwoCaptives) {
        const Color us = s.us;
        const bool carriesW = from == s.captives[WHITE];
        const bool carriesB = from == s.captives[BLACK];
        const bool carriesLive = (carriesW && s.live[WHITE]) || (carriesB && s.live[BLACK]);
        bool releasing = false;
        if (role != Role::Leader)
            for (Color c : {WHITE, BLACK})
                if (from == s.captives[c] && s.live[c] && (winSquares[c] & bit(from)) && s.noZarn[c]) {
                    releasing = true;
                    t.carrierDest = steps & ~s.own & ~s.towers;
                    if (swordLike)
                        t.carrierDest &= ~s.swordBarred;
                    break;
                }
        const bool carries = role == Role::Leader ? carriesLive : (carriesW || carriesB);
        if (!carries) {
            const Bitboard mine = s.breachedOf[us] & steps & s.empty;
            if (s.pending[us] && mine)
                t.pickups = mine;
            else if (s.pending[s.them]) {
                t.pickups = s.breachedOf[s.them] & steps & s.empty;
                t.tookEnemyBreaches = true;
            }
        }
        if (rules.siegeExchanges && carriesLive && !(winSquares[us] & bit(from)) && !releasing)
            t.handOver = s.own & StepTargets[RowNeighbours][from] & ~s.towers;
    } else {
        (void)s, (void)from, (void)steps, (void)role, (void)swordLike;
    }
    return t;
}

// Emits the rest of a piece's targets T by generator kind: the captures
// keep T within C, the quiets the others.
template <GenType G, Siege R>
inline ScoredMove* emitRest(const Position& pos, ScoredMove* list, const ScoredMove* limit, Bitboard T,
                            Bitboard C, Square from) {
    if constexpr (G == GenType::Captures)
        T &= C;
    else if constexpr (G == GenType::Quiets)
        T &= ~C;
    return emit<R, NORMAL>(pos, list, limit, T, from);
}

// The promotions of a piece that promotes on the base squares and by
// capture: they leave T, so the rest are emitted as plain steps. A
// Sword-moving piece promotes by capturing an Archer (or a mount under
// "swordsCaptureMounts"), the others by capturing a mount.
template <GenType G, Siege R>
inline ScoredMove* emitPromotionTargets(const Position& pos, const Sets& s, ScoredMove* list, const ScoredMove* limit,
                                        Square from, Bitboard& T, bool swordMover) {
    const Bitboard base = s.basePromotion & T;
    T ^= base;
    if constexpr (G != GenType::Quiets)
        list = emit<R, PROMOTION>(pos, list, limit, base, from);
    if (rules.capturePromotions) {
        const Bitboard* bt = pos.byType;
        const Bitboard victims =
            swordMover ? (bt[Archer] | (rules.swordsCaptureMounts ? bt[Warrior] | bt[Bondsman] | bt[Zarn] : 0))
                       : s.enemyMounts;
        const Bitboard promo = T & s.enemy & victims;
        T ^= promo;
        if constexpr (G != GenType::Quiets)
            list = emit<R, PROMOTION>(pos, list, limit, promo, from);
    }
    return list;
}

// Sword, Assassin, Archer, Warrior and Bondsman: steps onto non-own squares,
// with the promotions the first three may make.
template <GenType G, Siege R, PieceType Pt>
inline ScoredMove* generateStepper(const Position& pos, const Sets& s, ScoredMove* list, const ScoredMove* limit,
                                   Square from, Bitboard steps) {
    Bitboard T = steps & ~s.own;
    if constexpr (Pt == Sword)
        T &= ~s.swordBarred;

    if constexpr (Pt == Sword || Pt == Assassin || Pt == Archer)
        list = emitPromotionTargets<G, R>(pos, s, list, limit, from, T, Pt == Sword);

    Bitboard C = s.enemy;
    if constexpr (R != Siege::None) {
        const SiegeTargets add = siegeTargets<R>(s, from, steps, Role::Plain, Pt == Sword);
        C |= add.carrierDest | add.pickups;
        T |= add.handOver;
    }
    return emitRest<G, R>(pos, list, limit, T, C, from);
}

// Magician, Magician1 and Magician2: demotions within the reach row, steps
// onto empty squares, and for the Magician base promotions and exchanges.
template <GenType G, Siege R, PieceType Pt>
inline ScoredMove* generateMagician(const Position& pos, const Sets& s, ScoredMove* list, const ScoredMove* limit,
                                    Square from) {
    const Bitboard reach = StepTargets[Pt][from];
    const Bitboard steps = (Pt == Magician2 ? warriorAttacks(pos, from, s.occ) : StepTargets[RowOrthogonal1][from]) &
                           s.empty & ~s.towers;

    if constexpr (Pt == Magician)
        if constexpr (G != GenType::Quiets)
            list = emit<R, PROMOTION>(pos, list, limit, s.basePromotion & reach & steps, from);

    Bitboard demotions = reach & ~s.own;
    if constexpr (G == GenType::Captures)
        demotions &= s.demotable;
    else if constexpr (G == GenType::Quiets)
        demotions &= s.towers;
    else
        demotions &= s.demotable | s.towers;
    list = emit<R, DEMOTION>(pos, list, limit, demotions, from);

    Bitboard T = steps;
    Bitboard C = 0;
    if constexpr (R != Siege::None) {
        const SiegeTargets add = siegeTargets<R>(s, from, steps, Role::Magician, false);
        Bitboard handOver = add.handOver;
        if constexpr (Pt == Magician)
            handOver &= ~s.magicianPartners;
        T |= handOver;
        C = add.carrierDest;
        if constexpr (R == Siege::General)
            C |= s.breached & steps;
        else
            C |= s.breachedOf[add.tookEnemyBreaches ? s.them : s.us] & steps;
    }

    if constexpr (Pt == Magician) {
        const Bitboard partners = s.magicianPartners & StepTargets[RowNeighbours][from];
        T &= ~partners;
        if constexpr (G != GenType::Quiets)
            list = emit<R, EXCHANGE>(pos, list, limit, partners, from);
    }
    return emitRest<G, R>(pos, list, limit, T, C, from);
}

// The leader when it is a Zarn form (a leading Bondsman moves with the
// Bondsmen).
template <GenType G, Siege R>
inline ScoredMove* generateLeader(const Position& pos, const Sets& s, ScoredMove* list, const ScoredMove* limit,
                                  Square from, PieceType lt) {
    const bool royal = isSingleLeader(pos, s.us);
    const Bitboard steps = lt == Zarn          ? zarnAttacks(pos, from, ~s.own, true)
                           : lt == Zarn_archer ? StepTargets[Archer][from]
                                               : StepTargets[Sword][from];
    const Bitboard stepsNoTower = royal ? steps & ~s.towers : steps;
    Bitboard T = stepsNoTower & ~s.own;
    if (lt == Zarn_sword)
        T &= ~s.swordBarred;

    if (lt != Zarn) {
        if constexpr (G != GenType::Quiets) {
            if (rules.exchanges) {
                const Bitboard* bt = pos.byType;
                const Bitboard partners = lt == Zarn_archer ? bt[Warrior] | bt[Bondsman] : bt[Archer];
                list = emit<R, EXCHANGE>(pos, list, limit,
                                        s.own & partners & StepTargets[RowNeighbours][from] & ~s.towers, from);
            }
        }
        list = emitPromotionTargets<G, R>(pos, s, list, limit, from, T, lt == Zarn_sword);
    }

    Bitboard C = s.enemy;
    if constexpr (R != Siege::None) {
        const SiegeTargets add = siegeTargets<R>(s, from, steps, Role::Leader, lt == Zarn_sword);
        C |= add.carrierDest | add.pickups;
        T |= add.handOver;
    }
    return emitRest<G, R>(pos, list, limit, T, C, from);
}

template <GenType G, Siege R>
ScoredMove* generateAll(const Position& pos, ScoredMove* list, const ScoredMove* limit) {
    const Sets s(pos);
    const Color us = s.us;
    const int32_t(&pl)[PieceTypeNb][PieceListSlots] = pos.pieceList[us];
    const int32_t* cnt = pos.Piececount[us];

    for (int i = 0; i < cnt[Sword]; ++i) {
        const Square from = pl[Sword][i];
        list = generateStepper<G, R, Sword>(pos, s, list, limit, from, StepTargets[Sword][from]);
    }
    for (int i = 0; i < cnt[Assassin]; ++i) {
        const Square from = pl[Assassin][i];
        list = generateStepper<G, R, Assassin>(pos, s, list, limit, from, assassinAttacks(pos, from, s.occ));
    }
    for (int i = 0; i < cnt[Archer]; ++i) {
        const Square from = pl[Archer][i];
        list = generateStepper<G, R, Archer>(pos, s, list, limit, from, StepTargets[Archer][from]);
    }
    for (int i = 0; i < cnt[Magician]; ++i)
        list = generateMagician<G, R, Magician>(pos, s, list, limit, pl[Magician][i]);
    for (int i = 0; i < cnt[Magician1]; ++i)
        list = generateMagician<G, R, Magician1>(pos, s, list, limit, pl[Magician1][i]);
    for (int i = 0; i < cnt[Magician2]; ++i)
        list = generateMagician<G, R, Magician2>(pos, s, list, limit, pl[Magician2][i]);
    for (int i = 0; i < cnt[Warrior]; ++i) {
        const Square from = pl[Warrior][i];
        list = generateStepper<G, R, Warrior>(pos, s, list, limit, from, warriorAttacks(pos, from, s.occ));
    }

    const Square leader = leaderSquare(pos, us);
    const PieceType lt = leader == NoSquare ? NoPieceType : typeOf(pos.boardPieces[leader]);
    const bool royalBondsman = lt == Bondsman && isSingleLeader(pos, us);
    for (int i = 0; i < cnt[Bondsman]; ++i) {
        const Square from = pl[Bondsman][i];
        Bitboard steps = bondsmanAttacks(pos, from, ~s.own, true);
        if (royalBondsman && from == leader)
            steps &= ~s.towers;
        list = generateStepper<G, R, Bondsman>(pos, s, list, limit, from, steps);
    }

    if (lt != NoPieceType && lt != Bondsman)
        list = generateLeader<G, R>(pos, s, list, limit, leader, lt);
    return list;
}

template <GenType G>
ScoredMove* generateBySiege(const Position& pos, ScoredMove* list, const ScoredMove* limit) {
    if (rescueGeneral)
        return generateAll<G, Siege::General>(pos, list, limit);
    if (rescueZarn)
        return generateAll<G, Siege::TwoCaptives>(pos, list, limit);
    return generateAll<G, Siege::None>(pos, list, limit);
}

}  // namespace

ScoredMove* generateCaptures(const Position& pos, ScoredMove* list, const ScoredMove* limit) {
    return generateBySiege<GenType::Captures>(pos, list, limit);
}

ScoredMove* generateQuiets(const Position& pos, ScoredMove* list, const ScoredMove* limit) {
    return generateBySiege<GenType::Quiets>(pos, list, limit);
}

ScoredMove* generateNonEvasions(const Position& pos, ScoredMove* list, const ScoredMove* limit) {
    return generateBySiege<GenType::NonEvasions>(pos, list, limit);
}

// --- Evasions ------------------------------------------------------------------

namespace {

// The non-leader replies to a check: moves onto `targets` (the checker and
// the squares that block it). A piece standing on one of the leg squares
// `legs` keeps off them, since leaving its own leg square reopens the path.
template <Siege R>
ScoredMove* generateBlocks(const Position& pos, const Sets& s, ScoredMove* list, const ScoredMove* limit,
                           Bitboard targets, Bitboard legs, bool bondsmenMove) {
    const Color us = s.us;
    const int32_t(&pl)[PieceTypeNb][PieceListSlots] = pos.pieceList[us];
    const int32_t* cnt = pos.Piececount[us];
    const Bitboard* bt = pos.byType;
    targets &= ~s.own;
    const auto targetsFor = [&](Square from) { return (legs & bit(from)) ? targets & ~legs : targets; };

    for (int i = 0; i < cnt[Sword]; ++i) {
        const Square from = pl[Sword][i];
        Bitboard T = StepTargets[Sword][from] & targetsFor(from) & ~s.swordBarred;
        if (rules.capturePromotions) {
            const Bitboard promo = T & s.enemy & (bt[Archer] | (rules.swordsCaptureMounts ? s.enemyMounts : 0));
            T ^= promo;
            list = emit<R, PROMOTION>(pos, list, limit, promo, from);
        }
        list = emit<R, NORMAL>(pos, list, limit, T, from);
    }
    for (int i = 0; i < cnt[Assassin]; ++i) {
        const Square from = pl[Assassin][i];
        Bitboard T = assassinAttacks(pos, from, s.occ) & targetsFor(from);
        if (rules.capturePromotions) {
            const Bitboard promo = T & s.enemyMounts;
            T ^= promo;
            list = emit<R, PROMOTION>(pos, list, limit, promo, from);
        }
        list = emit<R, NORMAL>(pos, list, limit, T, from);
    }
    for (int i = 0; i < cnt[Archer]; ++i) {
        const Square from = pl[Archer][i];
        Bitboard T = StepTargets[Archer][from] & targetsFor(from);
        if (rules.capturePromotions) {
            const Bitboard promo = T & s.enemyMounts;
            T ^= promo;
            list = emit<R, PROMOTION>(pos, list, limit, promo, from);
        }
        list = emit<R, NORMAL>(pos, list, limit, T, from);
    }
    for (PieceType pt : {Magician, Magician1, Magician2})
        for (int i = 0; i < cnt[pt]; ++i) {
            const Square from = pl[pt][i];
            const Bitboard T = targetsFor(from);
            list = emit<R, DEMOTION>(pos, list, limit, StepTargets[pt][from] & T & (s.demotable | s.towers), from);
            const Bitboard steps =
                pt == Magician2 ? warriorAttacks(pos, from, s.occ) : StepTargets[RowOrthogonal1][from];
            list = emit<R, NORMAL>(pos, list, limit, steps & s.empty & T & ~s.towers, from);
        }
    for (int i = 0; i < cnt[Warrior]; ++i) {
        const Square from = pl[Warrior][i];
        list = emit<R, NORMAL>(pos, list, limit, warriorAttacks(pos, from, s.occ) & targetsFor(from), from);
    }
    if (bondsmenMove)
        for (int i = 0; i < cnt[Bondsman]; ++i) {
            const Square from = pl[Bondsman][i];
            list = emit<R, NORMAL>(pos, list, limit, bondsmanAttacks(pos, from, targets, true) & targetsFor(from),
                                 from);
        }
    return list;
}

[[gnu::cold]] void reportBadChecker(const Position& pos, Square s) {
    std::cout << boardText(pos, false) << "!generateEvasions(2), !checkersq or badcolor on checkersq="
              << squareName(s) << "\n";
    printMoveStack(pos);
}

template <Siege R>
ScoredMove* generateEvasionsT(const Position& pos, ScoredMove* list, const ScoredMove* limit) {
    const Sets s(pos);
    const Color us = s.us;
    const Square ksq = leaderSquare(pos, us);
    if (ksq == NoSquare)
        return list;
    const PieceType lt = typeOf(pos.boardPieces[ksq]);
    const Bitboard checkers = pos.st->checkers;
    // The checkers' reach once the leader has left its square.
    const Bitboard occNoLeader = s.occ & ~bit(ksq);

    // 1. Classify the checkers.
    int count = 0, unblockable = 0, assassins = 0;
    Square lastAssassin = NoSquare, lastOther = NoSquare;
    Bitboard denied = 0;
    for (Bitboard b = checkers; b;) {
        const Square c = popLsb(b);
        const Piece pc = pos.boardPieces[c];
        if (pc == NoPiece || colorOf(pc) != s.them) {
            reportBadChecker(pos, c);
            continue;
        }
        ++count;
        const PieceType ct = typeOf(pc);
        switch (ct) {
        case Assassin:
            ++assassins;
            lastAssassin = c;
            if (StepTargets[RowNeighbours][c] & bit(ksq))
                ++unblockable;
            break;
        case Warrior:
            lastOther = c;
            denied |= warriorAttacks(pos, c, occNoLeader);
            break;
        case Bondsman:
            lastOther = c;
            denied |= warriorAttacks(pos, c, occNoLeader) | orthogonalRide3(c, occNoLeader | s.towers);
            break;
        case Zarn:
            lastOther = c;
            denied |= warriorAttacks(pos, c, occNoLeader) | orthogonalRide3(c, occNoLeader | s.towers) |
                      diagonalRide3(c, occNoLeader | s.towers);
            break;
        case Sword:
        case Archer:
        case Zarn_archer:
        case Zarn_sword:
            ++unblockable;
            lastOther = c;
            break;
        default:
            lastOther = c;
            break;
        }
    }

    // 2. Flight squares of the leader.
    Bitboard flights = ~s.own & ~denied;
    if (lt == Zarn_sword)
        flights &= ~s.swordBarred;

    // 3. Leader moves.
    const bool royal = isSingleLeader(pos, us);
    if (lt == Bondsman) {
        Bitboard T = bondsmanAttacks(pos, ksq, flights, true) & flights;
        if (royal)
            T &= ~s.towers;
        list = emit<R, NORMAL>(pos, list, limit, T, ksq);
    } else {
        const Bitboard steps = lt == Zarn          ? zarnAttacks(pos, ksq, ~s.own, true)
                               : lt == Zarn_archer ? StepTargets[Archer][ksq]
                                                   : StepTargets[Sword][ksq];
        Bitboard stepsNoTower = royal ? steps & ~s.towers : steps;
        if (lt != Zarn) {
            Bitboard base = s.basePromotion & stepsNoTower & ~s.own;
            if (lt == Zarn_sword)
                base &= ~s.swordBarred;
            stepsNoTower &= ~base;
            list = emit<R, PROMOTION>(pos, list, limit, base, ksq);
            if (rules.capturePromotions) {
                const Bitboard* bt = pos.byType;
                const Bitboard victims = lt == Zarn_sword ? bt[Archer] | (rules.swordsCaptureMounts ? s.enemyMounts : 0)
                                                          : s.enemyMounts;
                const Bitboard promo = stepsNoTower & flights & s.enemy & victims;
                stepsNoTower &= ~promo;
                list = emit<R, PROMOTION>(pos, list, limit, promo, ksq);
            }
        }
        Bitboard T = stepsNoTower & flights;
        if constexpr (R == Siege::General) {
            if (ksq == s.captive) {
                Bitboard wins = winSquares[us] & steps & ~s.own;
                if (lt == Zarn_sword)
                    wins &= ~s.swordBarred;
                T |= wins;
            } else if (s.pickupPending)
                T |= s.breached & steps & s.empty;
        } else if constexpr (R == Siege::TwoCaptives) {
            const bool carriesLive = (ksq == s.captives[WHITE] && s.live[WHITE]) ||
                                     (ksq == s.captives[BLACK] && s.live[BLACK]);
            if (!carriesLive) {
                const Bitboard mine = s.breachedOf[us] & steps & s.empty;
                if (s.pending[us] && mine)
                    T |= mine;
                else if (s.pending[s.them])
                    T |= s.breachedOf[s.them] & steps & s.empty;
            }
        }
        list = emit<R, NORMAL>(pos, list, limit, T, ksq);
    }

    // 4. With two checkers a single move rarely helps.
    if (count == 0)
        return list;
    if (count >= 2 &&
        (unblockable > 0 || assassins > 1 ||
         (assassins > 0 && denied && !(StepTargets[RowNeighbours][lastAssassin] & bit(lastOther)))))
        return list;

    const bool bondsmenMove = !(lt == Bondsman && royal);

    // 5. A single Assassin: take it or fill its middle square.
    if (count == 1 && assassins == 1)
        return generateBlocks<R>(pos, s, list, limit, bit(lastAssassin) | SquaresBetween[lastAssassin][ksq], 0,
                                 bondsmenMove);

    // 6. Block the last other checker.
    int code;
    const Bitboard path = lineBetween(lastOther, ksq, code);
    Bitboard targets, legs = 0;
    if (code == -2)
        targets = checkers | path;
    else {
        legs = path;
        const Bitboard blocked = legs & (s.occ | s.towers);
        Bitboard block = 0;
        if (blocked) {
            block = legs & ~blocked;
            if (code == 3 && moreThanOne(block))
                block = 0;
        }
        targets = count == 1 ? block | checkers : block;
    }
    return generateBlocks<R>(pos, s, list, limit, targets, legs, bondsmenMove);
}

}  // namespace

ScoredMove* generateEvasions(const Position& pos, ScoredMove* list, const ScoredMove* limit) {
    if (rescueGeneral)
        return generateEvasionsT<Siege::General>(pos, list, limit);
    if (rescueZarn)
        return generateEvasionsT<Siege::TwoCaptives>(pos, list, limit);
    return generateEvasionsT<Siege::None>(pos, list, limit);
}

ScoredMove* generateLegal(const Position& pos, ScoredMove* list) {
    if (leaderSquare(pos, WHITE) == NoSquare || leaderSquare(pos, BLACK) == NoSquare)
        return list;
    if (rescueGeneral) {
        const Square q = pos.siege1CaptiveSquare;
        if (q != NoSquare && pos.boardPieces[q] != NoPiece && ((winSquares[WHITE] | winSquares[BLACK]) & bit(q)))
            return list;
    }
    const Bitboard pinned = pinnedToLeader(pos);
    ScoredMove* end = pos.st->checkers ? generateEvasions(pos, list) : generateNonEvasions(pos, list);
    while (list != end) {
        if (PLLegal(pos, list->move, pinned))
            ++list;
        else
            list->move = (--end)->move;
    }
    return end;
}

// --- Small shared helpers -------------------------------------------------------

ScoredMove* emitMoves(const Position& pos, ScoredMove* list, Bitboard targets, Square from) {
    while (targets)
        (list++)->move = makeNormalMove(pos, from, popLsb(targets));
    return list;
}

Bitboard leaderTowerFilter(const Position& pos, Bitboard targets, Square from) {
    const Color us = pos.sideToMove;
    if (from == leaderSquare(pos, us) && isSingleLeader(pos, us))
        targets &= ~pos.siege1Towers;
    return targets;
}

Bitboard leaderTowerFilter2(const Position& pos, Bitboard targets, Square from) {
    const Color us = pos.sideToMove;
    if (from == leaderSquare(pos, us) && isSingleLeader(pos, us))
        targets &= ~(pos.siege2Towers[WHITE] | pos.siege2Towers[BLACK]);
    return targets;
}

void dropExchangeTargets(const Position& pos, Square from, Bitboard& targets) {
    for (Bitboard b = targets; b;) {
        const Square to = popLsb(b);
        if (isExchange(pos, from, to))
            targets &= ~bit(to);
    }
}

bool movesOntoTower(const Position& pos, Move m) {
    if (!rescueGeneral && !rescueZarn)
        return false;
    return isTowerSquare(pos, toSquare(m));
}

bool hasNoZarn(const Position& pos, Color c) { return zarnFormCount(pos, c) == 0; }

}  // namespace varlok

// --- Quiet checks and rescue threats -------------------------------------------------

namespace varlok {

static Bitboard winSquareBlockers(const Position& pos) {
    const Color us = pos.sideToMove;
    const Bitboard own = pos.byColor[us];
    const Bitboard occ = occupied(pos);
    const Bitboard* bt = pos.byType;
    Bitboard blockers = 0;
    for (Bitboard wins = winSquares[us]; wins;) {
        const Square w = popLsb(wins);
        Bitboard walkers = own & ((bt[Bondsman] & EmptyBoardMoves[Bondsman][w]) | (bt[Zarn] & EmptyBoardMoves[Zarn][w]) |
                                  ((bt[Warrior] | bt[Magician2]) & EmptyBoardMoves[Warrior][w]));
        while (walkers) {
            const Square s = popLsb(walkers);
            if (const Bitboard legs = LegSquares[s][w])
                blockers |= legs & own;
            else {
                const Bitboard between = SquaresBetween[s][w] & occ;
                if (between && !moreThanOne(between))
                    blockers |= between & own;
            }
        }
        Bitboard jumpers = own & bt[Assassin] & EmptyBoardMoves[Assassin][w];
        while (jumpers)
            blockers |= MidSquare[popLsb(jumpers)][w] & own;
    }
    return blockers;
}

static void rescueThreatsFor(RescueThreats& rt, const Position& pos, Piece carrier) {
    rt.filled = 0;
    if (!rescueGeneral || carrier == NoPiece)
        return;
    const Square q = pos.siege1CaptiveSquare;
    const PieceType t = typeOf(carrier);
    const Color c = colorOf(carrier);
    const Bitboard occ = occupied(pos);
    const Bitboard enemy = pos.byColor[~c];
    rt.threatSquares[t] = 0;
    for (Bitboard wins = winSquares[c]; wins;) {
        const Square w = popLsb(wins);
        const bool enemyOnWin = (enemy & bit(w)) != 0;
        if (!(isMagicianType(t) && enemyOnWin) && (EmptyBoardMoves[t][w] & EmptyBoardMoves[t][q]))
            rt.threatSquares[t] |= pieceAttacks(pos, carrier, w, occ, false);
        if (rules.siegeExchanges) {
            for (Bitboard helpers = pos.byColor[c] & StepTargets[RowNeighbours][q]; helpers;) {
                const Square r = popLsb(helpers);
                const Piece helper = pos.boardPieces[r];
                if (isMagicianType(typeOf(helper)) && enemyOnWin)
                    continue;
                if ((EmptyBoardMoves[typeOf(helper)][r] & bit(w)) && (pieceAttacks(pos, helper, r, occ, false) & bit(w)))
                    rt.threatSquares[t] |= bit(r);
            }
            rt.filled = 1;
        }
    }
    rt.blockers = winSquareBlockers(pos);
}

void rescueThreats(RescueThreats& rt, const Position& pos) {
    const Square q = pos.siege1CaptiveSquare;
    Piece carrier = NoPiece;
    if (q != NoSquare && pos.boardPieces[q] != NoPiece && colorOf(pos.boardPieces[q]) == pos.sideToMove)
        carrier = pos.boardPieces[q];
    rescueThreatsFor(rt, pos, carrier);
}

void rescueThreatsTwoCaptives(RescueThreats& rt, const Position& pos) {
    rt.filled = 0;
    const Color us = pos.sideToMove;
    const Square q = pos.siege2CaptiveSquare[us];
    if (!rescueZarn || q == NoSquare || pos.boardPieces[q] == NoPiece || colorOf(pos.boardPieces[q]) != us)
        return;
    rt.threatSquares[typeOf(pos.boardPieces[q])] = winSquares[us];
    rt.filled = 1;
    rt.blockers = 0;
}

namespace {

template <Siege R>
ScoredMove* generateQuietChecksT(const Position& pos, ScoredMove* list, const ScoredMove* limit) {
    const Color us = pos.sideToMove;
    const Color them = ~us;
    const Bitboard* bt = pos.byType;
    const Bitboard own = pos.byColor[us];
    const Bitboard enemy = pos.byColor[them];
    const Bitboard occ = bt[0];
    const Bitboard empty = ~occ;
    const Bitboard towers = towerSquares(pos);
    const Square leader = leaderSquare(pos, us);
    if (leader == NoSquare || leaderSquare(pos, them) == NoSquare)
        return list;
    const PieceType lt = typeOf(pos.boardPieces[leader]);
    const bool royal = isSingleLeader(pos, us);

    // The rescue record and its carrier.
    RescueThreats rt{};
    Square carrier = NoSquare;
    if constexpr (R == Siege::General) {
        rescueThreats(rt, pos);
        const Square q = pos.siege1CaptiveSquare;
        if (rt.filled && q != NoSquare && (own & bit(q)))
            carrier = q;
    } else if constexpr (R == Siege::TwoCaptives) {
        rescueThreatsTwoCaptives(rt, pos);
        if (rt.filled)
            carrier = pos.siege2CaptiveSquare[us];
    }
    if (carrier == NoSquare)
        rt.filled = 0;
    // Own dropoff squares count only while the own captive lives.
    Bitboard threatLimit = ~enemy;
    if constexpr (R == Siege::TwoCaptives)
        if (!pos.siege2CaptiveAlive[us] || pos.siege2CaptiveReleased[us])
            threatLimit = empty;

    // The carrier's moves onto its threat squares (own pieces included: the
    // captive is handed over).
    const auto carrierThreats = [&](Square from, Bitboard steps) -> Bitboard {
        if (R == Siege::None || from != carrier || from == NoSquare)
            return Bitboard(0);
        // Own pieces take the captive only as neighbours (a siege exchange).
        Bitboard handOver = own & StepTargets[RowNeighbours][from] & ~towers;
        if (typeOf(pos.boardPieces[from]) == Magician)
            dropExchangeTargets(pos, from, handOver);
        return steps & rt.threatSquares[typeOf(pos.boardPieces[from])] & threatLimit & (empty | handOver);
    };
    const auto leaderFilter = [&](Bitboard targets, Square from) {
        if constexpr (R == Siege::TwoCaptives)
            return leaderTowerFilter2(pos, targets, from);
        else
            return leaderTowerFilter(pos, targets, from);
    };
    const auto stepsOf = [&](Square from) -> Bitboard {
        const Piece pc = pos.boardPieces[from];
        switch (typeOf(pc)) {
        case Magician:
        case Magician1: return StepTargets[RowOrthogonal1][from] & ~towers;
        case Magician2: return warriorAttacks(pos, from, occ) & ~towers;
        default: return pieceAttacks(pos, pc, from, occ, false);
        }
    };

    // 2. An opponent led by two pieces cannot be checked: only the carrier's threats.
    if (hasTwoLeaders(pos, them)) {
        if (R == Siege::None || !rt.filled || (rt.blockers & bit(carrier)))
            return list;
        Bitboard T = carrierThreats(carrier, stepsOf(carrier));
        if (carrier == leader) {
            if (lt == Bondsman)
                return list;
            T &= ~towers;
        }
        return emit<R, NORMAL>(pos, list, limit, T, carrier);
    }

    // 3. Candidates for discovered checks and for opening a route.
    CheckContext ci(pos);
    const Bitboard candidates = ci.discoveryCandidates | (rt.filled ? rt.blockers : 0);

    // 4. Discovered checks and threats.
    for (Bitboard b = candidates; b;) {
        const Square from = popLsb(b);
        Bitboard T = stepsOf(from) & empty;
        if (from == leader)
            T = leaderFilter(T, from);
        if (!(ci.discoveryCandidates & bit(from)) && winSquareCount[us] == 1)
            T &= ~winSquares[us];
        list = emit<R, NORMAL>(pos, list, limit, T, from);
    }

    // 5. Direct checks and the carrier's threats.
    const int32_t(&pl)[PieceTypeNb][PieceListSlots] = pos.pieceList[us];
    const int32_t* cnt = pos.Piececount[us];
    for (PieceType pt : {Sword, Assassin, Archer})
        for (int i = 0; i < cnt[pt]; ++i) {
            const Square from = pl[pt][i];
            if (candidates & bit(from))
                continue;
            const Bitboard steps = pt == Assassin ? assassinAttacks(pos, from, occ) : StepTargets[pt][from];
            list = emit<R, NORMAL>(pos, list, limit, (steps & empty & ci.checkSquares[pt]) | carrierThreats(from, steps),
                                 from);
        }
    if (rt.filled)
        for (PieceType pt : {Magician, Magician1, Magician2})
            for (int i = 0; i < cnt[pt]; ++i) {
                const Square from = pl[pt][i];
                if (!(candidates & bit(from)))
                    list = emit<R, NORMAL>(pos, list, limit, carrierThreats(from, stepsOf(from)), from);
            }
    for (PieceType pt : {Warrior, Bondsman})
        for (int i = 0; i < cnt[pt]; ++i) {
            const Square from = pl[pt][i];
            if (candidates & bit(from))
                continue;
            if (from != carrier && !(EmptyBoardMoves[pt][from] & empty & ci.checkSquares[pt]))
                continue;
            Bitboard steps = pt == Warrior ? warriorAttacks(pos, from, occ) : bondsmanAttacks(pos, from, ~own, true);
            if (pt == Bondsman && lt == Bondsman && from == leader && royal)
                steps = leaderFilter(steps, from);
            list = emit<R, NORMAL>(pos, list, limit, (steps & empty & ci.checkSquares[pt]) | carrierThreats(from, steps),
                                 from);
        }
    if (lt != Bondsman && !(candidates & bit(leader))) {
        const Bitboard steps = lt == Zarn          ? zarnAttacks(pos, leader, ~own, true)
                               : lt == Zarn_archer ? StepTargets[Archer][leader]
                                                   : StepTargets[Sword][leader];
        Bitboard T = royal ? 0 : steps & empty & ci.checkSquares[lt];
        if (leader == carrier)
            T = (T | carrierThreats(leader, steps)) & ~towers;
        else
            T = leaderFilter(T, leader) & empty;
        list = emit<R, NORMAL>(pos, list, limit, T, leader);
    }
    return list;
}

}  // namespace

ScoredMove* generateQuietChecks(const Position& pos, ScoredMove* list, const ScoredMove* limit) {
    if (rescueZarn)
        return generateQuietChecksT<Siege::TwoCaptives>(pos, list, limit);
    if (rescueGeneral)
        return generateQuietChecksT<Siege::General>(pos, list, limit);
    return generateQuietChecksT<Siege::None>(pos, list, limit);
}

}  // namespace varlok
