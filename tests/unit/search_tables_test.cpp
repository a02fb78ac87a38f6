/*
 * Unit tests for the search helpers. They compare the reduction and futility tables with expected
 * numbers and check a fresh RootLine. They check how SkillLevel reorders the global rootLines, and
 * that Log appends to its file. SkillLevelTest saves and restores rootLines and lineCount around
 * each test, because SkillLevel rewrites them when it goes out of scope.
 */
#include "search/tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "board/values.h"

namespace varlok {
namespace {

// Worked example, non-PV, h 8, m 8: L = 2.079 x 2.079 = 4.32, and 2 x (4.32 / 2.25 + 0.33) = 4.50,
// giving 4; PV: 2 x 4.32 / 3 = 2.88, giving 2.
TEST(SearchTablesTest, ReductionsMatchTheFormula) {
    // ln(h) x ln(m): non-PV floor(2 (L / 2.25 + 0.33)) from 1, PV floor(2 L / 3) from 1.
    const int ms[] = {1, 2, 3, 4, 5, 6, 8, 10, 16, 20, 32, 63};
    struct Row {
        int kind, h;
        int values[12];
    };
    // kind 0 is the non-PV row and kind 1 the PV row; each row lists the expected entries for the
    // m values in ms, in order.
    const Row rows[] = {
        {0, 8, {0, 0, 2, 3, 3, 3, 4, 4, 5, 6, 7, 8}},
        {0, 63, {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15}},
        {1, 8, {0, 0, 0, 0, 2, 2, 2, 3, 3, 4, 4, 5}},
        {1, 63, {0, 0, 3, 3, 4, 4, 5, 6, 7, 8, 9, 11}},
        // h = 2, L = 0.693 ln m: non-PV needs L >= 1.5075, so m >= 9; m = 10:
        // 2 x (1.596 / 2.25 + 0.33) = 2.08 -> 2; m = 63: 2 x (2.872 / 2.25 + 0.33) = 3.21 -> 3.
        {0, 2, {0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 3}},
    };
    for (const Row& r : rows)
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(reductionTable[r.kind][r.h][ms[i]], r.values[i]) << "kind " << r.kind << " h " << r.h << " m " << ms[i];
    // Row and column 0, and h = 1, must be 0 in both kinds.
    for (int kind = 0; kind < 2; ++kind)
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(reductionTable[kind][0][i], 0);
            EXPECT_EQ(reductionTable[kind][i][0], 0);
            EXPECT_EQ(reductionTable[kind][1][i], 0) << "ln 1 = 0";
        }
}

TEST(SearchTablesTest, FutilityMarginsAndMoveLimits) {
    // Each entry is the depth's base minus 8 per move number, for example 45 - 8 x 63 = -459 at
    // depth 1 with move 63.
    const int bases[15] = {45, 269, 381, 493, 493, 605, 605, 717, 717, 717, 717, 829, 829, 829, 829};
    for (int d = 1; d <= 15; ++d)
        for (int m : {0, 1, 30, 63})
            EXPECT_EQ(futilityMarginTable[d][m], bases[d - 1] - 8 * m) << d << "," << m;
    EXPECT_EQ(futilityMarginTable[1][63], -459);

    const int limits[32] = {3,  3,  4,  5,  7,  9,  12,  15,  19,  23,  28,  33,  39,  45,  52,  59,
                            67, 75, 84, 93, 103, 113, 124, 135, 147, 159, 172, 185, 199, 213, 228, 243};
    for (int d = 0; d < 32; ++d)
        EXPECT_EQ(futilityMoveLimit[d], limits[d]) << d;

    struct Case {
        Depth d;
        int32_t moveNumber;
        Value margin;
    };
    // Depth 13 reads the table (829), while depth 14 and above give 60002 for any move. Move 100
    // is treated like 63 (381 - 504). Depths 0 and -6 behave like depth 1.
    const Case cases[] = {{13, 0, 829},  {14, 0, 60002}, {40, 63, 60002}, {3, 100, 381 - 8 * 63},
                          {0, 5, 45 - 40}, {-6, 0, 45},   {7, 2, 605 - 16}};
    for (const Case& c : cases)
        EXPECT_EQ(futility_margin_at(c.d, c.moveNumber), c.margin) << c.d << "," << c.moveNumber;
}

TEST(RootLineTest, FreshLineHoldsTheMoveAndAnEnd) {
    const RootLine rl(1234);
    // A fresh line starts at score -30001 and holds its move followed by a NoMove terminator.
    EXPECT_EQ(rl.score, -30001);
    EXPECT_EQ(rl.previousScore, -30001);
    EXPECT_EQ(rl.line, (std::vector<Move>{1234, NoMove}));
}

class SkillLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = rootLines;
        savedCount = lineCount;
        rootLines.clear();
        for (Move m : {101u, 102u, 103u, 104u}) {
            rootLines.emplace_back(m);
            rootLines.back().score = 500 - int(m);
            rootLines.back().previousScore = int(m);
        }
        rootLines[2].line = {103, 7, 8, NoMove};
    }
    void TearDown() override {
        rootLines = saved;
        lineCount = savedCount;
    }
    [[nodiscard]] std::vector<Move> firstMoves() const {
        std::vector<Move> v;
        for (const RootLine& rl : rootLines)
            v.push_back(rl.line[0]);
        return v;
    }
    std::vector<RootLine> saved;
    uint32_t savedCount = 0;
};

TEST_F(SkillLevelTest, FullStrengthLeavesTheLines) {
    {
        // At level 20 setting best changes nothing when the object is destroyed.
        SkillLevel skill(20);
        skill.best = 103;
    }
    EXPECT_EQ(firstMoves(), (std::vector<Move>{101, 102, 103, 104}));
}

TEST_F(SkillLevelTest, PickedMoveSwapsWholeLinesWithTheFirst) {
    {
        // At level 5 the destructor swaps the whole RootLine holding best with the first one, so
        // its score, previousScore and line move together.
        SkillLevel skill(5);
        skill.best = 103;
    }
    EXPECT_EQ(firstMoves(), (std::vector<Move>{103, 102, 101, 104}));
    EXPECT_EQ(rootLines[0].line, (std::vector<Move>{103, 7, 8, NoMove}));
    EXPECT_EQ(rootLines[0].score, 500 - 103);
    EXPECT_EQ(rootLines[0].previousScore, 103);
    EXPECT_EQ(rootLines[2].line, (std::vector<Move>{101, NoMove}));
}

TEST_F(SkillLevelTest, WeakenedPickStaysWithinTheSearchedLines) {
    // Equal scores: no variance and no distance, so the first line wins.
    for (RootLine& rl : rootLines)
        rl.score = 40;
    // Only the first three lines may be picked.
    lineCount = 3;
    {
        SkillLevel skill(0);
        EXPECT_EQ(skill.pick_weakened_move(), 101u);
    }
    EXPECT_EQ(firstMoves()[0], 101u);

    // A line more than two Swords below the one before it ends the choice.
    rootLines[1].score = 40 - 2 * SwordValueMg - 1;
    rootLines[2].score = rootLines[1].score;
    // Repeated across many SkillLevel objects; every one must still stop at the first line.
    for (int i = 0; i < 20; ++i) {
        SkillLevel skill(0);
        EXPECT_EQ(skill.pick_weakened_move(), 101u);
    }

    // Close scores: some line among the first lineCount, handed to the front.
    rootLines[1].score = 35;
    rootLines[2].score = 30;
    Move picked;
    {
        SkillLevel skill(3);
        picked = skill.pick_weakened_move();
        EXPECT_TRUE(picked == 101 || picked == 102 || picked == 103) << picked;
    }
    // The picked move is moved to the front when the SkillLevel is destroyed.
    EXPECT_EQ(firstMoves()[0], picked);
}

TEST(LogTest, AppendsToTheFile) {
    const std::string name = ::testing::TempDir() + "varlok_search_log_test.txt";
    // The file is removed first, so the second Log object has to append after the first one
    // instead of overwriting it.
    std::remove(name.c_str());
    { Log(name) << "first\n"; }
    {
        Log log(name);
        log << "second\n";
    }
    std::ifstream in(name);
    std::string a, b;
    std::getline(in, a);
    std::getline(in, b);
    EXPECT_EQ(a, "first");
    EXPECT_EQ(b, "second");
    std::remove(name.c_str());
}

}  // namespace
}  // namespace varlok
