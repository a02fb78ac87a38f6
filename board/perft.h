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
// with up to 60 legal moves a ply, as these games have, every count through
// 10 plies fits (60^10 is about 6.0e17, 2^64 about 1.8e19), while 11 plies
// of 60 moves (about 3.6e19) would not. From a start position, with about
// 40 moves a ply after the first (32,818,423 paths at 5 plies), 10 plies
// are some 3e15 paths, hours of counting already.
constexpr int32_t MaxPerftPlies = 10;

[[nodiscard]] uint64_t perft(Position& pos, Depth depth);

}  // namespace varlok
