// Position text: the reader setFen, the writer toFen, their helpers, the
// final board validation and the mirror image of a position.
//
// The text is the board (ranks 8 to 1, "/" between ranks, piece letters of
// PieceLetters, digits for runs of empty squares), the side to move, the
// plies since the last capture and the full-move number; in "rescuegeneral"
// and "rescuezarn" the captive squares and the square lists of towers,
// breaches and goal squares follow (see toFen for the written form).
//
// setFen is the front door for text from outside: it accepts any text
// without overrunning a table. On failure it has printed its reason on
// standard output and the position must not be used; a broken or unknown
// extras list only ends the reading of the extras.
#pragma once

#include <string>
#include <string_view>

#include "board/position.h"
#include "board/types.h"

namespace varlok {

class Thread;

// Set only while the tool command that checks legality sets up its position:
// a colour with two Zarn forms is then rejected. A side not to move whose
// royal leader stands attacked is rejected by every set-up (the side to move
// could take the leader); validateLeaderSafety is kept for the tool command
// and asks for nothing more.
extern bool validateZarnCount;
extern bool validateLeaderSafety;

// Sets the position from the text; false (with a message printed) on failure.
bool setFen(Position& pos, std::string_view text, Thread* owner);

// What setFen takes from the text, under the current game type and rules,
// written as a position text of its own: the fields in the order read, each
// as toFen writes it (the board, "w" or "b", the counters that were read,
// the captive squares, the alive flags as "1" or "0", each square list read
// whole). What the reader passes over is left out: the letters of a board
// that are no pieces, the part of a word it does not read, unknown words, a
// broken list, and all after them. Read again, alone or followed by
// "startpos" as in a game record, it gives the same position. Empty when
// setFen refuses the text. Prints nothing and leaves the siege globals as
// they are.
[[nodiscard]] std::string positionTextAsRead(std::string_view text);

[[nodiscard]] std::string toFen(const Position& pos);

// Stores a position text into the position's _initialFen, cut to fit.
void setInitialFen(Position& pos, std::string_view text);

// squareName of each square in ascending order, each followed by a blank.
[[nodiscard]] std::string squareListText(Bitboard b);

// Sets the current state record's checkers for the side to move.
void setCheckers(Position& pos);

// The final validation of the reader; the reason of a failure goes to lastError.
[[nodiscard]] bool boardIsValid(const Position& pos);

// Turns the position into its mirror image: ranks mirrored, colours swapped.
void flip(Position& pos);

}  // namespace varlok
