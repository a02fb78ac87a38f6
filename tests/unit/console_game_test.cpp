// The limits the console "g" hands to the search, the table it makes
// current in computer-against-computer play, and the end of a search.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"
#include "game_setup.h"
#include "interface/console_game.h"
#include "interface/game_record.h"
#include "interface/position_command.h"
#include "interface/settings.h"
#include "rule_settings_guard.h"

namespace varlok {
namespace {

int selectedCalls = 0;
Color selectedSide = WHITE;
void recordSelection(Color side) {
    ++selectedCalls;
    selectedSide = side;
}

class ConsoleGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        guard_ = std::make_unique<testing::RuleSettingsGuard>();
        savedRecord_ = gameRecord;
        saved_ = std::cout.rdbuf(out_.rdbuf());
        msgLevel = 0;
        resetConsoleSettings();
        selectedCalls = 0;
        startFen = GameTypeTable[1].setups[0].fen;
        ASSERT_TRUE(testing::setUpGame(pos_, 1, startFen));
        ASSERT_TRUE(newGameRecord(startFen));
        redoCount = 0;
    }
    void TearDown() override {
        std::cout.rdbuf(saved_);
        msgLevel = 0;
        resetConsoleSettings();
        gameRecord = savedRecord_;
        searchBusy = false;
        uciGoActive = false;
        guard_.reset();
    }

    // Runs setConsoleGoLimits for the side with the words; the limits and
    // whatever was written.
    bool limitsFor(Color us, const std::string& text, SearchLimits& limits) {
        std::istringstream words(text);
        out_.str("");
        return setConsoleGoLimits(us, words, limits);
    }

    Position pos_;
    std::ostringstream out_;
    std::streambuf* saved_ = nullptr;
    std::string savedRecord_;
    std::unique_ptr<testing::RuleSettingsGuard> guard_;
};

TEST_F(ConsoleGameTest, MoveTimeAndDepth) {
    struct Case {
        Color us;
        double white, black;  // move times, s
        int32_t whiteDepth, blackDepth;
        const char* words;
        int32_t depth, moveTime;
    };
    const Case cases[] = {
        {WHITE, 3.0, 0, 0, 0, "", 60, 3000},
        {WHITE, 3.0, 0, 0, 0, "5", 60, 5000},
        {WHITE, 3.0, 0, 0, 0, "180 depth 3", 60, 180000},  // later words are for the search
        {WHITE, 2.5, 0, 0, 0, "", 60, 2500},
        {BLACK, 2.5, 0, 0, 0, "", 60, 2500},       // Black falls back to White's time
        {BLACK, 2.5, 4.0, 0, 0, "", 60, 4000},
        {WHITE, 2.5, 4.0, 0, 0, "", 60, 2500},
        {WHITE, 3.0, 0, 4, 0, "120", 4, 60000},    // a depth limit caps the time
        {WHITE, 3.0, 0, 4, 0, "", 4, 3000},
        {BLACK, 3.0, 0, 4, 0, "", 60, 3000},       // but never Black's
        {BLACK, 3.0, 0, 4, 7, "100", 7, 60000},
        {WHITE, 0.0015, 0, 0, 0, "", 60, 1},       // fraction of a millisecond dropped
        {WHITE, 0.0004, 0, 0, 0, "", 60, 1},       // but a positive time is never 0, no limit
        {BLACK, 3.0, 0.0004, 4, 4, "", 4, 1},
        // No time of the side's own (left by a game file): the start time,
        // or under a depth limit the limit's cap; never a search without an
        // end, and never a limit taken from the other side's settings.
        {WHITE, 0, 0, 0, 0, "", 60, 3000},
        {BLACK, 0, 0, 4, 0, "", 60, 3000},
        {WHITE, 0, 0, 4, 0, "", 4, 60000},
        {WHITE, 0, 0, 4, 9, "", 4, 60000},
        {BLACK, 0, 0, 0, 9, "", 9, 60000},
        {WHITE, 0, 0, 4, 0, "7", 4, 7000},
        {WHITE, 0, 0, 0, 0, "7", 60, 7000},
    };
    for (const Case& c : cases) {
        defaultMoveTime = c.white;
        blackMoveTime = c.black;
        defaultDepth = c.whiteDepth;
        blackDepth = c.blackDepth;
        SearchLimits limits;
        limits.infinite = 1;  // left over from an earlier search
        limits.time[BLACK] = 999;
        ASSERT_TRUE(limitsFor(c.us, c.words, limits)) << c.words;
        EXPECT_EQ(limits.depth, c.depth) << c.words;
        EXPECT_EQ(limits.moveTime, c.moveTime) << c.words;
        EXPECT_EQ(limits.infinite, 0);
        EXPECT_EQ(limits.time[BLACK], 0);
        EXPECT_EQ(out_.str(), "");
    }
}

// The console refuses to start a game whose start needs bondsmen leaders
// while they are off: the test agrees with the position reader on every
// game type's start, given as a position text and as a game record.
TEST_F(ConsoleGameTest, AStartNeedsBondsmenLeadersWhenTheReaderRefusesItWithoutThem) {
    rules.bondsmenLeaders = 0;
    for (int32_t type = 0; type < GameTypeCount; ++type) {
        setGameType(type);
        const std::string start = GameTypeTable[type].setups[0].fen;
        Position p;
        const bool setUp = setFen(p, start, nullptr);
        EXPECT_EQ(needsBondsmenLeaders(start), !setUp) << start;
        EXPECT_EQ(needsBondsmenLeaders(addStartposMoves("fen " + start) + " d2d4"), !setUp) << start;
    }
    EXPECT_TRUE(needsBondsmenLeaders(GameTypeTable[4].setups[0].fen));
    // Any Zarn form leads; a Bondsman alone needs the rule.
    EXPECT_FALSE(needsBondsmenLeaders("i7/8/8/8/8/8/8/J7 w 0 1"));
    EXPECT_TRUE(needsBondsmenLeaders("k7/8/8/8/8/8/8/F7 w 0 1"));
    EXPECT_TRUE(needsBondsmenLeaders("f7/8/8/8/8/8/8/K7 w 0 1"));
}

// The one check of a change that would leave a game without its leaders:
// with bondsmen leaders off, a start or a position in force without a Zarn
// form for a side is refused, with the message naming what asked for it.
TEST_F(ConsoleGameTest, AGameWithoutZarnsIsRefusedOnlyWithoutBondsmenLeaders) {
    const std::string refusal = "? x refused: the game starts without Zarns and needs bondsmen leaders\n";
    const std::string zarns = "k7/8/8/8/8/8/8/F6K w 0 1";
    const std::string whiteBondsman = "k7/8/8/8/8/8/8/F7 w 0 1";
    Position withZarns;
    Position ledByABondsman;
    ASSERT_TRUE(setFen(withZarns, zarns, nullptr));
    ASSERT_TRUE(setFen(ledByABondsman, whiteBondsman, nullptr));
    const struct {
        int32_t bondsmenLeaders;
        std::string start;
        const Position* inForce;
        bool refused;
    } cases[] = {
        {1, whiteBondsman, &ledByABondsman, false},
        {0, "", nullptr, false},
        {0, zarns, &withZarns, false},
        {0, "fen " + zarns + " startpos moves h1g1", &withZarns, false},
        {0, whiteBondsman, nullptr, true},
        {0, "fen " + whiteBondsman + " startpos moves", &withZarns, true},
        {0, zarns, &ledByABondsman, true},
        {0, "", &ledByABondsman, true},
    };
    for (const auto& c : cases) {
        rules.bondsmenLeaders = c.bondsmenLeaders;
        out_.str("");
        EXPECT_EQ(refuseWithoutBondsmenLeaders("x", c.start, c.inForce), c.refused) << c.start;
        EXPECT_EQ(out_.str(), c.refused ? refusal : "") << c.start;
    }
}

TEST_F(ConsoleGameTest, SecondsOutOfRange) {
    for (const char* word : {"0", "181", "-1", "x"}) {
        SearchLimits limits;
        limits.depth = 9;
        EXPECT_FALSE(limitsFor(WHITE, word, limits));
        EXPECT_EQ(limits.depth, 9) << "refused limits stay as they were";
        const std::string number = word[0] == 'x' ? "0" : word;
        EXPECT_EQ(out_.str(), "moveTime (s) is out of range (" + number + ") Valid range[0-180s]\n");
    }
}

TEST_F(ConsoleGameTest, GoFillsTheLimitsAndEmptiesTheRedoStack) {
    redoCount = 3;
    goLimits.infinite = 1;
    defaultDepth = 5;
    std::istringstream words("7");
    consoleGoCommand(pos_, words, recordSelection, nullptr);
    EXPECT_EQ(out_.str(), "thinking...\n");
    EXPECT_EQ(goLimits.infinite, 0);
    EXPECT_EQ(goLimits.depth, 5);
    EXPECT_EQ(goLimits.moveTime, 7000);
    EXPECT_EQ(redoCount, 0);
    EXPECT_EQ(selectedCalls, 0) << "one table unless computer plays computer";
}

TEST_F(ConsoleGameTest, ComputerAgainstComputerPicksTheSideTable) {
    computerOnComputer = 1;
    msgLevel = 1;
    gameRecord += " d2d3";
    std::istringstream words("");
    consoleGoCommand(pos_, words, recordSelection, nullptr);
    EXPECT_EQ(out_.str(), "") << "no \"thinking\" above message level 0";
    EXPECT_EQ(selectedCalls, 1);
    EXPECT_EQ(selectedSide, BLACK);
}

TEST_F(ConsoleGameTest, RefusedGoKeepsTheRedoStack) {
    redoCount = 2;
    std::istringstream words("0");
    consoleGoCommand(pos_, words, recordSelection, nullptr);
    EXPECT_EQ(redoCount, 2);
}

TEST_F(ConsoleGameTest, EndOfSearch) {
    const std::string played = gameRecord + " d2d3";
    gameRecord = played;
    searchBusy = true;
    onSearchFinished();
    EXPECT_FALSE(searchBusy);
    EXPECT_EQ(gameRecord, played) << "a console search keeps its move";

    searchBusy = true;
    uciGoActive = true;
    onSearchFinished();
    EXPECT_FALSE(searchBusy);
    EXPECT_FALSE(uciGoActive);
    EXPECT_EQ(gameRecord, std::string("fen ") + startFen + " startpos moves ");
}

}  // namespace
}  // namespace varlok
