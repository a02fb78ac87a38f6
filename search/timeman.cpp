#include "search/timeman.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "eval/evaluate.h"
#include "platform/output.h"
#include "search/signals.h"
#include "search/thread.h"

namespace varlok {

// 7780 up to ply 19, then falling ever faster through the middle game to 1
// from ply 505 on.
const int32_t TimeWeightByPly[TimeWeightPlies] = {
    7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780,  // 0
    7780, 7780, 7780, 7780, 7778, 7771, 7763, 7756, 7748, 7740, 7733, 7725, 7718, 7710, 7703, 7695,  // 16
    7688, 7680, 7672, 7665, 7657, 7650, 7642, 7635, 7627, 7586, 7545, 7504, 7463, 7423, 7383, 7343,  // 32
    7303, 7263, 7224, 7185, 7146, 7107, 7068, 7030, 6992, 6954, 6916, 6879, 6841, 6748, 6657, 6566,  // 48
    6477, 6389, 6302, 6216, 6132, 6048, 5966, 5885, 5805, 5726, 5648, 5571, 5495, 5421, 5347, 5274,  // 64
    5202, 5132, 5062, 4993, 4925, 4858, 4792, 4727, 4662, 4599, 4536, 4453, 4371, 4290, 4211, 4133,  // 80
    4057, 3982, 3908, 3836, 3765, 3696, 3629, 3562, 3497, 3433, 3370, 3308, 3247, 3188, 3129, 3072,  // 96
    3015, 2960, 2906, 2852, 2800, 2749, 2698, 2649, 2600, 2553, 2506, 2460, 2415, 2370, 2327, 2284,  // 112
    2242, 2201, 2161, 2121, 2082, 2044, 2007, 1970, 1934, 1898, 1863, 1829, 1796, 1763, 1730, 1699,  // 128
    1667, 1637, 1607, 1577, 1548, 1520, 1492, 1465, 1438, 1412, 1386, 1360, 1335, 1311, 1287, 1263,  // 144
    1240, 1217, 1195, 1173, 1152, 1130, 1110, 1089, 1069, 1050, 1031, 1012, 993, 975, 957, 939,  // 160
    922, 905, 889, 872, 856, 841, 825, 810, 795, 781, 766, 752, 739, 725, 712, 699,  // 176
    686, 673, 661, 649, 637, 625, 614, 603, 591, 581, 571, 561, 551, 542, 532, 523,  // 192
    514, 505, 496, 488, 479, 471, 463, 455, 447, 439, 431, 424, 417, 409, 402, 395,  // 208
    388, 382, 375, 369, 362, 356, 350, 344, 338, 332, 326, 320, 315, 309, 304, 299,  // 224
    293, 288, 283, 278, 274, 269, 264, 260, 255, 251, 246, 242, 238, 234, 230, 226,  // 240
    222, 218, 214, 210, 207, 203, 200, 196, 193, 189, 186, 183, 180, 177, 174, 171,  // 256
    168, 165, 162, 159, 156, 154, 151, 148, 146, 143, 141, 138, 136, 134, 131, 129,  // 272
    127, 125, 122, 120, 118, 116, 114, 112, 110, 108, 106, 105, 103, 101, 99, 98,  // 288
    96, 94, 93, 91, 89, 88, 86, 85, 83, 82, 80, 79, 78, 76, 75, 74,  // 304
    72, 71, 69, 68, 66, 65, 64, 62, 61, 60, 58, 57, 56, 55, 53, 52,  // 320
    51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 39, 38, 37,  // 336
    36, 35, 35, 34, 33, 32, 32, 31, 30, 30, 29, 28, 28, 27, 27, 26,  // 352
    26, 25, 24, 24, 23, 23, 22, 22, 22, 21, 21, 20, 20, 19, 19, 19,  // 368
    18, 18, 17, 17, 17, 16, 16, 16, 15, 15, 15, 14, 14, 14, 13, 13,  // 384
    13, 13, 12, 12, 12, 12, 11, 11, 11, 11, 10, 10, 10, 10, 10, 9,  // 400
    9, 9, 9, 9, 8, 8, 8, 8, 8, 8, 7, 7, 7, 7, 7, 7,  // 416
    6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 5, 5, 5, 5, 5, 5,  // 432
    5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3,  // 448
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2,  // 464
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 480
    2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1,  // 496
};

namespace {

// At most this many moves are looked ahead, whatever "movestogo" says.
constexpr int32_t MaxMovesToGo = 50;

[[nodiscard]] int32_t weightAt(int32_t ply) { return TimeWeightByPly[std::clamp(ply, 0, TimeWeightPlies - 1)]; }

// The two shares differ only in how strongly this move is preferred
// (stepRatio) and how much of the later moves' time it may steal.
int32_t time_share(int32_t time, int32_t movesToGo, int32_t ply, int32_t slowMover, float stepRatio,
                   float stealRatio) {
    const int32_t thisMove = weightAt(ply) * slowMover / 100;
    int32_t otherMoves = 0;
    for (int32_t i = 1; i < movesToGo; ++i)
        otherMoves += weightAt(ply + 2 * i);
    // Late in a long game every weight can be 0 (weight 1 with a slow mover
    // below 100): the ratios would be 0/0, and the one move there is gets it all.
    if (thisMove + otherMoves == 0)
        return time;
    const float ratio1 = stepRatio * float(thisMove) / (stepRatio * float(thisMove) + float(otherMoves));
    const float ratio2 = (float(thisMove) + stealRatio * float(otherMoves)) / float(thisMove + otherMoves);
    // In double: a clock near 2^31 ms does not fit a float exactly and would
    // round up past the largest 32-bit value.
    const double share = std::floor(double(time) * double(std::min(ratio1, ratio2)));
    return int32_t(std::clamp(share, 0.0, double(time)));
}

}  // namespace

int32_t optimum_time_share(int32_t time, int32_t movesToGo, int32_t ply, int32_t slowMover) {
    return time_share(time, movesToGo, ply, slowMover, 1.0f, 0.0f);
}

int32_t maximum_time_share(int32_t time, int32_t movesToGo, int32_t ply, int32_t slowMover) {
    return time_share(time, movesToGo, ply, slowMover, 3.0f, 0.33f);
}

void TimeBudget::init(const SearchLimits& limits, int32_t gamePly, const TimeOptions& options) {
    const Color us = rootColor;
    const int32_t horizon = options.emergencyMoveHorizon;
    const int32_t baseTime = options.emergencyBaseTime;
    const int32_t emergencyMoveTime = options.emergencyMoveTime;
    const int32_t minThinking = options.minimumThinkingTime;
    const int32_t slowMover = options.slowMover;

    unstableExtra = 0;
    // A negative clock or moves-to-go from a front end counts as none.
    const int32_t clock = std::max(limits.time[us], 0);
    const int32_t increment = std::max(limits.increment[us], 0);
    int32_t aim = clock;
    int32_t limit = clock;
    const int32_t maxMovesToGo = limits.movesToGo > 0 ? std::min(limits.movesToGo, MaxMovesToGo) : MaxMovesToGo;

    for (int32_t h = 1; h <= maxMovesToGo; ++h) {
        // Keep a reserve for the emergencies of the moves up to the horizon.
        // In 64 bits: a large increment times h would not fit in 32.
        const int64_t available64 = int64_t(clock) + int64_t(increment) * (h - 1)
                                    - baseTime - int64_t(emergencyMoveTime) * std::min(h, horizon);
        const int32_t available =
            int32_t(std::clamp<int64_t>(available64, 0, std::numeric_limits<int32_t>::max()));
        aim = int32_t(std::min<int64_t>(aim, int64_t(optimum_time_share(available, h, gamePly, slowMover)) + minThinking));
        limit = int32_t(std::min<int64_t>(limit, int64_t(maximum_time_share(available, h, gamePly, slowMover)) + minThinking));
    }

    // A pondering engine thinks on the opponent's time too and can afford more.
    if (options.ponder)
        aim = int32_t(std::min<int64_t>(int64_t(aim) + aim / 4, std::numeric_limits<int32_t>::max()));

    optimum = std::min(aim, limit);
    maximum = limit;
}

void check_time_limits() {
    if (isPondering())
        return;

    const SearchLimits& limits = searchLimits;
    uint64_t nodes = 0;
    if (limits.nodes) {
        // Count the nodes of every thread, including those still searching at
        // split points; same lock order as splitting.
        threadPool.lock.enter();
        nodes = nodeCountOf(rootPosition);
        for (const auto& thread : threadPool.threads) {
            const uint32_t count = thread->splitPointCount.load(std::memory_order_relaxed);
            for (uint32_t i = 0; i < count; ++i) {
                SplitPoint& sp = thread->splitPoints[i];
                sp.lock.enter();
                nodes += sp.nodes;
                uint64_t workers = sp.workerMask.load(std::memory_order_relaxed);
                while (workers) {
                    const int index = std::countr_zero(workers);
                    workers &= workers - 1;
                    // A master is in the mask before it joins its own split point.
                    if (const Position* worker = sp.workerPositions[index])
                        nodes += nodeCountOf(*worker);
                }
                sp.lock.leave();
            }
        }
        threadPool.lock.leave();
    }

    const int64_t elapsed = nowMs() - searchStartMs.load(std::memory_order_relaxed);
    const int64_t aim = int64_t(timeBudget.optimum) + timeBudget.unstableExtra;
    const bool stillAtFirstMove = searchSignals.onFirstRootMove.load(std::memory_order_relaxed)
                                  && !searchSignals.rootFailedLow.load(std::memory_order_relaxed)
                                  && elapsed > aim;
    const bool noMoreTime = elapsed > int64_t(timeBudget.maximum) - 10 || stillAtFirstMove;

    if ((usesTimeManagement(limits) && noMoreTime) || (limits.moveTime && elapsed >= limits.moveTime)
        || (limits.nodes && int64_t(nodes) >= limits.nodes))
        searchSignals.stopRequested.store(true, std::memory_order_relaxed);
}

}  // namespace varlok
