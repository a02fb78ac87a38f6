// Text forms of a position for people: the board drawing with its state
// line, the colour names, and the dumps the rules and search code print when
// they find an internal inconsistency (move lists, the move stack, the flags
// of one move, the piece lists with a count check).
//
// Everything goes to the standard output stream; callers decide about the
// output lock. The drawing is 8 rows of 70 characters: the middle character
// of the cell of file f on rank r (both 0..7) is at 529 + 4f - 70r.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/position.h"
#include "board/types.h"

namespace varlok {

// The message mask of the console's message level (5, 13 or 63). The
// drawing follows two of its bits: 0x2 lists the legal moves, 0x10 adds the
// "Fen: " line; the console settings and the search read the rest.
extern uint32_t msgMask;

[[nodiscard]] std::string_view colorName(Color c);

// The board drawing, state line, threats and, on request, the legal moves.
[[nodiscard]] std::string boardText(const Position& pos, bool withLegalMoves);

// boardText without the legal moves, and a line end.
void print(const Position& pos);

// Piece letter, from-square and to-square in upper case ("WD2D4"), then
// "=" for a promotion or "<" for a demotion; no line end.
void printMove(const Position& pos, Move m);

// "\n", the title, " moves: ", ".." with Black to move, then each move with
// its captive action, a line end and a flush.
void printMoveList(std::string_view title, const Position& pos, const ScoredMove* begin, const ScoredMove* end);

// The generated lists of the position under a title ("legal" for the last).
void printQuietMoves(std::string_view title, const Position& pos);
void printCaptureMoves(std::string_view title, const Position& pos);
void printQuietCheckMoves(std::string_view title, const Position& pos);
void printLegalMoves(const Position& pos);

// " -- MOVE STACK -- ply=" with the move-log count, the moves of the
// position's moveStack up to the first 0, its _initialFen and the moves
// again as move texts.
void printMoveStack(const Position& pos);

// Flags of one move and the captive state of the rescue game types.
void printMoveState(const Position& pos, Move m);

// Prints every piece list and reports lists whose length disagrees with the
// stored count; true when one does.
bool checkPieceCounts(const Position& pos);

// The type name, the squares of the list and the stored count; returns the
// number of squares listed.
int printPieceList(const Position& pos, PieceType pt, Color c);

}  // namespace varlok
