/*
 * Picks a random first move when the position is still one of the game type's start set-ups, or
 * one White move past one. The outer randomOpeningMove walks the set-ups of gameType's row in
 * GameTypeTable. isSetupPosition compares FEN board fields, taking back the single White move on a
 * copy when Black is to move. collectOpeningMoves keeps the legal moves the row's rule permits
 * that isSafeOpeningMove accepts. std::rand draws the move from them, and a second draw among the
 * reply's candidates gives the ponder move.
 */
#include "search/random_opening.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "board/bitboard.h"
#include "board/check.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/see.h"

namespace varlok {

namespace {

constexpr Square D2 = makeSquare(3, 1);
constexpr Square E2 = makeSquare(4, 1);
constexpr Square D7 = makeSquare(3, 6);
constexpr Square E7 = makeSquare(4, 6);

// Row ids that get their own candidate rule in collectOpeningMoves; any other id only excludes one
// piece type.
constexpr int RescueGeneralRule = 3;
constexpr int RescueZarnRule = 4;

// "rescuezarn": the only first moves White plays at random.
constexpr Move PreferredFirstMoves[] = {
    moveWord(D2, makeSquare(3, 3)),  // d2-d4
    moveWord(D2, makeSquare(4, 3)),  // d2-e4
    moveWord(D2, makeSquare(5, 3)),  // d2-f4
    moveWord(D2, makeSquare(5, 2)),  // d2-f3
    moveWord(makeSquare(7, 0), makeSquare(5, 2)),  // h1-f3
};

// isPreferredFirstMove compares only the bits this keeps, so a move matches whatever it carries
// above them.
constexpr Move SquaresMask = 0x0FFF;

[[nodiscard]] bool sameBoard(const Position& pos, const StartSetup& setup) {
    // Only the board field is compared, so the side to move and the later FEN fields never make
    // two positions differ.
    return fenBoardField(toFen(pos)) == fenBoardField(setup.fen);
}

// The position is the set-up's start position, or one White move after it.
[[nodiscard]] bool isSetupPosition(const Position& pos, const StartSetup& setup) {
    if (pos.sideToMove == WHITE) {
        if (rescueGeneral && !towerUntouched(pos))
            return false;
        return sameBoard(pos, setup);
    }

    // One White piece stands outside the square set and one square of the
    // set is empty: take the piece back and compare the boards.
    const Bitboard occ = occupied(pos);
    // Example: after d2-d4 from the set-up, arrived is {d4} and left is {d2}.
    const Bitboard arrived = occ & ~setup.squares;
    const Bitboard left = setup.squares & ~occ;
    if (popCount(arrived) != 1 || popCount(left) != 1)
        return false;
    const Square from = lsb(arrived);
    if (colorOf(pos.boardPieces[from]) != WHITE)
        return false;
    // The piece is put back on a copy, because pos is const.
    Position before;
    copyPosition(before, pos);
    movePiece(before, from, lsb(left));
    if (rescueGeneral && !towerUntouched(before))
        return false;
    return sameBoard(before, setup);
}

}  // namespace

bool isSafeOpeningMove(Position& pos, Move m) {
    const Color us = pos.sideToMove;
    const Square from = fromSquare(m);
    const Square to = toSquare(m);
    // The leader is never moved at random.
    if (from == leaderSquare(pos, us))
        return false;
    if (rescueGeneral || rescueZarn) {
        const PieceType pt = typeOf(pos.boardPieces[from]);
        const bool magician = pt == Magician || pt == Magician1 || pt == Magician2;
        if (!magician && movesOntoTower(pos, m))
            return false;
    }
    // An attack on the destination by any opponent piece, counted on the current occupancy,
    // rejects the move before see is asked.
    if (squareAttackersOnOccupancy(pos, to, occupied(pos)) & pos.byColor[~us])
        return false;
    return see(pos, m) >= 0;
}

bool isPreferredFirstMove(Move m) {
    for (const Move preferred : PreferredFirstMoves)
        if ((m & SquaresMask) == preferred)
            return true;
    return false;
}

std::string_view fenBoardField(std::string_view text) {
    const size_t blank = text.find(' ');
    // Text without a blank is all board field; an empty text gives an empty view.
    return blank == std::string_view::npos ? text : text.substr(0, blank);
}

bool towerUntouched(const Position& pos) {
    // Outside rescueGeneral this reports false.
    if (!rescueGeneral)
        return false;
    const Square q = pos.siege1CaptiveSquare;
    return pos.siege1Towers == defaultSiegeTowers && pos.siege1Breached == 0 &&
           (q == NoSquare || pos.boardPieces[q] == NoPiece);
}

int collectOpeningMoves(Position& pos, Move* out, int excludedType, int rule, std::string_view setupText) {
    // "rescuegeneral": only the piece on e2 (d7) may go, and with the
    // Magician2 set-up the piece on d2 (e7) as well.
    Bitboard allowedFrom = ~Bitboard(0);
    if (rule == RescueGeneralRule) {
        const bool withH = setupText.find('h') != std::string_view::npos;
        if (pos.sideToMove == WHITE)
            allowedFrom = SquareMask[E2] | (withH ? SquareMask[D2] : 0);
        else
            allowedFrom = SquareMask[D7] | (withH ? SquareMask[E7] : 0);
    }
    // Black gets no candidate under this rule, so the ponder move after White's random move stays
    // NoMove.
    if (rule == RescueZarnRule && pos.sideToMove == BLACK)
        return 0;

    const LegalMoveList legal(pos);
    int count = 0;
    for (const ScoredMove& sm : legal) {
        const Move m = sm.move;
        // The cap counts accepted candidates, so at most OpeningCandidateLimit moves are written
        // to out.
        if (count >= OpeningCandidateLimit)
            break;
        if (rule == RescueGeneralRule) {
            if (!(allowedFrom & SquareMask[fromSquare(m)]))
                continue;
        } else if (rule == RescueZarnRule) {
            if (!isPreferredFirstMove(m))
                continue;
        } else if (typeOf(pos.boardPieces[fromSquare(m)]) == excludedType) {
            continue;
        }
        if (isSafeOpeningMove(pos, m))
            out[count++] = m;
    }
    return count;
}

Move randomOpeningMove(const Position& pos, Move& ponder, const GameTypeEntry& row, const StartSetup& setup,
                       bool verify, std::span<const Move> allowed) {
    ponder = NoMove;
    if (verify && !isSetupPosition(pos, setup))
        return NoMove;

    // do_move needs a mutable position, so the work runs on a copy and pos is left unchanged.
    Position work;
    copyPosition(work, pos);
    Move candidates[MoveListCapacity];
    int n = collectOpeningMoves(work, candidates, row.openingExcludedType, row.id, setup.fen);
    if (!allowed.empty()) {
        const auto notAllowed = [allowed](Move m) { return std::ranges::find(allowed, m) == allowed.end(); };
        // remove_if keeps the allowed candidates at the front in their order; an empty span leaves
        // the list unfiltered.
        n = int(std::remove_if(candidates, candidates + n, notAllowed) - candidates);
    }
    if (n == 0)
        return NoMove;
    // Example: with n = 3 and std::rand() returning 7, candidate index 1 is taken.
    const Move m = candidates[std::rand() % n];

    // The ponder move: a random candidate of the reply.
    PositionState st;
    do_move(work, m, st);
    // The reply's candidates overwrite the same array, after m has been copied; they are not
    // filtered by allowed.
    const int k = collectOpeningMoves(work, candidates, row.openingExcludedType, row.id, setup.fen);
    ponder = k > 0 ? candidates[std::rand() % k] : NoMove;
    return m;
}

Move randomOpeningMove(const Position& pos, Move& ponder, std::span<const Move> allowed) {
    ponder = NoMove;
    // Only a position at most one ply past the last null move qualifies, and only for a gameType
    // inside the table.
    if (pos.st->pliesSinceNull > 1 || gameType < 0 || gameType >= GameTypeCount)
        return NoMove;
    const GameTypeEntry& row = GameTypeTable[gameType];
    for (const StartSetup& setup : row.setups) {
        // A set-up with no squares ends the row's list; the first set-up that yields a move wins.
        if (setup.squares == 0)
            break;
        if (const Move m = randomOpeningMove(pos, ponder, row, setup, true, allowed))
            return m;
    }
    return NoMove;
}

}  // namespace varlok
