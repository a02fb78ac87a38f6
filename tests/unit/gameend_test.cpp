#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/gameend.h"
#include "board/makemove.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"
#include "game_setup.h"
#include "rule_settings_guard.h"
#include "squares.h"

namespace varlok {
namespace {

using testing::sq;

class GameEnd : public ::testing::Test {
protected:
    void TearDown() override { guard.reset(); }

    void setUp(Position& pos, int type, const std::string& fen) {
        ASSERT_TRUE(testing::setUpGame(pos, type, fen)) << fen;
    }

    // The reason of isGameDraw, "" when it finds no draw.
    std::string gameDraw(const Position& pos) {
        std::string reason = "";
        const bool draw = isGameDraw(pos, &reason);
        EXPECT_EQ(draw, !reason.empty());
        return reason;
    }

    std::optional<testing::RuleSettingsGuard> guard{std::in_place};
};

TEST_F(GameEnd, MaterialRules) {
    struct Case {
        int type;
        int basePromotionsRule;
        const char* fen;
        const char* reason;
    };
    const Case cases[] = {
        // Without base promotions: the leaders and one Archer (650) cannot win; an Assassin more can.
        {1, 0, "k7/8/8/8/8/8/8/K6A w 0 1", MaterialReason},
        {1, 0, "k6n/8/8/8/8/8/8/K6A w 0 1", ""},
        // A Sword blocks the 651 rule, yet nothing beyond it is still a draw.
        {1, 0, "k7/8/8/8/8/8/8/K6S w 0 1", MaterialReason},
        {1, 0, "k6a/8/8/8/8/8/8/K6S w 0 1", ""},
        {1, 0, "k6g/8/8/8/8/8/8/K6A w 0 1", ""},
        // With base promotions: only the two lone leaders.
        {1, 1, "k7/8/8/8/8/8/8/K7 w 0 1", MaterialReason},
        {1, 1, "f7/8/8/8/8/8/8/K7 w 0 1", MaterialReason},
        {1, 1, "k7/8/8/8/8/8/8/K6W w 0 1", ""},
        {1, 1, "k6w/8/8/8/8/8/8/K7 w 0 1", ""},
        {1, 1, "k7/8/8/8/8/8/8/KF6 w 0 1", ""},
        // "rescuegeneral": nobody left to breach the towers around the captive.
        {3, 1, "k7/8/8/8/8/8/8/K6W w 0 1", NoMagiciansReason},
        {3, 1, "k7/8/8/8/8/8/8/K6G w 0 1", ""},
        {3, 1, "k7/8/8/8/8/8/W7/K7 w 0 1 a2 Tower { D4 E4 D5 E5 } Breached { D4 }", ""},
        // "rescuezarn": both tower pairs untouched and no magician.
        {4, 1, "k7/8/8/8/8/8/8/FW6 w 0 1", NoMagiciansReason},
        {4, 1, "k7/8/8/8/8/8/8/FW5m w 0 1", ""},
        {4, 1, "k7/8/8/8/8/8/8/FW6 w 0 1 - 1 - 1 TowerWhite { H5 H6 } BreachedWhite { H5 } "
               "TowerBlack { A3 A4 } DropoffSquaresWhite { A1 } DropoffSquaresBlack { H8 }", ""},
    };
    for (const Case& c : cases) {
        rules.basePromotions = c.basePromotionsRule;
        Position pos;
        setUp(pos, c.type, c.fen);
        EXPECT_EQ(gameDraw(pos), c.reason) << c.fen;
        EXPECT_EQ(isSearchDraw(pos), *c.reason != '\0') << c.fen;
        EXPECT_EQ(isDrawNoRepetition(pos), *c.reason != '\0') << c.fen;
    }
}

TEST_F(GameEnd, HundredPliesWithoutCapture) {
    Position pos;
    setUp(pos, 1, "k6w/8/8/8/8/8/8/K6W w 99 1");
    EXPECT_EQ(gameDraw(pos), "");
    setUp(pos, 1, "k6w/8/8/8/8/8/8/K6W w 100 1");
    EXPECT_EQ(gameDraw(pos), FiftyMoveReason);
    EXPECT_TRUE(isDrawNoRepetition(pos));

    // A mate on the hundredth ply is no draw.
    setUp(pos, 1, "1s2aa2/2f1a3/3w2N1/4W3/1K1aA3/5FA1/wwA2S2/3AWW2 w 99 1");
    PositionState st;
    do_move(pos, moveWord(sq("b4"), sq("c6")), st);
    ASSERT_EQ(pos.st->pliesSinceCapture, 100);
    ASSERT_NE(pos.st->checkers, 0u);
    EXPECT_EQ(gameDraw(pos), "");
    EXPECT_FALSE(isSearchDraw(pos));
}

TEST_F(GameEnd, Repetition) {
    Position pos;
    setUp(pos, 1, "k6w/8/8/8/8/8/8/K6W w 0 1");
    const Move shuffle[4] = {moveWord(sq("a1"), sq("b1")), moveWord(sq("a8"), sq("b8")),
                             moveWord(sq("b1"), sq("a1")), moveWord(sq("b8"), sq("a8"))};
    std::vector<PositionState> states(8);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(isSearchDraw(pos)) << i;
        do_move(pos, shuffle[i], states[size_t(i)]);
    }
    // Once repeated: a draw for the search, not yet for the game.
    EXPECT_TRUE(isSearchDraw(pos));
    EXPECT_FALSE(isDrawNoRepetition(pos));
    EXPECT_EQ(gameDraw(pos), "");

    // A null move within the span hides the repetition.
    const int32_t sinceNull = pos.st->pliesSinceNull;
    pos.st->pliesSinceNull = 3;
    EXPECT_FALSE(isSearchDraw(pos));
    pos.st->pliesSinceNull = sinceNull;

    for (int i = 4; i < 8; ++i)
        do_move(pos, shuffle[i % 4], states[size_t(i)]);
    EXPECT_EQ(gameDraw(pos), RepetitionReason);

    // Counters larger than the chain of records end the scan at its start.
    Position fresh;
    setUp(fresh, 1, "k6w/8/8/8/8/8/8/K6W w 50 1");
    fresh.st->pliesSinceNull = 50;
    EXPECT_FALSE(isSearchDraw(fresh));
    EXPECT_EQ(gameDraw(fresh), "");
}

// A win decides before any draw rule: a side without a legal move has lost,
// in check or not, whatever the material or the 100-ply counter say, and the
// "rescuegeneral" captive on a win square wins for that square's owner,
// whoever carried it there.
TEST_F(GameEnd, AWinDecidesBeforeADrawRule) {
    const char* const Siege = " Tower { d4 e4 d5 e5 } Breached { d4 } WinSquaresWhite { a4 } WinSquaresBlack { h5 }";
    struct Case {
        int type;
        int basePromotionsRule;
        std::string fen;
        varlok::GameEnd::Kind kind;
        Color winner;
        const char* reason;
    };
    const Case cases[] = {
        // Mated, and the material rule would call it a draw.
        {1, 0, "8/8/8/8/8/8/2i5/3K4 b 0 76", varlok::GameEnd::NoLegalMove, WHITE, ""},
        // No move and not attacked, under the material rule ...
        {1, 0, "8/i7/3K4/8/8/8/8/5A2 b 0 1", varlok::GameEnd::NoLegalMove, WHITE, ""},
        // ... and on the hundredth ply without a capture.
        {1, 1, "8/8/8/8/8/K6A/6SS/5ASk b 100 1", varlok::GameEnd::NoLegalMove, WHITE, ""},
        // The captive on White's win square on the hundredth ply.
        {3, 1, std::string("k7/8/8/8/W7/8/8/7K b 100 60 a4") + Siege, varlok::GameEnd::CaptiveRescued, WHITE, ""},
        // White has carried it onto Black's win square.
        {3, 1, std::string("k7/8/8/7W/8/8/8/K7 b 0 1 h5") + Siege, varlok::GameEnd::CaptiveRescued, BLACK, ""},
        // A draw with moves left, and a game that goes on.
        {1, 1, "8/8/8/8/8/8/1K6/7k b 0 1", varlok::GameEnd::Draw, WHITE, MaterialReason},
        {1, 1, "8/8/8/8/8/K6A/6SS/4A1Sk w 100 1", varlok::GameEnd::Draw, WHITE, FiftyMoveReason},
        {1, 1, "8/8/8/8/8/K6A/6SS/4A1Sk w 99 1", varlok::GameEnd::None, WHITE, ""},
    };
    for (const Case& c : cases) {
        rules.basePromotions = c.basePromotionsRule;
        Position pos;
        setUp(pos, c.type, c.fen);
        const varlok::GameEnd end = judgeGameEnd(pos);
        EXPECT_EQ(end.kind, c.kind) << c.fen;
        if (end.won()) {
            EXPECT_EQ(end.winner, c.winner) << c.fen;
        }
        EXPECT_STREQ(end.reason ? end.reason : "", c.reason) << c.fen;
        // The draw tests of the game and the search agree.
        EXPECT_EQ(gameDraw(pos), c.reason) << c.fen;
        EXPECT_EQ(isSearchDraw(pos), *c.reason != '\0') << c.fen;
        EXPECT_EQ(isDrawNoRepetition(pos), *c.reason != '\0') << c.fen;
    }
}

TEST_F(GameEnd, LeaderAndOtherCounts) {
    Position pos;
    setUp(pos, 1, "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1");
    int others = -1;
    EXPECT_EQ(countLeadersAndOthers(pos, WHITE, others), 2);
    EXPECT_EQ(others, 12);
    EXPECT_EQ(countLeadersAndOthers(pos, BLACK, others), 2);
    EXPECT_EQ(others, 12);
}

}  // namespace
}  // namespace varlok
