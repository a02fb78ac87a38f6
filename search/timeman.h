// Time management: how long a search limited by the clock may think, and
// the time and node check the timer thread runs during every search.
//
// TimeBudget::init looks ahead over each number of moves h (1 to 50, or to
// "movestogo") that may remain before the next time control and keeps, for
// the aim (optimum) and the hard limit (maximum), the smallest share of the
// clock any of them allows. A move's share of the time left comes from
// TimeWeightByPly: the weight of the current game ply against the weights
// of the plies of our later moves (p + 2, p + 4, ...). The weights never
// increase with the ply, so a move late in the game gets a larger share.
//
// The budget is written by the command-loop side of the search start and
// read by the timer while the main thread raises unstableExtra between
// iterations, so the three figures are atomics.
#pragma once

#include <atomic>
#include <cstdint>

#include "search/limits.h"
#include "search/settings.h"

namespace varlok {

constexpr int32_t TimeWeightPlies = 512;

// Weight of a move by game ply, read at min(ply, 511).
extern const int32_t TimeWeightByPly[TimeWeightPlies];

struct TimeBudget {
    // Sets optimum, maximum and unstableExtra for rootColor from the limits,
    // the game ply of the root position and the clock reserve options.
    void init(const SearchLimits& limits, int32_t gamePly, const TimeOptions& options);

    std::atomic<int32_t> optimum{0};        // ms the search aims at
    std::atomic<int32_t> maximum{0};        // ms never to exceed
    std::atomic<int32_t> unstableExtra{0};  // ms added while the best move changes
};

inline TimeBudget timeBudget;

// The share of `time` ms for this move when h moves remain to the next
// control, at game ply `ply`, with "Slow Mover" slowMover percent.
[[nodiscard]] int32_t optimum_time_share(int32_t time, int32_t movesToGo, int32_t ply, int32_t slowMover);
[[nodiscard]] int32_t maximum_time_share(int32_t time, int32_t movesToGo, int32_t ply, int32_t slowMover);

// Run by the timer thread during a search: sets stopRequested when the time
// budget, the fixed move time or the node limit is spent. A ponder search
// never stops on time.
void check_time_limits();

}  // namespace varlok
