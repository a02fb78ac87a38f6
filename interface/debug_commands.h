// Commands for a developer looking inside the engine: the move lists of
// the generators ("qc", "qu", "ev", "nev", "cap", "leg"), the flags of the
// game's last move ("dms") and the position's hash keys ("key"). They work
// on the command loop's position and change neither the game record nor
// any setting. Also two small text routines of the command interface.
#pragma once

#include <span>
#include <string>

#include "board/position.h"
#include "interface/command_table.h"

namespace varlok {

// "Side is not in check" when the side to move is not in check, else the
// evasions with their captive tags.
void printEvasions(const Position& pos);
void printNonEvasions(const Position& pos);

// "dms": the state dump of the game record's last move, made on the
// position before it (the redo stack is not touched).
void dumpLastMoveState(Position& pos);

// "key": the position key and the material key in lower-case hexadecimal.
void keyCommand(const Position& pos);

// The command rows "qc", "qu", "ev", "nev", "cap", "leg", "dms" and "key",
// refused while a search runs.
[[nodiscard]] std::span<const CommandRow> debugCommandRows();

// True for an empty text or one of white space only; a byte of 128 or
// more gives false.
[[nodiscard]] bool isBlankText(const std::string& text);

// Lower-cases the text in place.
void toLowerText(std::string& text);

}  // namespace varlok
