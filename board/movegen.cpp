/*
 * Generates the moves of the side to move into a caller-supplied ScoredMove buffer: captures,
 * quiets, both together, check evasions, or a legal list. One Sets snapshot of occupancy,
 * rule-dependent target sets and the rescue-game captive state is built per call and shared
 * read-only by the per-piece generators. generateAll walks the piece lists in a fixed type order,
 * so the output order follows the list slots. siegeTargets adds the captive actions, and emit<R,
 * kind> writes the moves. The rescue variant is chosen at run time from rescueGeneral and
 * rescueZarn, and each choice calls its own template instance. generateLegal filters the
 * pseudo-legal output through PLLegal.
 */
#include "board/movegen.h"

#include <iostream>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/check.h"
#include "board/diagnostics.h"
#include "board/display.h"
#include "board/legality.h"
#include "board/movegen_emit.h"
#include "board/movewords.h"
#include "board/piece.h"

namespace varlok {

using namespace movegen_detail;

namespace {

// Captures keeps targets inside the capture set C and Quiets keeps the rest. NonEvasions keeps
// both. Promotions and exchanges are emitted by every kind except Quiets.
enum class GenType { Captures, Quiets, NonEvasions };
// The sets every generator reads, computed once per call.
struct Sets {
    Color us, them;
    // occ is read from byType[0], and empty is its complement. towers comes from towerSquares and
    // is used to keep magician steps, royal leaders and hand-overs off tower squares.
    Bitboard own, enemy, occ, empty, towers;
    // Enemy Warriors, Bondsmen and Zarns. These feed swordBarred and both capture-promotion sets.
    Bitboard enemyMounts;
    // Sword, Magician1 and Zarn_sword are never demotable. Zarn and Zarn_archer are demotable only
    // under magicianDemotesZarn.
    Bitboard demotable;       // enemies a magician may demote
    Bitboard basePromotion;   // own base-promotion squares, 0 when the rule is off
    Bitboard swordBarred;     // enemy mounts while Swords may not take them, else 0
    Bitboard swordPromotingVictims;  // captures that promote a Sword-moving piece, 0 without capture promotions
    Bitboard promotingVictims;       // captures that promote the other promotable pieces
    Bitboard magicianPartners;  // own pieces a Magician may exchange with, 0 without exchanges
    // "rescuegeneral"
    Square captive;
    // The siege1 fields are filled in every game type; pickupPending stays false outside
    // rescueGeneral.
    Bitboard breached;
    bool pickupPending;
    // "rescuezarn"
    Square captives[ColorNb] = {NoSquare, NoSquare};
    Bitboard breachedOf[ColorNb] = {};
    // A captive counts as live only while it is alive and not yet released.
    bool live[ColorNb] = {};
    bool pending[ColorNb] = {};
    bool noZarn[ColorNb] = {};

    // Built once at the start of each generator call. It reads the global rules, so a change to
    // the rules after construction is not seen by that call.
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
        // Zero when Swords may take mounts, so the later `&= ~swordBarred` masks have no effect.
        swordBarred = rules.swordsCaptureMounts ? 0 : enemyMounts;
        // A Sword-moving piece promotes by taking an Archer (or a mount under
        // "swordsCaptureMounts"), the other promotable pieces by taking a mount.
        swordPromotingVictims =
            rules.capturePromotions ? enemy & (bt[Archer] | (rules.swordsCaptureMounts ? enemyMounts : 0)) : 0;
        promotingVictims = rules.capturePromotions ? enemyMounts : 0;
        // Stays zero unless exchanges are enabled, and then the exchange loops emit nothing.
        magicianPartners = 0;
        if (rules.exchanges) {
            // Example: under bondsmenLeaders, with exactly one own Bondsman and no Zarn form, only
            // own Warriors are partners. With two Bondsmen, Warriors, Bondsmen and plain Zarns are
            // partners; Zarn_archer and Zarn_sword never are.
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
        // Returning early keeps the rescueZarn arrays at their defaults.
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
    // Set when the pickups come from the opponent's breached squares. generateMagician reads it to
    // pick whose breaches join its capture set.
    bool tookEnemyBreaches = false;
};

// Magician limits carrier destinations to empty squares in General. Leader counts as carrying in
// TwoCaptives only when the captive on its square is live.
enum class Role { Plain, Magician, Leader };

// Siege additions of the piece on `from` with step set `steps` (for a
// magician: its empty step set without towers). `swordLike` bars enemy
// mounts as for the Sword.
template <Siege R>
inline SiegeTargets siegeTargets(const Sets& s, Square from, Bitboard steps, Role role, bool swordLike) {
    SiegeTargets t;
    // The piece on the captive square gets our win squares within its steps. A Magician may use
    // only the empty ones, and a Sword-like piece may not use barred mounts. A piece that does not
    // carry the captive gets the empty breached squares only while the initial pickup is pending.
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
        // Leaders never release. Another piece releases when it stands on a live captive of colour
        // c, that square is one of c's win squares, and c has no Zarn form. Its carrier
        // destinations are then every step that is neither own nor a tower. The loop stops at the
        // first such colour.
        if (role != Role::Leader)
            for (Color c : {WHITE, BLACK})
                if (from == s.captives[c] && s.live[c] && (winSquares[c] & bit(from)) && s.noZarn[c]) {
                    releasing = true;
                    t.carrierDest = steps & ~s.own & ~s.towers;
                    if (swordLike)
                        t.carrierDest &= ~s.swordBarred;
                    break;
                }
        // A non-leader counts as carrying even a dead or released captive, which blocks its
        // pickups. A leader carrying such a captive may still pick up.
        const bool carries = role == Role::Leader ? carriesLive : (carriesW || carriesB);
        // Own breaches win when our pickup is pending and at least one is in reach. Example: if
        // pending[us] is true but none of our breaches is reachable, and pending[them] is true,
        // the opponent's empty breaches become the pickups and tookEnemyBreaches is set.
        if (!carries) {
            const Bitboard mine = s.breachedOf[us] & steps & s.empty;
            if (s.pending[us] && mine)
                t.pickups = mine;
            else if (s.pending[s.them]) {
                t.pickups = s.breachedOf[s.them] & steps & s.empty;
                t.tookEnemyBreaches = true;
            }
        }
        // A move off a dropoff square of the carried captive's colour drops
        // it off, whoever carries it: there is no hand-over from there.
        const bool dropsOff = (carriesW && s.live[WHITE] && (winSquares[WHITE] & bit(from)))
                              || (carriesB && s.live[BLACK] && (winSquares[BLACK] & bit(from)));
        // A hand-over needs a live captive on the square, a square outside our win squares, no
        // release and no drop-off. The partners are own row neighbours off the towers.
        if (rules.siegeExchanges && carriesLive && !(winSquares[us] & bit(from)) && !releasing && !dropsOff)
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
    // NonEvasions applies no mask, so every target is emitted as a NORMAL move.
    if constexpr (G == GenType::Captures)
        T &= C;
    else if constexpr (G == GenType::Quiets)
        T &= ~C;
    return emit<R, NORMAL>(pos, list, limit, T, from);
}

// The captures and the steps, with the captive actions the rescue types add.
template <GenType G, Siege R>
inline ScoredMove* emitWithSiege(const Position& pos, const Sets& s, ScoredMove* list, const ScoredMove* limit,
                                 Bitboard T, Square from, Bitboard steps, Role role, bool swordLike) {
    // The captive actions join C, so they are emitted by the capture generator even on empty
    // squares. Hand-overs go into T but not into C, so they are emitted as quiets.
    Bitboard C = s.enemy;
    if constexpr (R != Siege::None) {
        const SiegeTargets add = siegeTargets<R>(s, from, steps, role, swordLike);
        C |= add.carrierDest | add.pickups;
        T |= add.handOver;
    }
    return emitRest<G, R>(pos, list, limit, T, C, from);
}

// The promotions of a piece that promotes on the base squares and by
// capture: they leave T, so the rest are emitted as plain steps. A
// Sword-moving piece promotes by capturing an Archer (or a mount under
// "swordsCaptureMounts"), the others by capturing a mount.
template <GenType G, Siege R>
inline ScoredMove* emitPromotionTargets(const Position& pos, const Sets& s, ScoredMove* list, const ScoredMove* limit,
                                        Square from, Bitboard& T, bool swordMover) {
    // T is taken by reference. Both promotion sets are removed from the caller's T even under
    // Quiets, where they are not emitted, so each promotion comes out once, as a PROMOTION, from
    // Captures or NonEvasions. Example: a Sword whose targets hold a base square and an enemy
    // Archer emits both as PROMOTION moves, and its Quiets call emits neither.
    const Bitboard base = s.basePromotion & T;
    T ^= base;
    if constexpr (G != GenType::Quiets)
        list = emit<R, PROMOTION>(pos, list, limit, base, from);
    const Bitboard promo = T & (swordMover ? s.swordPromotingVictims : s.promotingVictims);
    T ^= promo;
    if constexpr (G != GenType::Quiets)
        list = emit<R, PROMOTION>(pos, list, limit, promo, from);
    return list;
}

// Sword, Assassin, Archer, Warrior and Bondsman: steps onto non-own squares,
// with the promotions the first three may make.
template <GenType G, Siege R, PieceType Pt>
inline ScoredMove* generateStepper(const Position& pos, const Sets& s, ScoredMove* list, const ScoredMove* limit,
                                   Square from, Bitboard steps) {
    // Steppers may move onto empty or enemy squares, and a Sword may not move onto barred mounts.
    Bitboard T = steps & ~s.own;
    if constexpr (Pt == Sword)
        T &= ~s.swordBarred;

    // Warriors and Bondsmen have no promotions and go straight to the plain and siege targets.
    if constexpr (Pt == Sword || Pt == Assassin || Pt == Archer)
        list = emitPromotionTargets<G, R>(pos, s, list, limit, from, T, Pt == Sword);

    // Only the Sword is treated as Sword-like for the siege masks; the raw steps are passed on so
    // that siegeTargets can apply its own masks.
    return emitWithSiege<G, R>(pos, s, list, limit, T, from, steps, Role::Plain, Pt == Sword);
}

// Magician, Magician1 and Magician2: demotions within the reach row, steps
// onto empty squares, and for the Magician base promotions and exchanges.
template <GenType G, Siege R, PieceType Pt>
inline ScoredMove* generateMagician(const Position& pos, const Sets& s, ScoredMove* list, const ScoredMove* limit,
                                    Square from) {
    // The demotion reach is separate from the movement set below.
    const Bitboard reach = StepTargets[Pt][from];
    // Magician2 moves along warriorAttacks, and the others along StepTargets[RowOrthogonal1].
    // Either way a magician moves only onto empty squares off the towers, so it never captures by
    // moving.
    const Bitboard steps = (Pt == Magician2 ? warriorAttacks(pos, from, s.occ) : StepTargets[RowOrthogonal1][from]) &
                           s.empty & ~s.towers;

    // Only the plain Magician gets base promotions, on squares that lie in both its reach and its
    // steps.
    if constexpr (Pt == Magician)
        if constexpr (G != GenType::Quiets)
            list = emit<R, PROMOTION>(pos, list, limit, s.basePromotion & reach & steps, from);

    // Captures demote demotable enemies and Quiets demote tower squares that are not own.
    // NonEvasions demotes the union of the two.
    Bitboard demotions = reach & ~s.own;
    if constexpr (G == GenType::Captures)
        demotions &= s.demotable;
    else if constexpr (G == GenType::Quiets)
        demotions &= s.towers;
    else
        demotions &= s.demotable | s.towers;
    list = emit<R, DEMOTION>(pos, list, limit, demotions, from);

    // C starts empty because a magician takes nothing by stepping, so only siege squares go to the
    // capture generator.
    Bitboard T = steps;
    Bitboard C = 0;
    if constexpr (R != Siege::None) {
        const SiegeTargets add = siegeTargets<R>(s, from, steps, Role::Magician, false);
        Bitboard handOver = add.handOver;
        // The plain Magician drops hand-over squares that are exchange partners, because those
        // squares are emitted as EXCHANGE moves below.
        if constexpr (Pt == Magician)
            handOver &= ~s.magicianPartners;
        T |= handOver;
        C = add.carrierDest;
        // In General every breached square within the steps joins C, whether or not a pickup is
        // pending. In TwoCaptives the breaches of the colour chosen by siegeTargets join C.
        if constexpr (R == Siege::General)
            C |= s.breached & steps;
        else
            C |= s.breachedOf[add.tookEnemyBreaches ? s.them : s.us] & steps;
    }

    // Partner squares leave T, so that an exchange is never also emitted as a plain step.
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
    // The siege additions use the full step set, while the plain targets of a single royal leader
    // keep off the towers.
    const Bitboard steps = leaderSteps(pos, lt, from, ~s.own);
    const Bitboard stepsNoTower = royal ? steps & ~s.towers : steps;
    Bitboard T = stepsNoTower & ~s.own;
    if (lt == Zarn_sword)
        T &= ~s.swordBarred;

    // A plain Zarn neither exchanges nor promotes. A Zarn_archer exchanges with own Warriors or
    // Bondsmen, and a Zarn_sword with own Archers, in both cases with row neighbours off the
    // towers.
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

    return emitWithSiege<G, R>(pos, s, list, limit, T, from, steps, Role::Leader, lt == Zarn_sword);
}

template <GenType G, Siege R>
ScoredMove* generateAll(const Position& pos, ScoredMove* list, const ScoredMove* limit) {
    const Sets s(pos);
    const Color us = s.us;
    // Each colour has piece lists and counts; the loops below read the first cnt slots of each
    // list.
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
    // A Bondsman that is the single leader is generated with the other Bondsmen, but its steps
    // exclude the towers.
    const bool royalBondsman = lt == Bondsman && isSingleLeader(pos, us);
    for (int i = 0; i < cnt[Bondsman]; ++i) {
        const Square from = pl[Bondsman][i];
        Bitboard steps = bondsmanAttacks(pos, from, ~s.own, true);
        if (royalBondsman && from == leader)
            steps &= ~s.towers;
        list = generateStepper<G, R, Bondsman>(pos, s, list, limit, from, steps);
    }

    // Only a leader of a Zarn form goes through generateLeader; a Bondsman leader was already
    // handled in the loop above.
    if (lt != NoPieceType && lt != Bondsman)
        list = generateLeader<G, R>(pos, s, list, limit, leader, lt);
    return list;
}

// rescueGeneral is tested first, so it takes precedence if both flags are set.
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
// `legs` keeps off them, since leaving its own leg square reopens the path,
// unless the captive it drops off there comes back as a Zarn and fills it.
template <Siege R>
ScoredMove* generateBlocks(const Position& pos, const Sets& s, ScoredMove* list, const ScoredMove* limit,
                           Bitboard targets, Bitboard legs, bool bondsmenMove) {
    const Color us = s.us;
    const int32_t(&pl)[PieceTypeNb][PieceListSlots] = pos.pieceList[us];
    const int32_t* cnt = pos.Piececount[us];
    targets &= ~s.own;
    // A piece off the legs keeps every target. A piece on a leg may not move to another leg
    // square, except in TwoCaptives where dropoffOutcome reports that the captive comes back as a
    // Zarn on it.
    const auto targetsFor = [&](Square from) {
        if (!(legs & bit(from)))
            return targets;
        Bitboard allowed = targets & ~legs;
        if constexpr (R == Siege::TwoCaptives)
            for (Bitboard open = targets & legs; open;) {
                const Square to = popLsb(open);
                if (dropoffOutcome(pos, from, to).zarnBack)
                    allowed |= bit(to);
            }
        return allowed;
    };

    // The blockers get no base promotions, exchanges or captive actions. Only capture promotions
    // are split from the plain moves, using the Sword's victim set for Swords and the mount set
    // for Assassins and Archers.
    for (int i = 0; i < cnt[Sword]; ++i) {
        const Square from = pl[Sword][i];
        Bitboard T = StepTargets[Sword][from] & targetsFor(from) & ~s.swordBarred;
        const Bitboard promo = T & s.swordPromotingVictims;
        T ^= promo;
        list = emit<R, PROMOTION>(pos, list, limit, promo, from);
        list = emit<R, NORMAL>(pos, list, limit, T, from);
    }
    for (int i = 0; i < cnt[Assassin]; ++i) {
        const Square from = pl[Assassin][i];
        Bitboard T = assassinAttacks(pos, from, s.occ) & targetsFor(from);
        const Bitboard promo = T & s.promotingVictims;
        T ^= promo;
        list = emit<R, PROMOTION>(pos, list, limit, promo, from);
        list = emit<R, NORMAL>(pos, list, limit, T, from);
    }
    for (int i = 0; i < cnt[Archer]; ++i) {
        const Square from = pl[Archer][i];
        Bitboard T = StepTargets[Archer][from] & targetsFor(from);
        const Bitboard promo = T & s.promotingVictims;
        T ^= promo;
        list = emit<R, PROMOTION>(pos, list, limit, promo, from);
        list = emit<R, NORMAL>(pos, list, limit, T, from);
    }
    for (PieceType pt : {Magician, Magician1, Magician2})
        for (int i = 0; i < cnt[pt]; ++i) {
            const Square from = pl[pt][i];
            const Bitboard T = targetsFor(from);
            // A demotion of a demotable piece or a tower square counts as a reply when that square
            // is a target. Steps must also be empty and off the towers.
            list = emit<R, DEMOTION>(pos, list, limit, StepTargets[pt][from] & T & (s.demotable | s.towers), from);
            const Bitboard steps =
                pt == Magician2 ? warriorAttacks(pos, from, s.occ) : StepTargets[RowOrthogonal1][from];
            list = emit<R, NORMAL>(pos, list, limit, steps & s.empty & T & ~s.towers, from);
        }
    for (int i = 0; i < cnt[Warrior]; ++i) {
        const Square from = pl[Warrior][i];
        list = emit<R, NORMAL>(pos, list, limit, warriorAttacks(pos, from, s.occ) & targetsFor(from), from);
    }
    // When the leader is a royal Bondsman, bondsmenMove is false and every Bondsman is left out,
    // since its moves were already emitted as leader moves.
    if (bondsmenMove)
        for (int i = 0; i < cnt[Bondsman]; ++i) {
            const Square from = pl[Bondsman][i];
            list = emit<R, NORMAL>(pos, list, limit, bondsmanAttacks(pos, from, targets, true) & targetsFor(from),
                                 from);
        }
    return list;
}

// Called when a checker square is empty or holds a piece of the side to move; that checker is then
// skipped.
[[gnu::cold]] void reportBadChecker(const Position& pos, Square s) {
    reportDiagnostic([&] {
        std::cout << boardText(pos, false) << "!generateEvasions(2), !checkersq or badcolor on checkersq="
                  << squareName(s) << "\n";
        printMoveStack(pos);
    });
}

template <Siege R>
ScoredMove* generateEvasionsT(const Position& pos, ScoredMove* list, const ScoredMove* limit) {
    const Sets s(pos);
    const Color us = s.us;
    // Without a leader there is nothing to evade, and the list is returned unchanged.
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
    // The checkers are scanned in LSB order, so lastAssassin and lastOther hold the highest such
    // square. Warriors, Bondsmen and Zarns add their attacks to denied, and Bondsman and Zarn
    // rides stop at towers. Sword, Archer, Zarn_archer and Zarn_sword checks, and Assassins on a
    // row neighbour of the leader, count as unblockable.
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
    // A Bondsman leader takes only flight squares, and off the towers when royal.
    if (lt == Bondsman) {
        Bitboard T = bondsmanAttacks(pos, ksq, flights, true) & flights;
        if (royal)
            T &= ~s.towers;
        list = emit<R, NORMAL>(pos, list, limit, T, ksq);
    } else {
        const Bitboard steps = leaderSteps(pos, lt, ksq, ~s.own);
        Bitboard stepsNoTower = royal ? steps & ~s.towers : steps;
        if (lt != Zarn) {
            // Base promotions of the leader are not filtered by the flight squares, but capture
            // promotions are.
            Bitboard base = s.basePromotion & stepsNoTower & ~s.own;
            if (lt == Zarn_sword)
                base &= ~s.swordBarred;
            stepsNoTower &= ~base;
            list = emit<R, PROMOTION>(pos, list, limit, base, ksq);
            const Bitboard promo =
                stepsNoTower & flights & (lt == Zarn_sword ? s.swordPromotingVictims : s.promotingVictims);
            stepsNoTower &= ~promo;
            list = emit<R, PROMOTION>(pos, list, limit, promo, ksq);
        }
        Bitboard T = stepsNoTower & flights;
        // The carrier's win squares and the pickup squares are added past the flight mask.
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
    // Example: with a Warrior and a non-neighbouring Assassin both giving check, only leader moves
    // are returned. If the Warrior stands on the Assassin's row neighbour, the code goes on to
    // block the Warrior, which is lastOther.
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
    // For code -2 the capture and the whole path are targets. Otherwise the path squares become
    // legs: only when some leg is occupied or a tower, the free legs may be filled, and for code 3
    // not at all if more than one is free.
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
        // The checker may be captured only when it checks alone; with two checkers only blocking
        // squares remain.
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
    // Either leader missing gives an empty list.
    if (leaderSquare(pos, WHITE) == NoSquare || leaderSquare(pos, BLACK) == NoSquare)
        return list;
    if (rescueGeneral) {
        const Square q = pos.siege1CaptiveSquare;
        // In General, a captive standing on any win square also ends generation with an empty
        // list.
        if (q != NoSquare && pos.boardPieces[q] != NoPiece && ((winSquares[WHITE] | winSquares[BLACK]) & bit(q)))
            return list;
    }
    const Bitboard pinned = pinnedToLeader(pos);
    ScoredMove* end = pos.st->checkers ? generateEvasions(pos, list) : generateNonEvasions(pos, list);
    // An illegal move is overwritten by the last one and end shrinks. list is not advanced, so the
    // moved-in entry is tested next. The order of the moves is not kept.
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
    // Writes one makeNormalMove per target in LSB order with no limit check, so the buffer must
    // have room for every target.
    while (targets)
        (list++)->move = makeNormalMove(pos, from, popLsb(targets));
    return list;
}

Bitboard leaderTowerFilter(const Position& pos, Bitboard targets, Square from) {
    const Color us = pos.sideToMove;
    // Only the single leader of the side to move is kept off the towers.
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
    // The scan uses a copy, so clearing bits in targets does not disturb the loop.
    for (Bitboard b = targets; b;) {
        const Square to = popLsb(b);
        if (isExchange(pos, from, to))
            targets &= ~bit(to);
    }
}

bool movesOntoTower(const Position& pos, Move m) {
    // Outside the rescue types there are no towers, and the answer is false.
    if (!rescueGeneral && !rescueZarn)
        return false;
    return isTowerSquare(pos, toSquare(m));
}

bool hasNoZarn(const Position& pos, Color c) { return zarnFormCount(pos, c) == 0; }

}  // namespace varlok
