// Setting a position from a position text with moves ("position", the game
// record replay, the tool commands), and who owns the state records that
// the moves of such a text are made with.
//
// Each set-up makes a new queue of state records (a deque, so a record never
// moves while later ones are added). Queues are held by shared owners: the
// loop's position has one (positionStates), each tool command its own, and
// a search start shares the loop's. A queue is freed only when no owner
// holds it any more, so setting up another position never frees records
// that a live position still links into.
#pragma once

#include <deque>
#include <iosfwd>
#include <memory>
#include <string>

#include "board/position.h"

namespace varlok {

using StateQueue = std::deque<PositionState>;
using StateQueueOwner = std::shared_ptr<StateQueue>;

// The owner of the records that the command loop's position links into.
extern StateQueueOwner positionStates;

// "startpos" [word [move ...]] or "fen" field ... ["moves" move ...].
// True when the text and all its moves were set up. A text the reader
// rejects leaves the position and its owner as they were; moves before a
// rejected move stay made.
bool positionCommand(Position& pos, std::istream& words, StateQueueOwner& owner);

// positionCommand on the words of a stored text such as the game record;
// with echo (and message bit 0x10) the text is written on success.
bool setPositionFromRecord(Position& pos, const std::string& text, bool echo, StateQueueOwner& owner);

}  // namespace varlok
