// The legality oracle in the rescue game: a carrier that brings the captive
// home ends the game, and a board without magicians cannot open the towers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "board/bitboard.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"
#include "game_setup.h"
#include "interface/tool_commands.h"
#include "rule_settings_guard.h"

namespace varlok {
namespace {

class ToolCommandsRescue : public ::testing::Test {
protected:
    void SetUp() override {
        guard = std::make_unique<testing::RuleSettingsGuard>();
        Position pos;
        // The game type, siege defaults and values, as the command loop sets them.
        ASSERT_TRUE(testing::setUpGame(pos, 3, "k7/8/8/8/8/8/8/7K w 0 1"));
    }
    void TearDown() override { guard.reset(); }

    std::unique_ptr<testing::RuleSettingsGuard> guard;
};

// Black's lone Zarn on a8: the ride to d5 would end on a tower.
const char* const ZarnA8 = "a8a5 a8a6 a8b6 a8c6 a8a7 a8b7 a8c7 a8b8 a8c8 a8d8 ";

TEST_F(ToolCommandsRescue, CarryingTheCaptiveOntoAWinSquareEndsTheGame) {
    // White's Archer carries the captive on a3; a4 is White's win square.
    // White's Zarn may not ride onto the tower e4.
    const std::string text = "k7/8/8/8/8/A7/8/7K w 0 1 a3 Tower { D4 E4 D5 E5 } Breached { D4 } ";
    const char* const before = "a3a2 a3b2 a3b3 a3a4 a3b4 h1e1 h1f1 h1g1 h1f2 h1g2 h1h2 h1f3 h1g3 h1h3 h1h4 ";

    const LegalityAnswer win = checkMoveLegalityMateDraw("a3a4", text);
    EXPECT_TRUE(win.legal);
    EXPECT_EQ(win.over, 1);
    EXPECT_EQ(win.san, "Aa4#");
    EXPECT_EQ(win.legalBefore, before);
    EXPECT_EQ(win.opponentBefore, ZarnA8);
    EXPECT_EQ(win.legalAfter, "");  // the won game has no legal move left
    EXPECT_EQ(win.threatsBefore, "");
    EXPECT_EQ(win.threatsAfter, "");
    EXPECT_EQ(win.drawReason, "");
    EXPECT_EQ(win.phase, 0);

    const LegalityAnswer step = checkMoveLegalityMateDraw("a3b3", text);
    EXPECT_TRUE(step.legal);
    EXPECT_EQ(step.over, 0);
    EXPECT_EQ(step.san, "Ab3");
    EXPECT_EQ(step.legalAfter, ZarnA8);
    EXPECT_EQ(step.drawReason, "");
}

TEST_F(ToolCommandsRescue, NoMagicianLeftToBreachTheTowers) {
    const LegalityAnswer a = checkMoveLegalityMateDraw("g1f2", "k7/8/8/8/8/8/8/6SK w 0 1");
    EXPECT_TRUE(a.legal);
    EXPECT_EQ(a.over, 0);
    EXPECT_EQ(a.drawReason, "no magicians left to breach the tower");
    EXPECT_EQ(a.legalBefore, "g1f2 g1h2 h1f1 h1f2 h1g2 h1h2 h1f3 h1g3 h1h3 h1h4 ");
    EXPECT_EQ(a.legalAfter, ZarnA8);
    EXPECT_EQ(a.san, "Sf2");
}

TEST_F(ToolCommandsRescue, StartposMovesUsesTheGameTypesStartPosition) {
    // Row 3's start text has a Warrior on e2 where "magician" has its Magician.
    startFen = GameTypeTable[3].setups[0].fen;
    const LegalityAnswer a = checkMoveLegalityMateDraw("e2e3", "startpos moves");
    EXPECT_TRUE(a.legal);
    EXPECT_EQ(a.san, "We3");
    EXPECT_EQ(a.over, 0);
}

// Only the words "startpos moves" name the game type's start; a text that
// holds them inside other words is read as a position text, which it is not.
TEST_F(ToolCommandsRescue, StartposMovesOnlyAsWords) {
    startFen = GameTypeTable[3].setups[0].fen;
    const std::pair<const char*, bool> cases[] = {
        {"startpos moves", true},      {"startpos  moves", true}, {"startpos moves2", false},
        {"startpos movese2e3", false}, {"startposmoves", false},  {"xstartpos moves", false},
    };
    for (const auto& [text, legal] : cases)
        EXPECT_EQ(checkMoveLegalityMateDraw("e2e3", text).legal, legal) << text;
}

}  // namespace
}  // namespace varlok
