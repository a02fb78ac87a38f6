// What the engine's command loop and the rules service's loop share: the
// set-up of the loop's position and game record when a loop starts, the
// reading of one command line, and the commands both programs serve the
// same way (the "ucinewgame" options and the rows of sharedCommandRows).
// Nothing here needs the evaluation or the search, so the rules service
// links it without them.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "board/position.h"
#include "interface/command_table.h"

namespace varlok {

// Reads one line of standard input and drops it.
void waitForLine();

// Answer to a line whose first word matched no command.
void answerUnknownCommand(const std::string& line);

// The line of the next pass: the command text when there is one, else the
// next line of standard input, "quit" at its end or on a read error.
[[nodiscard]] std::string nextCommandLine(const std::string& commandText);

// Sets up the loop's position from startFen, the sieges, the rule values,
// the console settings and the game record. False when startFen is
// rejected (one line has then been read); a record that cannot be
// replayed ends the process with exit code 0 after the board, "Bad fen
// and/or moves" and one line read.
bool startLoopPosition(Position& pos);

// "d": rebuilds the position from the game record and prints the board
// under the output lock.
void displayGame(Position& pos);

// The part of "ucinewgame" that needs no search: the words of the rest of
// the line are applied as game options (board and rules only, absent keys
// left alone), then the magicians' demotion rows, the piece values and the
// position's values follow the rules, so that the next position set up and
// every command reading values see the new game's.
void ucinewgameCommand(Position& pos, std::istream& words);

// The rows both programs serve the same way and at any time, also while a
// search runs: "d", "isready", "setoption", "checklegalitymatedraw",
// "convertmovestosan" and "boardtypes". They read the console game, so they
// hold the console lock.
[[nodiscard]] std::span<const CommandRow> sharedCommandRows();

}  // namespace varlok
