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

[[nodiscard]] uint64_t perft(Position& pos, Depth depth);

}  // namespace varlok
