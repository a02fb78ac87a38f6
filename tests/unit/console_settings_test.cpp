/*
 * Tests the console settings commands by feeding each one a line of words and comparing what it
 * writes to standard output, text for text, then checking the globals it changed. The fixture
 * sends std::cout into a string stream, rebuilds the engine options, resets the message level and
 * console settings, and installs counting functions as the table control. This lets a test see how
 * often a table is sized or released, and with what size. Each test body runs between the
 * fixture's SetUp and TearDown, with the rule settings guard held for its whole life.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "board/bitboard.h"
#include "board/display.h"
#include "board/rule_settings.h"
#include "interface/console_settings.h"
#include "interface/options.h"
#include "interface/settings.h"
#include "game_setup.h"
#include "rule_settings_guard.h"

using namespace varlok;

namespace {

// Written only by fakeSize and fakeRelease, which SetUp hands to setTableControl. SetUp zeroes all
// three, so every count starts at 0 in each test.
int sizedMb = 0;
int sizeCalls = 0;
int releaseCalls = 0;
void fakeSize(int32_t mb) {
    sizedMb = mb;
    ++sizeCalls;
}
void fakeRelease() { ++releaseCalls; }

class ConsoleSettingsTest : public ::testing::Test {
protected:
    // The redirect comes first, so any text written while options and settings are rebuilt lands
    // in the captured stream rather than the terminal. engineOptions is emptied before initOptions
    // so each test starts from the table built with empty handlers.
    void SetUp() override {
        saved_ = std::cout.rdbuf(out_.rdbuf());
        engineOptions.clear();
        initOptions(OptionHandlers{});
        msgLevel = 0;
        resetConsoleSettings();
        sizedMb = sizeCalls = releaseCalls = 0;
        // From here on, any table sizing or release a command causes reaches the counters above.
        setTableControl({fakeSize, fakeRelease});
    }
    // Standard output is restored first so later writes and the framework's own reports go to the
    // real stream. The empty control stops later code from calling these counters.
    void TearDown() override {
        std::cout.rdbuf(saved_);
        setTableControl({});
        msgLevel = 0;
        resetConsoleSettings();
    }
    // Everything written since the last call.
    std::string output() {
        // Reading and then clearing the buffer makes each call return only what was written since
        // the previous call. Tests also call it just to throw away text they do not check.
        std::string s = out_.str();
        out_.str("");
        return s;
    }
    // Works for any callable taking a std::istream&. It wraps the line so the command reads its
    // words as it would from the console, and returns exactly what that one command wrote.
    template <typename Command>
    std::string run(Command command, const std::string& line) {
        std::istringstream words(line);
        command(words);
        return output();
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it spans the direct
    // assignments to rules made in EachRuleWordSetsItsOwnSetting.
    varlok::testing::RuleSettingsGuard rules_;

private:
    // Receives all std::cout output while the fixture is active; saved_ keeps the original buffer
    // for TearDown.
    std::ostringstream out_;
    std::streambuf* saved_ = nullptr;
};

// The exact listing of the default rule settings, tabs and double spaces included. rulesCommand
// prints it alone for an empty line, and printGameSettings ends with it.
const char* const DefaultRules =
    "\nCurrent game rules:\n"
    "===================\n"
    "bondsmen leaders are: ON\t..[bondsmenleaders/nobondsmenleaders]\n"
    "Enemy base promotions are: ON\t..[basepromotions/nobasepromotions]\n"
    "Capture promotions are: OFF\t..[capturepromotions/nocapturepromotions]\n"
    "Exchanges moves are: ON\t\t..[exchanges/noexchanges]\n"
    "Swords capture mounts is: OFF\t..[swordscapturemounts/noswordscapturemounts]\n"
    "Magician demotes Zarn is: ON\t..[magiciandemoteszarn/nomagiciandemoteszarn]\n"
    "# Magician extended demotions squares is: 0 ..[magicianextendeddemotionsqs  0-2]\n"
    "# Power magician extended demotions squares is: 0 ..[powermagicianextendeddemotionsqs  0-2]\n"
    "siege exchanges are: ON\t..[siegeexchanges/nosiegeexchanges]\n";

}  // namespace

// Each case starts from resetConsoleSettings, so the white and black columns show the state after
// that single command. A refused or empty line leaves the rows' reset values of 3 and 0.
TEST_F(ConsoleSettingsTest, MoveTimesAcceptTheirRangesAndRefuseTheRest) {
    struct Case {
        void (*command)(std::istream&);
        const char* line;
        const char* answer;
        double white;
        double black;
    };
    // "2.5 more" takes only the first number, and "nan" is refused and echoed as typed. For Black,
    // 0 is not refused: it clears Black's own time, so Black falls back to White's 3 seconds,
    // while -1 is refused.
    const Case cases[] = {
        {moveTimeCommand, "0", "moveTime (s) is out of range (0) Valid range[0-180s]\n", 3, 0},
        {moveTimeCommand, "181", "moveTime (s) is out of range (181) Valid range[0-180s]\n", 3, 0},
        {moveTimeCommand, "nan", "moveTime (s) is out of range (nan) Valid range[0-180s]\n", 3, 0},
        {moveTimeCommand, "180", "ok, move time set to 180 seconds\n", 180, 0},
        {moveTimeCommand, "2.5 more", "ok, move time set to 2.5 seconds\n", 2.5, 0},
        {moveTimeCommand, "", "", 3, 0},
        {blackMoveTimeCommand, "0", "ok, BLACK move time reset, same as white 3 seconds\n", 3, 0},
        {blackMoveTimeCommand, "7", "ok, BLACK move time set to 7 seconds\n", 3, 7},
        {blackMoveTimeCommand, "-1", "moveTime (s) is out of range (-1) Valid range[0-180s]\n", 3, 0},
        {blackMoveTimeCommand, "", "", 3, 0},
    };
    for (const Case& c : cases) {
        resetConsoleSettings();
        EXPECT_EQ(run(c.command, c.line), c.answer) << c.line;
        EXPECT_EQ(defaultMoveTime, c.white) << c.line;
        EXPECT_EQ(blackMoveTime, c.black) << c.line;
    }
}

// Any depth of 1 or more is taken as it stands, for example 25. Anything below 1 or unreadable,
// like -3 or "x", resets the value to 0 with a "reset" answer. An empty line writes nothing at
// all.
TEST_F(ConsoleSettingsTest, SkillLevelsHaveNoUpperBoundAndResetBelowOne) {
    EXPECT_EQ(run(skillCommand, "25"), "ok, new skill level is 25\n");
    EXPECT_EQ(defaultDepth, 25);
    EXPECT_EQ(run(skillCommand, "-3"), "ok, skill level reset to the default skill level\n");
    EXPECT_EQ(defaultDepth, 0);
    EXPECT_EQ(run(blackSkillCommand, "4"), "ok, new skill level for BLACK is 4\n");
    EXPECT_EQ(run(blackSkillCommand, "x"), "ok, skill level for BLACK reset to the default skill level\n");
    EXPECT_EQ(blackDepth, 0);
    EXPECT_EQ(run(skillCommand, ""), "");
}

// Level 2 selects mask 63 and level 1 selects mask 13. The refused values 3 and -1 leave the level
// at 2, so a refusal changes neither level nor mask.
TEST_F(ConsoleSettingsTest, MessageLevelSelectsTheMask) {
    EXPECT_EQ(run(messageLevelCommand, ""), "Message level is currently 0\n");
    EXPECT_EQ(run(messageLevelCommand, "2"), "ok, Message level set to 2\n");
    EXPECT_EQ(msgMask, 63u);
    for (const char* bad : {"3", "-1"}) {
        EXPECT_EQ(run(messageLevelCommand, bad), "Message level must be between [0-2]\n");
        EXPECT_EQ(msgLevel, 2);
    }
    setMessageLevel("1", false);  // quiet, but a refusal is always written
    EXPECT_EQ(output(), "");
    EXPECT_EQ(msgMask, 13u);
    setMessageLevel("9", false);
    EXPECT_EQ(output(), "Message level must be between [0-2]\n");
}

// An empty line turns the mode on like "on". The second "on" finds the table already sized, so
// sizeCalls stays 1 at 32 MB. Likewise "off" and "0" both turn it off, but only the first releases
// the table.
TEST_F(ConsoleSettingsTest, ComputerOnComputerSizesTheSecondTableOnceAndFreesIt) {
    EXPECT_EQ(run(computerOnComputerCommand, ""), "ok, computer on computer mode turned on, mem size: 32MB\n");
    EXPECT_EQ(computerOnComputer, 1);
    EXPECT_EQ(run(computerOnComputerCommand, "on"), "ok, computer on computer mode turned on, mem size: 32MB\n");
    EXPECT_EQ(sizeCalls, 1);
    EXPECT_EQ(sizedMb, 32);
    EXPECT_EQ(run(computerOnComputerCommand, "off"), "ok, computer on computer mode turned off\n");
    EXPECT_EQ(run(computerOnComputerCommand, "0"), "ok, computer on computer mode turned off\n");
    EXPECT_EQ(computerOnComputer, 0);
    EXPECT_EQ(releaseCalls, 1);
    EXPECT_FALSE(secondTableAllocated);
}

// Zero, non-numbers and an empty line are refused before the option is touched. "2" passes that
// check but lies below the Hash option's range, so the size stays at 32 MB and no table is sized.
TEST_F(ConsoleSettingsTest, SetmemGoesThroughTheHashOption) {
    EXPECT_EQ(run(setMemoryCommand, "0"), "Memory size (MB) must be a positive number\n");
    EXPECT_EQ(run(setMemoryCommand, "abc"), "Memory size (MB) must be a positive number\n");
    EXPECT_EQ(run(setMemoryCommand, ""), "Memory size (MB) must be a positive number\n");
    EXPECT_EQ(run(setMemoryCommand, "2"), "Current mem size: 32MB\n");  // below the option's range
    EXPECT_EQ(sizeCalls, 0);

    // In computer-against-computer mode the second table follows the new size.
    setComputerOnComputer("on", false);
    EXPECT_EQ(run(setMemoryCommand, "64"), "Current mem size: 64MB\n");
    EXPECT_EQ(int(engineOptions["Hash"]), 64);
    // Traced: turning the mode on sizes once at 32. Then setmem 64 releases that table once and
    // sizes it again at 64, giving 2 sizes and 1 release, with the mode still on.
    EXPECT_EQ(sizeCalls, 2);
    EXPECT_EQ(releaseCalls, 1);
    EXPECT_EQ(sizedMb, 64);
    EXPECT_EQ(computerOnComputer, 1);
}

// With the default settings the listing shows only the White move time. Skill lines are absent
// while both depths are 0, and Black's time is absent while it is 0.
TEST_F(ConsoleSettingsTest, GameListsTheSettingsThatAreSet) {
    std::ostringstream os;
    printGameSettings(os);
    // Appended, not joined with +: gcc's link-time optimiser warns falsely
    // about the string + of a long literal.
    std::string expected = "\nGame settings:\n==============\n\nGame is currently set to 'magician'...\n"
                           "Computer on Computer is set to: OFF\n"
                           "Move time   (White): 3s\n";
    expected += DefaultRules;
    EXPECT_EQ(os.str(), expected);

    defaultDepth = 5;
    blackDepth = 6;
    blackMoveTime = 2.5;
    defaultMoveTime = 0;
    os.str("");
    printGameSettings(os);
    // "OFF" followed directly by the skill lines shows that a White move time of 0 drops its line,
    // while both non-zero depths and Black's 2.5 s appear.
    EXPECT_NE(os.str().find("OFF\nSkill level (White): 5\nSkill level (Black): 6\nMove time   (Black): 2.5s\n\n"),
              std::string::npos)
        << os.str();
}

// The words are applied left to right, and a bad word does not stop the rest. "foo" is reported as
// unknown, and "magicianextendeddemotionsqs 3" is refused with the value left at 0, while later
// words still take effect. Both messages come before the listing.
TEST_F(ConsoleSettingsTest, RulesApplyDirectivesInOrder) {
    Position pos;
    ASSERT_TRUE(varlok::testing::setUpGame(pos, 1, GameTypeTable[1].setups[0].fen));

    std::istringstream none("");
    rulesCommand(pos, none);
    EXPECT_EQ(output(), DefaultRules);

    std::istringstream words("noexchanges nopromotions foo magicianextendeddemotionsqs 3 "
                             "powermagicianextendeddemotionsqs 2 nosiegeexchanges capturepromotions");
    rulesCommand(pos, words);
    EXPECT_EQ(output(),
              "Unknown directive 'foo'\n"
              "? magician extended demotion squares must be in range [0-2]\n"
              "\nCurrent game rules:\n"
              "===================\n"
              "bondsmen leaders are: ON\t..[bondsmenleaders/nobondsmenleaders]\n"
              "Enemy base promotions are: ON\t..[basepromotions/nobasepromotions]\n"
              "Capture promotions are: ON\t..[capturepromotions/nocapturepromotions]\n"
              "Exchanges moves are: OFF\t\t..[exchanges/noexchanges]\n"
              "Swords capture mounts is: OFF\t..[swordscapturemounts/noswordscapturemounts]\n"
              "Magician demotes Zarn is: ON\t..[magiciandemoteszarn/nomagiciandemoteszarn]\n"
              "# Magician extended demotions squares is: 0 ..[magicianextendeddemotionsqs  0-2]\n"
              "# Power magician extended demotions squares is: 2 ..[powermagicianextendeddemotionsqs  0-2]\n"
              "siege exchanges are: OFF\t..[siegeexchanges/nosiegeexchanges]\n");
    EXPECT_EQ(rules.exchanges, 0);
    // "nopromotions" turned capture promotions off, then the final "capturepromotions" turned them
    // back on.
    EXPECT_EQ(rules.capturePromotions, 1);  // the last word wins
    EXPECT_EQ(rules.magicianExtendedDemotionSqs, 0);
    EXPECT_EQ(rules.powerMagicianExtendedDemotionSqs, 2);
    EXPECT_EQ(rules.siegeExchanges, 0);
}

// Each console word of "rules" changes its own setting and no other; the
// records are written out member by member, so a row of the rule table that
// names the wrong member is caught.
TEST_F(ConsoleSettingsTest, EachRuleWordSetsItsOwnSetting) {
    initBitboards();
    initKeysAndTables();
    Position pos;
    ASSERT_TRUE(varlok::testing::setUpGame(pos, 1, GameTypeTable[1].setups[0].fen));

    // Aggregate order follows the listing: bondsmen leaders, base promotions, capture promotions,
    // exchanges, swords capture mounts, magician demotes Zarn, the two demotion-square counts,
    // siege exchanges. Each switch case starts from the opposite state, so only its own member may
    // change.
    constexpr RuleSettings Off{0, 0, 0, 0, 0, 0, 0, 0, 0};
    constexpr RuleSettings On{1, 1, 1, 1, 1, 1, 1, 1, 1};
    struct Case {
        const char* words;
        RuleSettings from;
        RuleSettings expected;
    };
    const Case cases[] = {
        {"bondsmenleaders", Off, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"nobondsmenleaders", On, {0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"basepromotions", Off, {0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"nobasepromotions", On, {1, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"capturepromotions", Off, {0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"nocapturepromotions", On, {1, 1, 0, 1, 1, 1, 1, 1, 1}},
        {"nopromotions", On, {1, 1, 0, 1, 1, 1, 1, 1, 1}},
        {"exchanges", Off, {0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"noexchanges", On, {1, 1, 1, 0, 1, 1, 1, 1, 1}},
        {"swordscapturemounts", Off, {0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"noswordscapturemounts", On, {1, 1, 1, 1, 0, 1, 1, 1, 1}},
        {"magiciandemoteszarn", Off, {0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"nomagiciandemoteszarn", On, {1, 1, 1, 1, 1, 0, 1, 1, 1}},
        {"magicianextendeddemotionsqs 2", Off, {0, 0, 0, 0, 0, 0, 2, 0, 0}},
        {"powermagicianextendeddemotionsqs 2", Off, {0, 0, 0, 0, 0, 0, 0, 2, 0}},
        {"siegeexchanges", Off, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"nosiegeexchanges", On, {1, 1, 1, 1, 1, 1, 1, 1, 0}},
    };
    // The listing is discarded through output() because only the resulting rule settings are
    // compared, all members at once.
    for (const Case& c : cases) {
        rules = c.from;
        std::istringstream words(c.words);
        rulesCommand(pos, words);
        output();
        EXPECT_TRUE(rules == c.expected) << c.words;
    }
}
