#include "board/perft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/display.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "rule_settings_guard.h"
#include "slow_movegen.h"

namespace varlok {
namespace {

using namespace testref;

std::string wordsText(const std::vector<Move>& moves) {
    std::ostringstream out;
    for (Move m : moves)
        out << squareText(fromSquare(m)) << squareText(toSquare(m)) << "/" << (m >> 12) << " ";
    return out.str();
}

std::vector<Move> engineLegal(const Position& pos) {
    ScoredMove list[MoveListCapacity];
    ScoredMove* end = generateLegal(pos, list);
    std::vector<Move> moves;
    for (ScoredMove* sm = list; sm != end; ++sm)
        moves.push_back(sm->move);
    std::sort(moves.begin(), moves.end());
    return moves;
}

// Compares the engine's legal moves with the reference at every node of the
// tree; returns the number of leaves and stops at the first difference.
uint64_t compareTree(Position& pos, int plies, std::string& failure) {
    const std::vector<Move> fast = engineLegal(pos);
    const std::vector<Move> slow = slowLegalMoves(pos);
    if (fast != slow) {
        std::vector<Move> onlyFast, onlySlow;
        std::set_difference(fast.begin(), fast.end(), slow.begin(), slow.end(), std::back_inserter(onlyFast));
        std::set_difference(slow.begin(), slow.end(), fast.begin(), fast.end(), std::back_inserter(onlySlow));
        failure = toFen(pos) + "\n engine only: " + wordsText(onlyFast) + "\n reference only: " + wordsText(onlySlow);
        return 0;
    }
    if (plies <= 1)
        return fast.size();
    uint64_t leaves = 0;
    for (Move m : fast) {
        PositionState st;
        do_move(pos, m, st);
        leaves += compareTree(pos, plies - 1, failure);
        undo_move(pos, m);
        if (!failure.empty())
            return 0;
    }
    return leaves;
}

class PerftTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { guard = std::make_unique<testing::RuleSettingsGuard>(); }
    void TearDown() override { guard.reset(); }
    std::unique_ptr<testing::RuleSettingsGuard> guard;
    Position pos;
};

// Every node to four plies: the same legal moves as the reference, and
// perft counts the same leaves by depth.
TEST_P(PerftTest, StartPositionMatchesReferenceToFourPlies) {
    ASSERT_TRUE(setUpGame(pos, GetParam()));
    std::string failure;
    const uint64_t reference = compareTree(pos, 4, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_EQ(perft(pos, Depth(8)), reference);
    for (int plies = 1; plies <= 3; ++plies)
        EXPECT_EQ(perft(pos, Depth(2 * plies)), slowPerft(pos, plies)) << "plies " << plies;
}

INSTANTIATE_TEST_SUITE_P(GameTypes, PerftTest, ::testing::Values(0, 1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(GameTypeTable[info.param].name);
                         });

// Leaf counts of every start position by plies, recorded as numbers: a rule
// changed in both the engine and the reference still shows here.
struct KnownCounts {
    int type;
    int setup;  // index of the start position in the game type's entry
    uint64_t leaves[4];
};

const KnownCounts StartCounts[] = {
    {0, 0, {32, 1022, 45840, 2039925}},
    {1, 0, {25, 626, 22010, 769707}},
    {2, 0, {31, 960, 41521, 1783081}},
    {3, 0, {30, 900, 35386, 1389831}},
    {3, 1, {32, 1024, 39412, 1515354}},
    {4, 0, {40, 1599, 72255, 3252582}},
};

class PerftKnownCounts : public ::testing::TestWithParam<KnownCounts> {
protected:
    testing::RuleSettingsGuard guard;
    Position pos;
};

TEST_P(PerftKnownCounts, StartPositionToFourPlies) {
    const KnownCounts& c = GetParam();
    ASSERT_TRUE(setUpGame(pos, c.type, GameTypeTable[c.type].setups[c.setup].fen));
    for (int plies = 1; plies <= 4; ++plies)
        EXPECT_EQ(perft(pos, Depth(2 * plies)), c.leaves[plies - 1]) << "plies " << plies;
}

INSTANTIATE_TEST_SUITE_P(StartPositions, PerftKnownCounts, ::testing::ValuesIn(StartCounts),
                         [](const ::testing::TestParamInfo<KnownCounts>& info) {
                             return std::string(GameTypeTable[info.param.type].name) + "_" +
                                    std::to_string(info.param.setup + 1);
                         });

// Depths below one ply count the empty path; odd depths round down to
// whole plies, so no depth recurses without end.
TEST(PerftDeep, ShallowAndOddDepths) {
    testing::RuleSettingsGuard guard;
    Position pos;
    ASSERT_TRUE(setUpGame(pos, 1));
    const uint64_t one = perft(pos, 2);
    const uint64_t two = perft(pos, 4);
    EXPECT_EQ(perft(pos, 0), 1u);
    EXPECT_EQ(perft(pos, 1), 1u);
    EXPECT_EQ(perft(pos, -6), 1u);
    EXPECT_EQ(perft(pos, 3), one);
    EXPECT_EQ(perft(pos, 5), two);
    ScoredMove list[MoveListCapacity];
    EXPECT_EQ(one, uint64_t(generateLegal(pos, list) - list));
}

}  // namespace
}  // namespace varlok
