#include "board/legality.h"

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/check.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movewords.h"
#include "board/piece.h"

namespace varlok {


namespace {

constexpr Bitboard bit(Square s) { return Bitboard(1) << s; }

constexpr bool isMountType(PieceType t) { return t == Warrior || t == Bondsman || t == Zarn; }
constexpr bool isMagicianType(PieceType t) { return t == Magician || t == Magician1 || t == Magician2; }

// In check the evasions promote the leader wherever it may promote, and
// any other piece only by what it captures: onto a base square it steps as
// it is. So there each pair of squares has one word.
bool promotesInCheck(const Position& pos, Square from, Square to) {
    return isCapturePromotion(pos, from, to) ||
           (from == leaderSquare(pos, pos.sideToMove) && isPromotion(pos, from, to));
}

bool liveCaptive(const Position& pos, Color c) {
    return pos.siege2CaptiveAlive[c] && !pos.siege2CaptiveReleased[c];
}

// Enemy pieces that could capture a leader piece of type `lt` of colour c.
Bitboard leaderAttackerMask(const Position& pos, Color c, bool mountLeader) {
    const Bitboard* bt = pos.byType;
    Bitboard mask = pos.byColor[~c] & ~(bt[Magician] | bt[Magician1] | bt[Magician2]);
    if (mountLeader && !rules.swordsCaptureMounts)
        mask &= ~(bt[Sword] | bt[Zarn_sword]);
    return mask;
}

// The pin test of a non-leader move: every enemy line piece that could
// reach the leader on an empty board must still be kept off it once the
// mover has left its square and stands on the to-square.
bool pinAnalysis(const Position& pos, Move m, Bitboard pinned, Square k) {
    const Square from = fromSquare(m);
    if (!(pinned & bit(from)))
        return true;
    const Square to = toSquare(m);
    Bitboard occ = occupied(pos);
    if (moveRelocatesPiece(pos, m))
        occ &= ~bit(from);
    occ |= bit(to);
    const Bitboard* bt = pos.byType;
    const Color them = ~pos.sideToMove;
    Bitboard lines = pos.byColor[them] & ~bit(to) &
                     ((bt[Zarn] & EmptyBoardMoves[Zarn][k]) | (bt[Bondsman] & EmptyBoardMoves[Bondsman][k]) |
                      (bt[Warrior] & EmptyBoardMoves[Warrior][k]) | (bt[Assassin] & EmptyBoardMoves[Assassin][k]));
    while (lines) {
        const Square s = popLsb(lines);
        if (pieceAttacksForCheck(pos, pos.boardPieces[s], k, occ) & bit(s))
            return false;
    }
    return true;
}

// A promotion, demotion or exchange whose new piece would not fit into the
// piece list of its colour and type: no position holds more than
// PieceListSlots pieces of one colour and type, so no move may make one.
// Only type-changing moves reach here; the pair is one the move's type
// accepts (the move is pseudo-legal).
bool overfillsPieceList(const Position& pos, Move m) {
    const Square from = fromSquare(m), to = toSquare(m);
    const Piece mover = pos.boardPieces[from];
    const Piece target = pos.boardPieces[to];
    const auto full = [&pos](Color c, PieceType t, bool oneLeaves) {
        return t != NoPieceType && pos.Piececount[c][t] - int(oneLeaves) >= PieceListSlots;
    };
    switch (moveType(m)) {
    case PROMOTION: {
        if (movesOntoTower(pos, m) || isSiegeExchange(pos, m))
            return false;  // the mover leaves the board or stays as it is
        const PieceType nt = promotype(mover, to, target);
        return nt != typeOf(mover) && full(colorOf(mover), nt, false);
    }
    case DEMOTION:
        if (target == NoPiece || isTowerSquare(pos, to))
            return false;  // a breach
        return full(colorOf(target), demotionType(pos, target), false);
    case EXCHANGE: {
        PieceType a;
        const PieceType b = exchangeType(mover, target, a);
        const PieceType ct = typeOf(target);
        return full(colorOf(mover), a, ct == a) || full(colorOf(mover), b, ct == b);
    }
    default:
        return false;
    }
}

// The single leader colour c keeps once the piece on `gone` has left the
// board; NoSquare when c then still has two leaders (or none), or the piece
// on `gone` is no leader.
Square leaderLeftWithout(const Position& pos, Color c, Square gone) {
    const PieceType gt = typeOf(pos.boardPieces[gone]);
    const bool zarnForm = gt == Zarn || gt == Zarn_archer || gt == Zarn_sword;
    if (!zarnForm && gt != Bondsman)
        return NoSquare;
    const int bondsmen = pos.Piececount[c][Bondsman] - int(gt == Bondsman);
    const int zarnForms = zarnFormCount(pos, c) - int(zarnForm);
    if (bondsmen >= 2 || (bondsmen == 1 && zarnForms > 0))
        return NoSquare;
    // The first of the piece list, as leaderSquare will find it once the
    // piece has gone (the last entry of its list takes the freed slot).
    for (const PieceType t : {Zarn, Zarn_archer, Zarn_sword, Bondsman}) {
        const int count = pos.Piececount[c][t];
        if (count - int(t == gt) <= 0)
            continue;
        const Square first = pos.pieceList[c][t][0];
        return first == gone ? Square(pos.pieceList[c][t][count - 1]) : first;
    }
    return NoSquare;
}

// The pieces a Dropoff that takes the other side's single leader leaves on
// the copy `after`. The move maker takes no royal leader (it reports such a
// move as an inconsistency), yet with the turn passed a carrier may stand
// ready to do so, and its capture is listed like any other capture of the
// leader: judged by the board it leaves, without making it. Only the pieces
// are set: the leader leaves, the mover steps onto its square (with its
// promotion), and a captive that comes back fills the square left.
void placeLeaderCapture(Position& after, const Position& pos, Move m) {
    const Square from = fromSquare(m), to = toSquare(m);
    const Piece mover = pos.boardPieces[from];
    const DropoffOutcome d = dropoffOutcome(pos, from, to);
    removePiece(after, to);
    movePiece(after, from, to);
    if (moveType(m) == PROMOTION) {
        const PieceType nt = promotype(mover, to, pos.boardPieces[to]);
        if (nt != NoPieceType) {
            removePiece(after, to);
            putPiece(after, makePiece(colorOf(mover), nt), to);
        }
    }
    if (d.zarnBack)
        putPiece(after, makePiece(Color(d.captive), Zarn), from);
    after.sideToMove = ~pos.sideToMove;
}

// Some moves change more of the board than the quick tests follow, so they
// are made on a copy and judged on the board they leave, with the leaders
// each side has then:
// - a dropoff: the carrier may take a piece (perhaps the last Zarn form of
//   its colour) or walk into a tower, and the captive it leaves behind may
//   come back as a Zarn of either colour, which blocks some lines and
//   attacks along others;
// - a Zarn_archer's exchange with its side's only Bondsman: the side goes
//   from two leaders to one, a Zarn, which Swords cannot take.
// A side then led by two pieces is safe, in check or not: the opponent may
// take one of them and the game goes on. A side led by one needs that one
// safe. A dropoff that takes the other side's single leader is not made
// but placed (see placeLeaderCapture): the test never asks the move maker
// to take a leader.
// Kept out of line: the copy is large and these moves are rare.
[[gnu::noinline]] bool leaderSafeAfter(const Position& pos, Move m) {
    const Color us = pos.sideToMove;

    Position after;
    copyPosition(after, pos);
    PositionState st;
    if (takesRoyalLeader(pos, m))
        placeLeaderCapture(after, pos, m);
    else
        do_move(after, m, st, false);

    if (hasTwoLeaders(after, us))
        return true;
    const Square k = leaderSquare(after, us);
    if (k == NoSquare)
        return false;  // the leader walked into a tower
    const Bitboard occ = occupied(after);
    return !(leaderCheckers(after, us) & squareAttackers(after, k, occ, occ, ~us));
}

[[gnu::noinline]] bool isListedEvasion(const Position& pos, Move m) {
    ScoredMove replies[MoveListCapacity];
    const ScoredMove* const end = generateEvasions(pos, replies);
    for (const ScoredMove* r = replies; r != end; ++r)
        if (r->move == m)
            return true;
    return false;
}

bool legalForTwoLeaders(const Position& pos, Move m) {
    const Color us = pos.sideToMove;
    const Square from = fromSquare(m);
    const Square to = toSquare(m);
    const Square ksq = leaderSquare(pos, us);

    if (moveType(m) == EXCHANGE) {
        if (typeOf(pos.boardPieces[from]) == Zarn_archer && typeOf(pos.boardPieces[to]) == Bondsman &&
            pos.Piececount[us][Bondsman] == 1) {
            // The Zarn_archer grows into the single leader on its own square,
            // and as a Zarn no longer fears the Swords that threaten it now.
            if (!leaderSafeAfter(pos, m))
                return false;
        } else if (to == ksq) {
            // The partner on the leader square loses its rank; only when one
            // leader is then left must that one be safe.
            const PieceType partner = typeOf(pos.boardPieces[to]);
            const int bondsmen = pos.Piececount[us][Bondsman] - int(partner == Bondsman);
            const int zarnForms = zarnFormCount(pos, us) - int(partner == Zarn);
            if (bondsmen < 2 && !(bondsmen == 1 && zarnForms > 0)) {
                const Square b = bondsmanSquare(pos, us, to);
                if (b != NoSquare && leaderAttackedAfter(pos, us, m, b))
                    return false;
            }
        } else {
            Square leader = ksq;
            if (capturesLeadingBondsman(pos, m, us, leader) && leaderAttackedAfter(pos, us, m, leader))
                return false;
        }
    }
    if (!rescueGeneral && !rescueZarn)
        return true;

    // A leader that walks into a tower leaves the board: when one leader is
    // left, it must be safe. Which one is left follows from the pieces, not
    // from the order of the piece lists.
    if (!isTowerSquare(pos, to))
        return true;
    const Square r = leaderLeftWithout(pos, us, from);
    return r == NoSquare || !leaderAttackedAfter(pos, us, m, r);
}

}  // namespace

Square bondsmanSquare(const Position& pos, Color c, Square excluded) {
    const int n = pos.Piececount[c][Bondsman];
    const int32_t* list = pos.pieceList[c][Bondsman];
    if (n == 1)
        return list[0];
    if (n != 2)
        return NoSquare;
    const Square a = list[0] < list[1] ? list[0] : list[1];
    const Square b = list[0] < list[1] ? list[1] : list[0];
    return a != excluded ? a : b;
}

bool capturesLeadingBondsman(const Position& pos, Move m, Color c, Square& leader) {
    const Square to = toSquare(m);
    const Piece target = pos.boardPieces[to];
    if (target != makePiece(c, Bondsman))
        return false;
    const int n = pos.Piececount[c][Bondsman];
    if (n == 1)
        return true;
    if (n == 2 && zarnFormCount(pos, c) == 0) {
        const int32_t* list = pos.pieceList[c][Bondsman];
        leader = list[0] == to ? list[1] : list[0];
        return true;
    }
    return false;
}

bool isSiege2CaptiveSquare(const Position& pos, Move m) {
    const Square to = toSquare(m);
    for (Color c : {WHITE, BLACK})
        if (pos.siege2CaptiveSquare[c] == to && liveCaptive(pos, c))
            return true;
    for (Color c : {WHITE, BLACK}) {
        const Square q = pos.siege2CaptiveSquare[c];
        const bool notCarried = q == NoSquare || pos.boardPieces[q] == NoPiece;
        if ((pos.siege2Breached[c] & bit(to)) && liveCaptive(pos, c) && notCarried)
            return true;
    }
    return false;
}

Bitboard pinnedAfterMove(const Position& pos, Color c, Move m, Square q) {
    Bitboard occ = occupied(pos) | towerSquares(pos);
    if (moveRelocatesPiece(pos, m))
        occ ^= bit(fromSquare(m)) | bit(toSquare(m));
    // A Zarn released by a dropoff fills the square the carrier left.
    Color released;
    if (dropoffReleasesZarn(pos, m, released))
        occ |= bit(fromSquare(m));
    return leaderCheckers(pos, c, m) & squareAttackers(pos, q, occ, pos.byColor[~c] & occ, ~c) & occ;
}

bool PLLegal(const Position& pos, Move m, Bitboard pinned) {
    const Color us = pos.sideToMove;
    const Color them = ~us;

    if (moveType(m) != NORMAL && overfillsPieceList(pos, m)) [[unlikely]]
        return false;

    // A dropoff, for either kind of side, is judged on the board it leaves.
    if (rescueZarn && captiveAction(m) == Dropoff) [[unlikely]]
        return leaderSafeAfter(pos, m);

    // A. A side led by two pieces is never in check: it only has to keep
    // its remaining leader safe when it is about to lose one.
    if (!isSingleLeader(pos, us))
        return legalForTwoLeaders(pos, m);

    const Square from = fromSquare(m);
    const Square to = toSquare(m);
    const MoveType type = moveType(m);
    const Piece mover = pos.boardPieces[from];
    const PieceType pt = typeOf(mover);
    const Square ksq = leaderSquare(pos, us);

    // B1. The leader itself: its new square must not be attacked.
    if (pt == Zarn || pt == Zarn_archer || pt == Zarn_sword || (pt == Bondsman && rules.bondsmenLeaders)) {
        if ((rescueGeneral || rescueZarn) && (isTowerSquare(pos, to) || isSiegeExchange(pos, m)))
            return false;
        const Bitboard occ = occupied(pos) & ~bit(from);
        if (type == EXCHANGE) {
            // The leader stays and changes its type; the partner's square does
            // not matter.
            PieceType grown;
            (void)exchangeType(mover, pos.boardPieces[to], grown);
            const Bitboard mask = leaderAttackerMask(pos, us, isMountType(grown));
            return !(mask & squareAttackers(pos, from, occupied(pos), pos.byColor[them], them));
        }
        // A promoted leader is judged by its new type (a Zarn fears no Sword).
        const PieceType after = type == PROMOTION ? promotype(mover, to, pos.boardPieces[to]) : pt;
        const bool mountAfter = isMountType(after);
        const Bitboard mask = leaderAttackerMask(pos, us, mountAfter);
        return !(mask & squareAttackers(pos, to, occ, pos.byColor[them] & occ, them));
    }

    // B2. Any other mover.
    const Bitboard checkers = pos.st->checkers;
    if (moreThanOne(checkers)) {
        Bitboard occ = occupied(pos);
        Bitboard survivors = pos.byColor[them];
        if (moveRelocatesPiece(pos, m)) {
            occ = (occ & ~bit(from)) | bit(to);
            survivors &= ~bit(to);  // a captured checker attacks no more
        }
        const Bitboard mask = leaderCheckers(pos, us) & survivors;
        return !(mask & squareAttackers(pos, ksq, occ, pos.byColor[them] & occ, them) & occ);
    }
    if (type == DEMOTION) {
        if (!isTowerSquare(pos, to)) {
            const Piece victim = pos.boardPieces[to];
            if (checkers && !(checkers & bit(to)))
                return pinAnalysis(pos, m, pinned, ksq);
            return !demotedPieceAttacksLeader(pos, demotionType(pos, victim), to, ksq);
        }
        // A breach opens the tower square: no line onto our leader may run through it.
        if (EmptyBoardMoves[Zarn][to] & bit(ksq)) {
            const Bitboard occ = occupied(pos) | (towerSquares(pos) & ~bit(to));
            if (firstLineAttacker(pos, ksq, occ, them, true))
                return false;
        }
    }
    return pinAnalysis(pos, m, pinned, ksq);
}

bool isPL(const Position& pos, Move m) {
    const Color us = pos.sideToMove;
    const Square from = fromSquare(m);
    const Square to = toSquare(m);
    const MoveType type = moveType(m);
    const CaptiveAction action = captiveAction(m);
    const Piece mover = pos.boardPieces[from];
    const bool rescue = rescueGeneral || rescueZarn;

    // 1. An own piece moves.
    if (mover == NoPiece || colorOf(mover) != us || from == to)
        return false;
    const PieceType pt = typeOf(mover);
    const Piece target = pos.boardPieces[to];

    // 2. Own pieces are reached only by exchanges and siege exchanges.
    const bool siegeEx = action == Transfer && type != EXCHANGE && rules.siegeExchanges && rescue;
    if (target != NoPiece && colorOf(target) == us && type != EXCHANGE) {
        if (!siegeEx)
            return false;
        // The captive passes only to a neighbour outside the towers, and a
        // Magician's exchange partner takes it by no hand-over.
        if (!(StepTargets[RowNeighbours][from] & bit(to)) || (pt == Magician && isExchange(pos, from, to)) ||
            (rescueZarn && (winSquares[us] & bit(from))) || isTowerSquare(pos, to)) {
            ++pos.statistics.refusedSiege;
            return false;
        }
    }

    // 3. The move type follows the rules.
    switch (type) {
    case NORMAL:
        // A carrier hands its captive on by a normal move also to a partner
        // it could exchange with: the squares then name two moves.
        if (isDemotion(pos, from, to) || (isExchange(pos, from, to) && !siegeEx)) {
            ++pos.statistics.refusedNormal;
            return false;
        }
        if (isPromotion(pos, from, to) && !isBasePromotion(us, pt, to, target != NoPiece)) {
            ++pos.statistics.refusedNormal;
            return false;
        }
        if (pos.st->checkers && promotesInCheck(pos, from, to)) {
            ++pos.statistics.refusedNormal;
            return false;
        }
        break;
    case DEMOTION:
        if (!isDemotion(pos, from, to)) {
            ++pos.statistics.refusedDemotion;
            return false;
        }
        break;
    case EXCHANGE:
        // Partners stand side by side and not inside a tower; a Zarn_sword
        // trades only with an Archer, and nobody trades while in check.
        if (!isExchange(pos, from, to) || !(StepTargets[RowNeighbours][from] & bit(to)) ||
            (pt == Zarn_sword && typeOf(target) != Archer) || pos.st->checkers || isTowerSquare(pos, to)) {
            ++pos.statistics.refusedExchange;
            return false;
        }
        break;
    case PROMOTION:
        if (!isPromotion(pos, from, to) || (pos.st->checkers && !promotesInCheck(pos, from, to))) {
            ++pos.statistics.refusedPromotion;
            return false;
        }
        break;
    }
    // Magicians never take a piece: they demote it.
    if (isMagicianType(pt) && (type == NORMAL || type == PROMOTION) && target != NoPiece && colorOf(target) != us) {
        ++pos.statistics.refusedNormal;
        return false;
    }

    const bool demotionOrExchange = type == DEMOTION || type == EXCHANGE;
    if (!rescue && action != NoCaptiveAction) {
        ++pos.statistics.refusedSiege;
        return false;
    }

    // 4. "rescuegeneral" captive flags.
    if (rescueGeneral) {
        const Square q = pos.siege1CaptiveSquare;
        bool ok = true;
        switch (action) {
        case NoCaptiveAction: ok = demotionOrExchange || (from != q && to != q); break;
        case Transfer: ok = from == q; break;
        case Pickup:
            ok = ((q == NoSquare || pos.boardPieces[q] == NoPiece) && (pos.siege1Breached & bit(to))) || to == q;
            break;
        case Dropoff: ok = false; break;
        }
        if (!ok) {
            ++pos.statistics.refusedSiege;
            return false;
        }
    }

    // 5. "rescuezarn" captive flags.
    if (rescueZarn) {
        const Square* cs = pos.siege2CaptiveSquare;
        const bool liveW = liveCaptive(pos, WHITE), liveB = liveCaptive(pos, BLACK);
        const auto fail = [&pos] {
            ++pos.statistics.refusedSiege;
            return false;
        };
        switch (action) {
        case NoCaptiveAction:
            if (!demotionOrExchange) {
                if ((liveW && (cs[WHITE] == from || cs[WHITE] == to)) || (liveB && (cs[BLACK] == from || cs[BLACK] == to)))
                    return false;
                if (isSiege2CaptiveSquare(pos, m))
                    return fail();
                if ((siege2CaptiveOnDropoff(pos, WHITE, from) && hasNoZarn(pos, WHITE)) ||
                    (siege2CaptiveOnDropoff(pos, BLACK, from) && hasNoZarn(pos, BLACK)))
                    return fail();
            }
            break;
        case Dropoff:
            if (!siege2CaptiveOnDropoff(pos, WHITE, from) && !siege2CaptiveOnDropoff(pos, BLACK, from))
                return fail();
            break;
        case Pickup:
            if ((liveW && cs[WHITE] == from) || (liveB && cs[BLACK] == from))
                return false;
            if (!isSiege2CaptiveSquare(pos, m))
                return fail();
            break;
        case Transfer: {
            Color c;
            if (cs[WHITE] == from)
                c = WHITE;
            else if (cs[BLACK] == from)
                c = BLACK;
            else
                return fail();
            if (!liveCaptive(pos, c))
                return fail();
            if (c == us && (winSquares[us] & bit(from)))
                return fail();
            break;
        }
        }
    }

    // The captive flag must be the one the move's constructor gives here.
    if (rescue) {
        Move expected;
        switch (type) {
        case DEMOTION: expected = makeDemotion(pos, from, to); break;
        case EXCHANGE: expected = makeExchange(pos, from, to); break;
        default: expected = makeNormalMove(pos, from, to); break;
        }
        if (captiveAction(expected) != action) {
            ++pos.statistics.refusedSiege;
            return false;
        }
    }

    // 6. Towers: the royal leader never enters one, Magicians only breach.
    if (rescue) {
        if (leaderEntersTower(pos, m)) {
            ++pos.statistics.refusedSiege;
            return false;
        }
        if (isMagicianType(pt) && isTowerSquare(pos, to) && type != DEMOTION) {
            ++pos.statistics.refusedSiege;
            return false;
        }
    }

    // 7. Swords take no mounts unless the rule allows.
    if ((pt == Sword || pt == Zarn_sword) && !rules.swordsCaptureMounts && target != NoPiece && colorOf(target) != us &&
        isMountType(typeOf(target)))
        return false;

    // 8. The piece reaches the to-square.
    if (!(pieceAttacks(pos, mover, from, occupied(pos), false) & bit(to))) {
        const bool exchangeOk = type == EXCHANGE;  // isExchange held above
        const bool handOver = isSiegeExchange(pos, m) && (StepTargets[RowNeighbours][from] & bit(to));
        const bool magicianTransfer =
            action == Transfer && isMagicianType(pt) && (magicianReach(pos, mover, from) & bit(to));
        if (!exchangeOk && !handOver && !magicianTransfer)
            return false;
    }

    // 9. In check the move must answer it.
    const Bitboard checkers = pos.st->checkers;
    if (!checkers)
        return true;
    // A dropoff that brings our own captive back as a second leader needs
    // no leader safe afterwards, so no test of safety sorts out which such
    // replies there are: the evasion generator's list says it.
    if (action == Dropoff && from == ownZarnDropoffSquare(pos)) [[unlikely]]
        return isListedEvasion(pos, m);
    const Square ksq = leaderSquare(pos, us);
    if (from == ksq)
        return true;
    if (moreThanOne(checkers) && pinnedAfterMove(pos, us, m, ksq))
        return false;
    if (checkers & bit(to))
        return true;
    const Square s = lsb(checkers);
    Bitboard path = typeOf(pos.boardPieces[s]) == Assassin ? MidSquare[ksq][s] : LegSquares[ksq][s];
    const bool line = !path;
    if (line)
        path = SquaresBetween[s][ksq];
    if (!(path & bit(to)))
        return false;
    if (line)
        return true;
    Bitboard occ = occupied(pos) | towerSquares(pos);
    if (moveRelocatesPiece(pos, m))
        occ ^= bit(from) | bit(to);
    // A Zarn released by a dropoff fills the square the carrier left.
    Color released;
    if (dropoffReleasesZarn(pos, m, released))
        occ |= bit(from);
    return (path & ~occ) == 0;
}

}  // namespace varlok
