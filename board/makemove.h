// Making and unmaking moves.
//
// do_move applies one move to a Position and links the caller's new
// PositionState; undo_move takes the last move back. Together they keep
// every incremental field exact: the position key, the material key, npm,
// the piece-square score, the siege score and the checkers of the side to
// move, plus the captive and tower state of the rescue game types.
//
// The caller owns the state records: newState must stay alive and linked
// until the matching undo_move (search frames keep it on the stack). Moves
// are undone strictly in reverse order; undo_move restores the board, the
// piece sets, the counts and the piece lists exactly as they were, slot
// for slot, so the generation order does not depend on the line searched;
// in the rescue game types the captive state (squares, last squares, alive
// and released flags) comes back from the state record. Only nodeCount and
// the move-log entries above its count are not restored.
//
// The keys differ from computeKey (values.h) by the captive-square and
// tower-count terms: only the move maker keeps those, starting from the
// set-up key without them.
//
// Neither function allocates or takes a lock; they touch only the squares
// the move involves.
#pragma once

#include "board/check.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"
#include "board/types.h"

namespace varlok {

// Bonus for the first breach of a tower in the own half.
constexpr Score FirstBreachBonus = makeScore(120, 120);

// Makes m. givesCheck must be moveGivesCheck of m on the position before
// the move (a true answer for a move that in the end checks nobody is
// harmless; a false answer leaves checkers empty).
void do_move(Position& pos, Move m, PositionState& newState, bool givesCheck);

// The key after m as a plain move: the mover changes squares and a piece on
// the destination leaves. Exact for most moves; for promotions, exchanges,
// demotions and captive actions it is only a guess. The search uses it to
// fetch the table entry while the move is being made.
[[nodiscard]] inline Key likelyKeyAfter(const Position& pos, Move m) {
    const Square from = fromSquare(m), to = toSquare(m);
    const Piece mover = pos.boardPieces[from], target = pos.boardPieces[to];
    Key k = pos.st->key ^ sideKey ^ psqKeys[colorOf(mover)][typeOf(mover)][from] ^
            psqKeys[colorOf(mover)][typeOf(mover)][to];
    if (target != NoPiece)
        k ^= psqKeys[colorOf(target)][typeOf(target)][to];
    return k;
}

// The move would take a leader that legal play never lets be taken: the
// other side's single leader by a piece that captures (no magician, no
// exchange), or a demotion of the type that stands for a leader capture.
// do_move reports such a move as an inconsistency; the legality test judges
// it without making it.
[[nodiscard]] inline bool takesRoyalLeader(const Position& pos, Move m) {
    const Piece target = pos.boardPieces[toSquare(m)];
    if (target == NoPiece)
        return false;
    const PieceType ct = typeOf(target);
    const PieceType pt = typeOf(pos.boardPieces[fromSquare(m)]);
    if (moveType(m) == DEMOTION && int32_t(ct) == leaderDemotionCaptureType)
        return true;
    const Color them = ~pos.sideToMove;
    const bool leaderTarget =
        ct == Zarn || ct == Zarn_archer || ct == Zarn_sword || (ct == Bondsman && rules.bondsmenLeaders);
    const bool magician = pt == Magician || pt == Magician1 || pt == Magician2;
    return leaderTarget && !magician && moveType(m) != EXCHANGE && colorOf(target) == them &&
           !hasTwoLeaders(pos, them);
}

// Builds the context and the gives-check answer, then makes m.
void do_move(Position& pos, Move m, PositionState& newState);

// Takes back m, which must be the last move made on pos.
void undo_move(Position& pos, Move m);

// The null move: the side to move passes. It changes the current state
// record in place (no new record, no board change), so its take-back puts
// back the fields it saved.
struct NullMoveUndo {
    Key key;
    Score psqScore;
    int32_t pliesSinceCapture;
    int32_t pliesSinceNull;
};

inline void do_null_move(Position& pos, NullMoveUndo& undo) {
    PositionState& st = *pos.st;
    undo = {st.key, st.psqScore, st.pliesSinceCapture, st.pliesSinceNull};
    pos.sideToMove = ~pos.sideToMove;
    st.key ^= sideKey;
    ++st.pliesSinceCapture;
    st.pliesSinceNull = 0;
}

inline void undo_null_move(Position& pos, const NullMoveUndo& undo) {
    PositionState& st = *pos.st;
    st.key = undo.key;
    st.psqScore = undo.psqScore;
    st.pliesSinceCapture = undo.pliesSinceCapture;
    st.pliesSinceNull = undo.pliesSinceNull;
    pos.sideToMove = ~pos.sideToMove;
}

// The moves made on a position object since its log was reset (entry 0 is
// the first move below the search root; see MoveLog in position.h).
inline void resetMoveLog(Position& pos) {
    pos.moveLog.count = 0;
    pos.moveLog.moves[0] = NoMove;
}

}  // namespace varlok
