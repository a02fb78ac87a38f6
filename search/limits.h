// The limits a search is started with: clocks, increments, depth, nodes,
// fixed move time, mate distance and the infinite/ponder modes. Eleven
// signed fields, all 0 meaning "no limit": 32 bits each, but 64 for the node
// count, which a long search passes 2^31 with; a record is cleared to
// zero before each "go" or "g" fills it and is copied by the search start,
// so changing the caller's record never reaches a running search.
#pragma once

#include <cstdint>

namespace varlok {

struct SearchLimits {
    int32_t time[2] = {0, 0};       // ms left on the clock, White then Black
    int32_t increment[2] = {0, 0};  // ms added per move, White then Black
    int32_t movesToGo = 0;
    int32_t depth = 0;     // plies
    int64_t nodes = 0;
    int32_t moveTime = 0;  // ms
    int32_t mate = 0;      // moves
    int32_t infinite = 0;
    int32_t ponder = 0;
};

}  // namespace varlok
