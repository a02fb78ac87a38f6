// Changes that wait for a running search, around a real search's end: the
// command loop's steps for each line are taken here one by one, so that a
// change arriving just as the search ends does so every time.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "eval/weights.h"
#include "game_setup.h"
#include "interface/options.h"
#include "interface/search_commands.h"
#include "interface/settings.h"
#include "pool_reset.h"
#include "rule_settings_guard.h"
#include "search/move_choice.h"
#include "search/thread.h"
#include "search/tt.h"

namespace varlok {
namespace {

const char* const MiddleGame = "wfw5/wks1ma2/wn1wa3/aa6/5AA1/4N2W/2AAMSKW/4WWFW w 8 1";

class DeferredChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        guard = std::make_unique<testing::RuleSettingsGuard>();
        evalInit(100, 100, 100);
        OptionHandlers handlers;
        handlers.afterSearch = whenIdle;
        initOptions(handlers);
        ASSERT_TRUE(testing::setUpGame(pos, 1, MiddleGame));
        mainTable.resize_mb(8);
        currentTable = &mainTable;
        threadPool.configure(1, 4, 5);
        threadPool.init();
        moveChoice = choose_move;
        // The search's lines are not this test's subject.
        standardOut = std::cout.rdbuf(written.rdbuf());
    }

    void TearDown() override {
        stopCommand("quit");
        testing::resetSearchPool();
        std::cout.rdbuf(standardOut);
        dropDeferredActions();
        searchBusy = false;
        mainTable.resize_mb(0);
        guard.reset();
    }

    // "setoption": the loop's decision for the line, then the command.
    static void setoptionLine(const std::string& rest) {
        (void)searchingForLine(true);
        std::istringstream words(rest);
        setoptionCommand(words);
    }

    std::unique_ptr<testing::RuleSettingsGuard> guard;
    Position pos;
    std::ostringstream written;
    std::streambuf* standardOut = nullptr;
};

// "setoption ... 3" is kept during the search; the pass before
// "setoption ... 5" still finds the search running, which ends before the
// command itself runs. The kept 3 must come first, so the option ends as 5;
// the next line's pass then has nothing left to apply.
TEST_F(DeferredChangesTest, AChangeArrivingAsTheSearchEndsFollowsTheKeptOnes) {
    std::istringstream go("infinite");
    uciGoCommand(pos, go);
    ASSERT_TRUE(searchBusy.load());

    setoptionLine("name MultiPV value 3");
    EXPECT_EQ(std::string(engineOptions["MultiPV"]), "1") << "applied during the search";

    // The second line's decision, with the search still running.
    EXPECT_TRUE(searchingForLine(true));
    // The search ends between the decision and the command.
    stopCommand("stop");
    threadPool.wait_search_done();
    ASSERT_FALSE(searchBusy.load());
    std::istringstream second("name MultiPV value 5");
    setoptionCommand(second);
    EXPECT_EQ(std::string(engineOptions["MultiPV"]), "5");

    // The next line's decision.
    EXPECT_FALSE(searchingForLine(true));
    EXPECT_EQ(std::string(engineOptions["MultiPV"]), "5");
}

// A change kept during the search is applied by the decision that finds the
// search ended, before the line is served; the one for "quit" drops nothing
// and applies nothing.
TEST_F(DeferredChangesTest, TheLineThatFindsTheSearchEndedFollowsTheKeptChanges) {
    for (const bool quitting : {false, true}) {
        engineOptions["MultiPV"] = std::string("1");
        std::istringstream go("infinite");
        uciGoCommand(pos, go);
        setoptionLine("name MultiPV value 3");
        stopCommand("stop");
        threadPool.wait_search_done();
        EXPECT_FALSE(searchingForLine(!quitting));
        EXPECT_EQ(std::string(engineOptions["MultiPV"]), quitting ? "1" : "3") << quitting;
        dropDeferredActions();
    }
}

}  // namespace
}  // namespace varlok
