#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "eval/evaluate.h"
#include "platform/output.h"
#include "search/signals.h"
#include "search/thread.h"
#include "search/timeman.h"

using namespace varlok;

namespace {

class TimeBudgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        options = TimeOptions{};
        rootColor = WHITE;
    }
    void TearDown() override { rootColor = WHITE; }

    void init(const SearchLimits& limits, int32_t gamePly) { timeBudget.init(limits, gamePly, options); }

    // The default clock reserve: 200 ms, 70 ms per move up to 40 moves, 20 ms
    // minimum thinking time, normal speed, pondering on.
    TimeOptions options;

    static SearchLimits clock(int32_t whiteMs, int32_t movesToGo) {
        SearchLimits limits;
        limits.time[WHITE] = whiteMs;
        limits.movesToGo = movesToGo;
        return limits;
    }
};

TEST(TimeWeightByPly, FollowsItsFixedPointsAndNeverIncreases) {
    const struct {
        int32_t ply, weight;
    } points[] = {{0, 7780},  {19, 7780}, {20, 7778}, {40, 7627}, {60, 6841}, {90, 4536},
                  {100, 3765}, {200, 591}, {320, 72},  {420, 8},   {505, 1},   {511, 1}};
    for (const auto& p : points)
        EXPECT_EQ(TimeWeightByPly[p.ply], p.weight) << "ply " << p.ply;
    for (int32_t ply = 1; ply < TimeWeightPlies; ++ply)
        EXPECT_LE(TimeWeightByPly[ply], TimeWeightByPly[ply - 1]) << "ply " << ply;
    EXPECT_GT(TimeWeightByPly[504], 1);
}

// Early plies all weigh 7780, so the shares below are worked out by hand.
TEST(TimeShare, SplitsTheTimeByTheWeightsOfTheMovesToGo) {
    // One move to go: both shares are the whole time.
    EXPECT_EQ(optimum_time_share(9730, 1, 0, 100), 9730);
    EXPECT_EQ(maximum_time_share(9730, 1, 0, 100), 9730);
    // Two equal moves: the aim is half; the limit is min(3/4, (1 + 0.33) / 2)
    // = 0.665 of the time: 9660 x 0.665 = 6423.9.
    EXPECT_EQ(optimum_time_share(9660, 2, 0, 100), 4830);
    EXPECT_EQ(maximum_time_share(9660, 2, 0, 100), 6423);
    // "Slow Mover" 200 doubles this move's weight: 2/3 of 9660, and
    // min(46680 / 54460, (15560 + 0.33 x 7780) / 23340) = 0.7767 of it.
    EXPECT_EQ(optimum_time_share(9660, 2, 0, 200), 6440);
    EXPECT_EQ(maximum_time_share(9660, 2, 0, 200), 7502);
    // Past ply 505 every weight is 1; with "Slow Mover" below 100 this move
    // weighs 0 and the only move to go still gets the time.
    EXPECT_EQ(optimum_time_share(5000, 1, 510, 50), 5000);
    EXPECT_EQ(maximum_time_share(5000, 1, 510, 50), 5000);
    EXPECT_EQ(optimum_time_share(5000, 3, 510, 50), 0);
}

TEST_F(TimeBudgetTest, OneMoveToGoGetsTheClockLessTheReserve) {
    // available = 10000 - 200 - 70 = 9730; both budgets 9730 + 20. The
    // "Ponder" raise (12187) is lowered back to the maximum.
    for (const char* ponder : {"true", "false"}) {
        options.ponder = std::string(ponder) == "true";
        timeBudget.unstableExtra = 123;
        init(clock(10000, 1), 0);
        EXPECT_EQ(timeBudget.optimum, 9750) << ponder;
        EXPECT_EQ(timeBudget.maximum, 9750) << ponder;
        EXPECT_EQ(timeBudget.unstableExtra, 0);
    }
}

TEST_F(TimeBudgetTest, TwoMovesToGoTakeTheSmallestShareOfEachHorizon) {
    // h = 1 gives 9750 for both; h = 2: available = 10000 - 200 - 140 = 9660,
    // aim 4830 + 20, limit 6423 + 20.
    options.ponder = false;
    init(clock(10000, 2), 0);
    EXPECT_EQ(timeBudget.optimum, 4850);
    EXPECT_EQ(timeBudget.maximum, 6443);
    // Pondering adds a quarter to the aim: 4850 + 1212.
    options.ponder = true;
    init(clock(10000, 2), 0);
    EXPECT_EQ(timeBudget.optimum, 6062);
    EXPECT_EQ(timeBudget.maximum, 6443);
    // "Slow Mover" 200: aim 6440 + 20, limit 7502 + 20; the pondering aim
    // 8075 is lowered to the limit.
    options.slowMover = 200;
    init(clock(10000, 2), 0);
    EXPECT_EQ(timeBudget.optimum, 7522);
    EXPECT_EQ(timeBudget.maximum, 7522);
    options.ponder = false;
    init(clock(10000, 2), 0);
    EXPECT_EQ(timeBudget.optimum, 6460);
}

TEST_F(TimeBudgetTest, UsesTheClockOfTheSideToMove) {
    rootColor = BLACK;
    SearchLimits limits = clock(10000, 1);
    limits.time[BLACK] = 5000;
    limits.increment[WHITE] = 1000;
    init(limits, 0);
    EXPECT_EQ(timeBudget.maximum, 5000 - 270 + 20);
}

TEST_F(TimeBudgetTest, LooksAheadAtMostFiftyMoves) {
    SearchLimits limits = clock(600000, 0);
    limits.increment[WHITE] = 2000;
    init(limits, 30);
    const int32_t optimum = timeBudget.optimum;
    const int32_t maximum = timeBudget.maximum;
    for (const int32_t movesToGo : {50, 80}) {
        limits.movesToGo = movesToGo;
        init(limits, 30);
        EXPECT_EQ(timeBudget.optimum, optimum) << movesToGo;
        EXPECT_EQ(timeBudget.maximum, maximum) << movesToGo;
    }
    limits.movesToGo = 49;
    init(limits, 30);
    EXPECT_NE(timeBudget.maximum, maximum);
}

TEST_F(TimeBudgetTest, ASpentClockLeavesTheMinimumThinkingTime) {
    // 100 ms cannot pay the 270 ms reserve: nothing is available, the budget
    // is "Minimum Thinking Time", unless the clock itself is smaller.
    init(clock(100, 1), 0);
    EXPECT_EQ(timeBudget.optimum, 20);
    EXPECT_EQ(timeBudget.maximum, 20);
    init(clock(10, 1), 0);
    EXPECT_EQ(timeBudget.optimum, 10);
    EXPECT_EQ(timeBudget.maximum, 10);
    // A "go" without limits: time 0.
    init(SearchLimits{}, 0);
    EXPECT_EQ(timeBudget.optimum, 0);
    EXPECT_EQ(timeBudget.maximum, 0);
}

TEST_F(TimeBudgetTest, AHugeIncrementDoesNotOverflow) {
    SearchLimits limits = clock(1000, 0);
    limits.increment[WHITE] = 2000000000;
    init(limits, 0);
    // h = 1 already bounds both by 1000 - 270 + 20.
    EXPECT_EQ(timeBudget.maximum, 750);
    EXPECT_LE(timeBudget.optimum, 750);
    EXPECT_GT(timeBudget.optimum, 0);
}

// check_time_limits on hand-set figures; a search "started" elapsedMs ago.
class TimeCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        searchSignals.clear();
        searchLimits = SearchLimits{};
        timeBudget.optimum = 0;
        timeBudget.maximum = 0;
        timeBudget.unstableExtra = 0;
        rootPosition.nodeCount = 0;
    }
    void TearDown() override {
        searchSignals.clear();
        searchLimits = SearchLimits{};
    }

    static bool stopsAfter(int64_t elapsedMs) {
        searchSignals.stopRequested = false;
        searchStartMs = nowMs() - elapsedMs;
        check_time_limits();
        return searchSignals.stopRequested;
    }
};

TEST_F(TimeCheckTest, StopsATimedSearchPastItsMaximum) {
    timeBudget.optimum = 3000;
    timeBudget.maximum = 5000;
    EXPECT_FALSE(stopsAfter(1000));
    EXPECT_TRUE(stopsAfter(5000));  // within 10 ms of the maximum counts as spent
    // Still at the first root move past the aim: no time for the others.
    searchSignals.onFirstRootMove = true;
    EXPECT_TRUE(stopsAfter(4000));
    // ... unless the root failed low or the best move is unstable.
    searchSignals.rootFailedLow = true;
    EXPECT_FALSE(stopsAfter(4000));
    searchSignals.rootFailedLow = false;
    timeBudget.unstableExtra = 2000;
    EXPECT_FALSE(stopsAfter(4000));
}

TEST_F(TimeCheckTest, OtherLimitsSwitchTheBudgetOff) {
    // A budget of 0 would stop any timed search at once.
    searchLimits.depth = 5;
    EXPECT_FALSE(stopsAfter(1000));
    searchLimits = SearchLimits{};
    searchLimits.infinite = 1;
    EXPECT_FALSE(stopsAfter(1000));
    searchLimits = SearchLimits{};
    searchLimits.moveTime = 2000;
    EXPECT_FALSE(stopsAfter(1000));
    EXPECT_TRUE(stopsAfter(2000));
}

TEST_F(TimeCheckTest, APonderSearchNeverStopsOnTime) {
    searchLimits.ponder = 1;
    searchLimits.moveTime = 100;
    EXPECT_FALSE(stopsAfter(1000));
    // "ponderhit": the normal rules apply from the next check.
    endPonder();
    EXPECT_TRUE(stopsAfter(1000));
}

TEST_F(TimeCheckTest, ANodeLimitStopsWhenReached) {
    searchLimits.nodes = 1000;
    rootPosition.nodeCount = 999;
    EXPECT_FALSE(stopsAfter(100000));
    rootPosition.nodeCount = 1000;
    EXPECT_TRUE(stopsAfter(0));
}

TEST_F(TimeCheckTest, ANodeLimitPastThirtyTwoBitsStopsWhenReached) {
    searchLimits.nodes = 5'000'000'000;
    rootPosition.nodeCount = 4'999'999'999;
    EXPECT_FALSE(stopsAfter(100000));
    rootPosition.nodeCount = 5'000'000'000;
    EXPECT_TRUE(stopsAfter(0));
}

// A mate limit without a depth limit bounds the iterations at 4 plies a
// move; a depth limit is its own bound.
TEST(IterationLimitTest, ComesFromTheDepthOrTheMateLimit) {
    const struct {
        int32_t depth, mate, limit;
    } cases[] = {
        {0, 0, 0}, {7, 0, 7}, {0, 1, 4}, {0, 3, 12}, {20, 3, 20}, {5, 3, 5}, {0, -2, 1},
        {0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : cases) {
        SearchLimits limits;
        limits.depth = c.depth;
        limits.mate = c.mate;
        EXPECT_EQ(iterationLimit(limits), c.limit) << "depth " << c.depth << " mate " << c.mate;
    }
}

}  // namespace
