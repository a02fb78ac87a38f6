#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/see.h"
#include "board/values.h"
#include "game_setup.h"
#include "rule_settings_guard.h"
#include "squares.h"

namespace varlok {
namespace {

using testing::sq;

int V(PieceType pt) { return PieceValue[MG][pt]; }

class See : public ::testing::Test {
protected:
    void TearDown() override { guard.reset(); }

    void setUp(Position& pos, int type, const std::string& fen) {
        ASSERT_TRUE(testing::setUpGame(pos, type, fen)) << fen;
    }

    // see of the move the rules make of two squares; the piece sets must come
    // back unchanged.
    int seeOf(Position& pos, const char* from, const char* to) {
        const Move m = makeMove(pos, sq(from), sq(to));
        Bitboard byType[PieceTypeNb], byColor[ColorNb];
        std::memcpy(byType, pos.byType, sizeof byType);
        std::memcpy(byColor, pos.byColor, sizeof byColor);
        const int v = see(pos, m);
        EXPECT_EQ(std::memcmp(byType, pos.byType, sizeof byType), 0) << from << to;
        EXPECT_EQ(std::memcmp(byColor, pos.byColor, sizeof byColor), 0) << from << to;
        return v;
    }

    std::optional<testing::RuleSettingsGuard> guard{std::in_place};
};

TEST_F(See, CapturesAndRecaptures) {
    Position pos;
    // Undefended: the captured value.
    setUp(pos, 1, "k7/8/8/4a3/4W3/8/8/K7 w 0 1");
    EXPECT_EQ(seeOf(pos, "e4", "e5"), V(Archer));
    // Defended by an Assassin over the empty d6: the Archer is lost for the Warrior.
    setUp(pos, 1, "k7/3n4/8/3w4/3A4/8/8/K7 w 0 1");
    EXPECT_EQ(seeOf(pos, "d4", "d5"), std::min(V(Warrior), V(Warrior) - V(Archer)));
    // The same with a Warrior taking an Archer: losing.
    setUp(pos, 1, "k7/3n4/8/3a4/3W4/8/8/K7 w 0 1");
    EXPECT_EQ(seeOf(pos, "d4", "d5"), V(Archer) - V(Warrior));
    EXPECT_EQ(seeIfLosing(pos, makeMove(pos, sq("d4"), sq("d5"))), V(Archer) - V(Warrior));
    // Taking something worth more cannot lose: seeIfLosing answers 1 at once.
    setUp(pos, 1, "k7/3n4/8/3w4/3A4/8/8/K7 w 0 1");
    EXPECT_EQ(seeIfLosing(pos, makeMove(pos, sq("d4"), sq("d5"))), 1);
    // A quiet move to a square nobody attacks is worth nothing.
    EXPECT_EQ(seeOf(pos, "a1", "b1"), 0);
}

TEST_F(See, SwordsAgainstMounts) {
    Position pos;
    // A Sword next to the square does not take a Zarn standing there.
    setUp(pos, 1, "k7/8/3s4/4a3/4K3/8/8/8 w 0 1");
    EXPECT_EQ(seeOf(pos, "e4", "e5"), V(Archer));
    // With the rule on it does, and the Zarn would be lost.
    rules.swordsCaptureMounts = 1;
    setUp(pos, 1, "k7/8/3s4/4a3/4K3/8/8/8 w 0 1");
    EXPECT_LT(seeOf(pos, "e4", "e5"), 0);
}

TEST_F(See, DemotionsBreachesAndWalkIns) {
    Position pos;
    // The demoted Warrior, now an Archer next to the Magician, takes it.
    setUp(pos, 1, "k7/8/8/8/8/2w5/2M5/7K w 0 1");
    EXPECT_EQ(seeOf(pos, "c2", "c3"), V(Warrior) - V(Archer) - V(Magician));
    // Nobody can take the Magician back.
    setUp(pos, 1, "k7/8/8/8/8/2a5/2M5/7K w 0 1");
    EXPECT_EQ(seeOf(pos, "c2", "c3"), V(Archer) - V(Sword));

    // "rescuegeneral": a Warrior walking into a tower is lost; a breach of a
    // tower in the own half is worth 120, in the other half nothing.
    setUp(pos, 3, "7k/8/8/8/8/3W4/8/K7 w 0 1");
    EXPECT_EQ(seeOf(pos, "d3", "d4"), -V(Warrior));
    setUp(pos, 3, "7k/8/8/8/8/3M4/8/K7 w 0 1");
    EXPECT_EQ(seeOf(pos, "d3", "d4"), 120);
    setUp(pos, 3, "7k/8/3M4/8/8/8/8/K7 w 0 1");
    EXPECT_EQ(seeOf(pos, "d6", "d5"), 0);
}

TEST_F(See, PickupBonusCountsOnce) {
    Position pos;
    // Black's Warrior carries the captive; taking it picks the captive up.
    setUp(pos, 3, "k7/8/8/8/8/2w5/8/K2W4 w 0 1 c3");
    const Move m = makeMove(pos, sq("d1"), sq("c3"));
    ASSERT_EQ(captiveAction(m), Pickup);
    EXPECT_EQ(seeOf(pos, "d1", "c3"), V(Warrior) + CaptiveValue[Warrior] + 100);
}

TEST_F(See, Exchanges) {
    Position pos;
    setUp(pos, 1, "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1");
    // A Magician and a Warrior become a Magician2 and an Archer.
    EXPECT_EQ(seeOf(pos, "e2", "e1"), V(Magician2) - V(Magician) - V(Warrior) + V(Archer));
    // A pair that exchangeType does not know is worth 0.
    EXPECT_EQ(see(pos, moveWord(sq("h3"), sq("h2"), NoCaptiveAction, EXCHANGE)), 0);
}

// A royal Zarn does not recapture on a square the opponent still attacks;
// without it the first capture stands.
TEST_F(See, RoyalLeaderStaysOutOfAttack) {
    Position pos;
    // White Archer takes a Warrior; Black's Archer takes back; White's Zarn
    // could retake but Black's second Archer still covers the square.
    setUp(pos, 1, "k7/8/4a3/3w4/2KAa3/8/8/8 w 0 1");
    EXPECT_EQ(seeOf(pos, "d4", "d5"), V(Warrior) - V(Archer));
    // Without the second Archer the Zarn retakes safely.
    setUp(pos, 1, "7k/8/4a3/3w4/2KA4/8/8/8 w 0 1");
    EXPECT_EQ(seeOf(pos, "d4", "d5"), V(Warrior));
}

// Every move of the start positions: the piece sets come back unchanged.
TEST_F(See, LeavesThePositionAsItWas) {
    for (int type = 0; type < GameTypeCount; ++type) {
        Position pos;
        setUp(pos, type, GameTypeTable[type].setups[0].fen);
        const Position before = pos;
        ScoredMove moves[MoveListCapacity];
        for (ScoredMove* it = moves, *end = generateLegal(pos, moves); it != end; ++it)
            (void)see(pos, it->move);
        pos.statistics = before.statistics;  // the count of exchange sequences is meant to change
        EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&pos), sizeof pos), 0)
            << type;
    }
}

}  // namespace
}  // namespace varlok
