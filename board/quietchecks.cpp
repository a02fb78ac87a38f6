// Quiet checks and rescue threats: the quiet moves that give check, and
// in the rescue game types the moves that threaten to carry a captive home,
// for the quiescence search near the horizon.
#include "board/movegen.h"

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/check.h"
#include "board/legality.h"
#include "board/movegen_emit.h"
#include "board/movewords.h"
#include "board/piece.h"

namespace varlok {

using namespace movegen_detail;

// Collects the own pieces that stand in the way of an own piece's route to one of the side to
// move's win squares, so that moving them away opens that route. Each win square is looked at on
// its own, and a piece is added once, however many routes it blocks.
static Bitboard winSquareBlockers(const Position& pos) {
    const Color us = pos.sideToMove;
    const Bitboard own = pos.byColor[us];
    const Bitboard occ = occupied(pos);
    const Bitboard* bt = pos.byType;
    Bitboard blockers = 0;
    for (Bitboard wins = winSquares[us]; wins;) {
        const Square w = popLsb(wins);
        // Own walkers whose empty-board moves include w. Magician2 is looked up with the Warrior's
        // table.
        Bitboard walkers = own & ((bt[Bondsman] & EmptyBoardMoves[Bondsman][w]) | (bt[Zarn] & EmptyBoardMoves[Zarn][w]) |
                                  ((bt[Warrior] | bt[Magician2]) & EmptyBoardMoves[Warrior][w]));
        while (walkers) {
            const Square s = popLsb(walkers);
            // Where the route from s to w has leg squares, every own piece on them counts.
            // Otherwise only a lone occupant between s and w counts: with two pieces in between,
            // moving one away still leaves the route shut.
            if (const Bitboard legs = LegSquares[s][w])
                blockers |= legs & own;
            else {
                const Bitboard between = SquaresBetween[s][w] & occ;
                if (between && !moreThanOne(between))
                    blockers |= between & own;
            }
        }
        // Assassins whose empty-board moves include w: the own piece on the midsquare of the jump
        // is a blocker.
        Bitboard jumpers = own & bt[Assassin] & EmptyBoardMoves[Assassin][w];
        while (jumpers)
            blockers |= MidSquare[popLsb(jumpers)][w] & own;
    }
    return blockers;
}

// Fills rt for one carrier under the "rescuegeneral" rules: threatSquares[type of carrier]
// collects target squares tied to the carrier's win squares, and blockers holds the
// winSquareBlockers result. The record's filled flag is cleared first, so returning early leaves
// it empty.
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
        // A win square counts only if some square lies on the empty-board moves of both w and the
        // captive square q. A magician-type carrier skips any win square that holds an enemy
        // piece. The squares attacked from w by a piece of the carrier's kind join the threat
        // squares.
        if (!(isMagicianType(t) && enemyOnWin) && (EmptyBoardMoves[t][w] & EmptyBoardMoves[t][q]))
            rt.threatSquares[t] |= pieceAttacks(pos, carrier, w, occ, false);
        if (rules.siegeExchanges) {
            // With siege exchanges allowed, an own row neighbour of q that can reach w makes r
            // itself a threat square, so handing the captive over to it counts as a threat.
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

// The carrier is the piece on the captive square, but only when it belongs to the side to move.
// Otherwise NoPiece is passed on, and rt stays unfilled.
void rescueThreats(RescueThreats& rt, const Position& pos) {
    const Square q = pos.siege1CaptiveSquare;
    Piece carrier = NoPiece;
    if (q != NoSquare && pos.boardPieces[q] != NoPiece && colorOf(pos.boardPieces[q]) == pos.sideToMove)
        carrier = pos.boardPieces[q];
    rescueThreatsFor(rt, pos, carrier);
}

// "rescuezarn" variant: the side to move's own captive square must hold an own piece. That piece's
// type gets all own dropoff squares as threat squares, and there are no blockers.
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

// Quiet moves (emitted as NORMAL) that give check, either directly or by discovery. In the rescue
// game types it adds the carrier's moves toward a win square, and moves of blockers that open such
// a route. Emitting stops at limit; the new end of the list is returned.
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
    // Without a leader on both sides there is nothing to check, so no moves are added.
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
    // With the own captive dead or released, only empty squares remain. carrierThreats then also
    // loses the hand-over targets, since empty & (empty | handOver) is just empty.
    if constexpr (R == Siege::TwoCaptives)
        if (!pos.siege2CaptiveAlive[us] || pos.siege2CaptiveReleased[us])
            threatLimit = empty;

    // The carrier's moves onto its threat squares (own pieces included: the
    // captive is handed over).
    const auto carrierThreats = [&](Square from, Bitboard steps) -> Bitboard {
        // Only the carrier, and only in a rescue game type, has threat moves.
        if (R == Siege::None || from != carrier || from == NoSquare)
            return Bitboard(0);
        // Own pieces take the captive only as neighbours (a siege exchange),
        // and only where the rules allow siege exchanges: never from one of
        // our own dropoff squares, where every move drops the captive off.
        Bitboard handOver = 0;
        // A magician carrier may change its hand-over set through dropExchangeTargets. Own pieces
        // on towers are never hand-over targets.
        if (rules.siegeExchanges && !(R == Siege::TwoCaptives && (winSquares[us] & bit(from)))) {
            handOver = own & StepTargets[RowNeighbours][from] & ~towers;
            if (typeOf(pos.boardPieces[from]) == Magician)
                dropExchangeTargets(pos, from, handOver);
        }
        return steps & rt.threatSquares[typeOf(pos.boardPieces[from])] & threatLimit & (empty | handOver);
    };
    const auto leaderFilter = [&](Bitboard targets, Square from) {
        if constexpr (R == Siege::TwoCaptives)
            return leaderTowerFilter2(pos, targets, from);
        else
            return leaderTowerFilter(pos, targets, from);
    };
    // Magician and Magician1 step one square orthogonally, and Magician2 moves like a warrior;
    // towers are excluded for all three. Every other type uses its ordinary attacks.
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
        // A carrier that is itself a blocker gives nothing here, and neither does a bondsman
        // leader that carries. A carrying leader of another type never steps onto a tower.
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
    // Blockers join the candidates only while rt is filled. Each candidate is handled once here
    // and skipped in the loops of step 5.
    const Bitboard candidates = ci.discoveryCandidates | (rt.filled ? rt.blockers : 0);

    // 4. Discovered checks and threats.
    for (Bitboard b = candidates; b;) {
        const Square from = popLsb(b);
        Bitboard T = stepsOf(from) & empty;
        if (from == leader)
            T = leaderFilter(T, from);
        // A piece that only opens a route must not step onto the single own win square. A
        // discovery candidate may still go there.
        if (!(ci.discoveryCandidates & bit(from)) && winSquareCount[us] == 1)
            T &= ~winSquares[us];
        list = emit<R, NORMAL>(pos, list, limit, T, from);
    }

    // 5. Direct checks and the carrier's threats.
    const int32_t(&pl)[PieceTypeNb][PieceListSlots] = pos.pieceList[us];
    const int32_t* cnt = pos.Piececount[us];
    // Swords, assassins and archers check from the squares in ci.checkSquares of their type. Their
    // carrier threats are added to those moves.
    for (PieceType pt : {Sword, Assassin, Archer})
        for (int i = 0; i < cnt[pt]; ++i) {
            const Square from = pl[pt][i];
            if (candidates & bit(from))
                continue;
            const Bitboard steps = pt == Assassin ? assassinAttacks(pos, from, occ) : StepTargets[pt][from];
            list = emit<R, NORMAL>(pos, list, limit, (steps & empty & ci.checkSquares[pt]) | carrierThreats(from, steps),
                                 from);
        }
    // Magicians give no direct checks here: they move only as carriers, and only while a rescue
    // record is filled.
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
            // Cheap rejection on the empty-board table before the real attacks are computed. The
            // carrier is never skipped, because its threats need no check square.
            if (from != carrier && !(EmptyBoardMoves[pt][from] & empty & ci.checkSquares[pt]))
                continue;
            Bitboard steps = pt == Warrior ? warriorAttacks(pos, from, occ) : bondsmanAttacks(pos, from, ~own, true);
            // A royal bondsman leader is handled in this loop rather than at step 514, and its
            // steps pass the leader filter first.
            if (pt == Bondsman && lt == Bondsman && from == leader && royal)
                steps = leaderFilter(steps, from);
            list = emit<R, NORMAL>(pos, list, limit, (steps & empty & ci.checkSquares[pt]) | carrierThreats(from, steps),
                                 from);
        }
    if (lt != Bondsman && !(candidates & bit(leader))) {
        const Bitboard steps = leaderSteps(pos, lt, leader, ~own);
        // A royal leader gives no direct checks. As carrier it keeps only its threats off towers;
        // otherwise its checks go through the leader filter and must land on empty squares.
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

// rescueZarn is tested first, so it wins when both rescue flags are set.
ScoredMove* generateQuietChecks(const Position& pos, ScoredMove* list, const ScoredMove* limit) {
    if (rescueZarn)
        return generateQuietChecksT<Siege::TwoCaptives>(pos, list, limit);
    if (rescueGeneral)
        return generateQuietChecksT<Siege::General>(pos, list, limit);
    return generateQuietChecksT<Siege::None>(pos, list, limit);
}

}  // namespace varlok
