// Static exchange evaluation.
//
// see estimates, without making moves, what a move wins or loses in material
// when both sides keep capturing on the square the move fights for, each
// with its least valuable suitable piece. It follows the game's rules:
// magicians demote instead of capturing (and stay on their own square, which
// then becomes the square fought for), Swords may not take mounts, a royal
// leader may not end on an attacked square, and demotions, exchanges, tower
// breaches, captive pickups and dropoffs are valued on their own.
//
// Values are the middle-game PieceValue entries; the result is positive
// when the side to move gains. The position serves as scratch space for the
// piece sets (types changed by demotions, exchanges and dropoffs) and is
// exactly as before when see returns. The gain list is a fixed local array:
// one entry per capture, at most one per piece, plus a closing entry.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace varlok {

[[nodiscard]] int see(Position& pos, Move m);

// see, unless the move takes a piece worth at least the mover (then 1).
[[nodiscard]] int seeIfLosing(Position& pos, Move m);

}  // namespace varlok
