// The console game commands: a person plays moves ("m"), lets the engine
// move ("g"), steps through the game ("undo", "redo", "start", "end"),
// lists it ("showmoves"), asks for the expected reply ("hint"), starts a
// new game ("new", "sp") and mirrors the board ("flip", "flipb").
//
// Every command works from gameRecord: the loop's position is rebuilt by
// replaying it, so a command never trusts what an earlier one left on the
// board ("flip" mirrors only until the next rebuild). The move list and the
// counts of the game line (played and undone moves) are read from the record
// and the redo stack. A move is appended only to a record that still
// replays, and a move written to the record also rewrites the backup file.
#pragma once

#include <iosfwd>

#include "board/position.h"
#include "board/types.h"
#include "interface/search_limits.h"

namespace varlok {

// The console search defaults: depth when no depth limit is set, and the
// move time cap that a depth limit brings (ms), which is also the time of a
// depth-limited side without a time of its own.
constexpr int32_t ConsoleSearchDepth = 60;
constexpr int32_t DepthLimitedMoveTimeMs = 60000;
constexpr int32_t MaxConsoleMoveTimeSeconds = 180;

// Called by the move choice at the end of every search: the engine is no
// longer busy, and a UCI search leaves no moves in the console game.
void onSearchFinished();

// The limits of a console search for the side us, from that side's own
// settings, with an optional seconds word read from words; Black without a
// move time of its own (blackMoveTime 0) takes White's. Every console
// search gets a time limit: a side left without a time searches
// DepthLimitedMoveTimeMs under a depth limit, else StartMoveTime. False,
// with the range message written and limits untouched, when that word is
// not in 1..180.
bool setConsoleGoLimits(Color us, std::istream& words, SearchLimits& limits);

// Makes the transposition table of the side to move current in
// computer-against-computer play; the engine passes it, tests may not.
using SearchTableSelector = void (*)(Color sideToMove);

// Starts the console search on pos with goLimits; the remaining words are
// further limit words of the "go" grammar. The engine passes it.
using ConsoleSearchStarter = void (*)(Position& pos, std::istream& words);

// The command handlers, each with the words after its command word.
void moveCommand(Position& pos, std::istream& words);  // "m", "move"
void consoleGoCommand(Position& pos, std::istream& words, SearchTableSelector selectTable,
                      ConsoleSearchStarter startSearch);  // "g"
void undoCommand(Position& pos);                       // "undo", "u"
void redoCommand(Position& pos);                       // "redo", "r"
void startCommand(Position& pos, std::istream& words); // "start"
void endCommand(Position& pos);                        // "end"
void showMovesCommand();                               // "showmoves"
void hintCommand(const Position& pos);                 // "hint", "h"
void newGameCommand(Position& pos, std::istream& words);  // "new"
void setPositionCommand(Position& pos, std::istream& words);  // "sp"
void flipCommand(Position& pos);                       // "flip"
void flipBoardCommand(Position& pos);                  // "flipb"

}  // namespace varlok
