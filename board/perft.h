// Move-path counter: the number of legal move sequences of a given length
// from a position, the standard cross-check of move generation and move
// making, also run by the benchmark.
//
// The depth is in half plies (two per ply), as the search counts it. The
// last ply is counted in bulk: its legal moves are generated and counted,
// not made. A depth below one ply counts the empty path (1); an odd depth
// is rounded down to whole plies.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace varlok {

// The deepest count the tools take, in plies. The count is a 64-bit number:
// with the 25 to 60 legal moves a ply of these games, a count from a start
// position passes 2^64 at about 12 plies, and none past 20 plies could be
// held, let alone finished.
constexpr int32_t MaxPerftPlies = 20;

[[nodiscard]] uint64_t perft(Position& pos, Depth depth);

}  // namespace varlok
