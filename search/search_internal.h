// Helpers shared by the alpha-beta search and the quiescence search only.
//
// The position's moveStack records the moves of the current line for the
// diagnostic dumps; it holds at most 29 moves (the entry after the last is
// kept 0), deeper moves are simply not recorded.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace varlok {

// A node whose side to move has lost its leader, or in "rescuegeneral" a
// node whose captive stands on a win square, is decided: v is its value
// (mate scores counted from the parent's ply).
[[nodiscard]] bool gameDecided(const Position& pos, int32_t prevPly, Value& v);

// Returns whether the move was recorded, to be handed to popMoveStack.
[[nodiscard]] inline bool pushMoveStack(Position& pos, Move m) {
    if (pos.moveStackCount >= MoveStackSize - 1)
        return false;
    pos.moveStack[pos.moveStackCount++] = m;
    return true;
}

inline void popMoveStack(Position& pos, bool pushed) {
    if (pushed)
        pos.moveStack[--pos.moveStackCount] = 0;
}

}  // namespace varlok
