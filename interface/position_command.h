// Setting a position from a position text with moves ("position", the game
// record replay, the tool commands). Each set-up makes a new state queue
// (board/state_queue.h) for the moves it makes.
#pragma once

#include <iosfwd>
#include <string>

#include "board/position.h"
#include "board/state_queue.h"

namespace varlok {

// The owner of the records that the command loop's position links into.
extern StateQueueOwner positionStates;

// The words of a position text after "fen", up to the word "moves" (taken
// too) or the end, each followed by a blank; the moves come after them.
std::string positionTextWords(std::istream& words);

// "startpos" [word [move ...]] or "fen" field ... ["moves" move ...].
// True when the text and all its moves were set up. A text the reader
// rejects leaves the position and its owner as they were; moves before a
// rejected move stay made.
bool positionCommand(Position& pos, std::istream& words, StateQueueOwner& owner);

// positionCommand on the words of a stored text such as the game record;
// with echo (and message bit 0x10) the text is written on success.
bool setPositionFromRecord(Position& pos, const std::string& text, bool echo, StateQueueOwner& owner);

}  // namespace varlok
