// Whether a move, before it is made, will leave the opponent's leader
// attacked.
//
// The answer may be true for a move that in the end checks nobody (the move
// maker then finds no checker), but a move called non-checking never
// checks, so the move maker may skip computing the new checkers. The test
// works from the position's CheckContext and widens that record's Bondsman
// and Zarn check squares with ride squares as it meets them, so the context
// must have been built for this very position; the widening stays valid for
// every later move of the same position.
#pragma once

#include "board/check.h"
#include "board/position.h"
#include "board/types.h"

namespace varlok {

[[nodiscard]] bool moveGivesCheck(const Position& pos, Move m, CheckContext& ci);

}  // namespace varlok
