#include "board/givescheck.h"

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/legality.h"
#include "board/movegen.h"
#include "board/movewords.h"
#include "board/piece.h"

namespace varlok {

namespace {

constexpr Bitboard bit(Square s) { return Bitboard(1) << s; }

// One of the three squares lies strictly between the other two.
bool aligned(Square a, Square b, Square c) {
    return (SquaresBetween[a][c] & bit(b)) || (SquaresBetween[a][b] & bit(c)) || (SquaresBetween[b][c] & bit(a));
}

// A dropoff of our own captive that brings our Zarn back on the from-square
// (also when the carrier, our last Zarn form, walks into a tower).
bool releasesOwnZarn(const Position& pos, Move m) {
    Color released;
    return dropoffReleasesZarn(pos, m, released) && released == pos.sideToMove;
}

// Against a side led by two pieces only the loss of one of them can
// expose the other.
bool givesCheckToTwoLeaders(const Position& pos, Move m) {
    const Color us = pos.sideToMove;
    const Color them = ~us;
    const Square from = fromSquare(m);
    const Square to = toSquare(m);
    const Square k = leaderSquare(pos, them);

    Square target = k;
    if (!moveRelocatesPiece(pos, m)) {
        if (moveType(m) != DEMOTION || !capturesLeadingBondsman(pos, m, them, target))
            return false;
        return leaderAttackedAfter(pos, them, m, target) != 0;
    }
    if (to != k) {
        if (!capturesLeadingBondsman(pos, m, them, target))
            return false;
    } else {
        // With three or more Bondsmen the opponent is still led by two.
        target = bondsmanSquare(pos, them, to);
        if (target == NoSquare)
            return false;
    }

    const Piece mover = pos.boardPieces[from];
    const Bitboard occ = occupied(pos) & ~bit(from);
    if (moveType(m) == NORMAL && (pieceAttacksForCheck(pos, mover, target, occ) & bit(to)))
        return true;
    if (moveType(m) == PROMOTION) {
        const Piece promoted = makePiece(us, promotype(mover, to, pos.boardPieces[to]));
        if (pieceAttacksForCheck(pos, promoted, target, occ | bit(to)) & bit(to))
            return true;
    }
    // A dropoff that releases our own Zarn puts it on the from-square, which
    // the look-up below takes for empty.
    if (releasesOwnZarn(pos, m)
        && (pieceAttacksForCheck(pos, makePiece(us, Zarn), target, occupied(pos) | bit(to)) & bit(from)))
        return true;
    return leaderAttackedAfter(pos, them, m, target) != 0;
}

}  // namespace

bool moveGivesCheck(const Position& pos, Move m, CheckContext& ci) {
    const Color us = pos.sideToMove;
    const Color them = ~us;
    if (!isSingleLeader(pos, them))
        return givesCheckToTwoLeaders(pos, m);

    const Square from = fromSquare(m);
    const Square to = toSquare(m);
    const Square k = leaderSquare(pos, them);
    if (k == NoSquare)
        return false;
    const Piece mover = pos.boardPieces[from];
    const PieceType pt = typeOf(mover);
    const bool toTower = (rescueGeneral || rescueZarn) && isTowerSquare(pos, to);
    const Bitboard occ = occupied(pos);

    // 1. Direct check from the to-square; the rides are looked up only when
    // the to-square lies on them.
    if (!toTower) {
        if (ci.checkSquares[pt] & bit(to))
            return true;
        if (pt == Zarn) {
            if (StepTargets[RowDiagonal3][k] & bit(to)) {
                ci.checkSquares[Zarn] |= diagonalRide3(k, occ & ~bit(from));
                if (ci.checkSquares[Zarn] & bit(to))
                    return true;
            }
            if (StepTargets[RowOrthogonal3][k] & bit(to)) {
                ci.checkSquares[Zarn] |= orthogonalRide3(k, occ & ~bit(from));
                if (ci.checkSquares[Zarn] & bit(to))
                    return true;
            }
        } else if (pt == Bondsman && (StepTargets[RowOrthogonal3][k] & bit(to))) {
            ci.checkSquares[Bondsman] |= orthogonalRide3(k, occ & ~bit(from));
            if (ci.checkSquares[Bondsman] & bit(to))
                return true;
        }
    }

    // 2. Discovered check: the mover uncovers a line piece of ours.
    if ((ci.discoveryCandidates & bit(from)) && to != k && moveRelocatesPiece(pos, m)) {
        const bool legStepper =
            pt == Sword || pt == Magician || pt == Magician1 || pt == Magician2 || pt == Zarn_sword;
        if (legStepper && (StepTargets[RowNeighbours][k] & bit(from))) {
            const Bitboard* bt = pos.byType;
            Bitboard walkers = pos.byColor[us] & (bt[Warrior] | bt[Bondsman] | bt[Zarn]) &
                               StepTargets[RowNeighbours][from] & ~bit(to);
            while (walkers)
                if (!aligned(popLsb(walkers), from, k))
                    return true;
        }
        if (!aligned(from, to, k))
            return true;
        if (pt == Magician2 && firstLineAttacker(pos, k, occ ^ bit(from) ^ bit(to), us, false))
            return true;
    }

    // 3. A dropoff that releases our own Zarn on the from-square.
    if (releasesOwnZarn(pos, m)) {
        if (ci.checkSquares[Bondsman] & bit(from))
            return true;
        if ((pos.byColor[us] & StepTargets[RowDiagonal3][k]) && (diagonalRide3(k, occ ^ bit(to)) & bit(from)))
            return true;
    }

    // 4. By move type.
    switch (moveType(m)) {
    case NORMAL:
        return false;
    case PROMOTION: {
        const PieceType nt = promotype(mover, to, pos.boardPieces[to]);
        if (!toTower && (ci.checkSquares[nt] & bit(to)))
            return true;
        // The context holds the leader forms' squares only for the leader
        // we have now; a leader promoted into another form is looked up.
        if (nt != Warrior && nt != Bondsman && nt != Zarn && nt != Zarn_archer)
            return false;
        return (pieceAttacksForCheck(pos, makePiece(us, nt), k, (occ & ~bit(from)) | bit(to)) & bit(to)) != 0;
    }
    case DEMOTION: {
        const PieceType victim = typeOf(pos.boardPieces[to]);
        // (A Zarn is demoted only under magicianDemotesZarn; a leading
        // Bondsman always, and it becomes a Zarn_archer as well.)
        if ((victim == Zarn || (victim == Bondsman && rules.bondsmenLeaders)) && !rules.swordsCaptureMounts) {
            // The demoted leader is no mount any more: our Swords next to it reach it.
            const Bitboard* bt = pos.byType;
            return (pos.byColor[us] & (bt[Sword] | bt[Zarn_sword]) & StepTargets[RowDiagonal1][k]) != 0;
        }
        if (!toTower || !(EmptyBoardMoves[Zarn][to] & bit(k)))
            return false;
        return firstLineAttacker(pos, k, occ | (towerSquares(pos) & ~bit(to)), us, true) != 0;
    }
    case EXCHANGE: {
        if (pt != Zarn_archer && pt != Zarn_sword)
            return false;
        PieceType grown;
        (void)exchangeType(mover, pos.boardPieces[to], grown);
        return (pieceAttacks(pos, makePiece(us, grown), k, occ, true) & bit(from)) != 0;
    }
    }
    return false;
}

}  // namespace varlok
