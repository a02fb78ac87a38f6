// The shared command loop on a table of its own: which row serves a line,
// the busy rule, changes held for the end of a search, the console lock,
// declined lines, and the help.
#include <gtest/gtest.h>

#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "board/position.h"
#include "interface/command_table.h"
#include "interface/settings.h"

using namespace varlok;

namespace {

std::string served;  // what the handlers saw, in order
bool busy = false;
std::mutex lock;

bool record(CommandCall& call) {
    std::string rest;
    std::getline(call.words, rest);
    served += "[" + call.word + rest + "]";
    return true;
}

bool recordLocked(CommandCall& call) {
    // The loop holds the lock while a locked row is served.
    served += lock.try_lock() ? "(unlocked)" : "(locked)";
    return record(call);
}

bool decline(CommandCall& call) {
    served += "[declined " + call.word + "]";
    return false;
}

constexpr CommandRow Rows[] = {
    {"stop", {"halt", "end"}, WhileSearching::Served, record, "stop      [stops]\n"},
    {"show", {}, WhileSearching::ServedLocked, recordLocked, {}},
    {"move", {"m"}, WhileSearching::Refused, record, "m a2c3    [in {moveTime}s, then {moveTime}s]\n"},
    {"count", {}, WhileSearching::Refused, decline, {}},
    {"ask", {}, WhileSearching::Served, decline, {}},
};

class CommandTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::cout.rdbuf(out_.rdbuf());
        served.clear();
        busy = false;
        hooks_.searching = [] { return busy; };
        hooks_.busyAnswer = [](CommandCall& call) { std::cout << "busy with " << call.word << "\n"; };
        hooks_.searchingForLine = [](const std::string&) {
            served += "<before>";
            return busy;
        };
        hooks_.consoleLock = &lock;
    }
    void TearDown() override { std::cout.rdbuf(saved_); }

    // Serves one line; what the handlers saw and what was written.
    std::string run(const std::string& line) {
        served.clear();
        out_.str("");
        runCommandLoop(pos_, line, Rows, hooks_);
        return served + out_.str();
    }

    CommandLoopHooks hooks_;

private:
    Position pos_;
    std::ostringstream out_;
    std::streambuf* saved_ = nullptr;
};

}  // namespace

TEST_F(CommandTableTest, ServesEachLineByItsWordOrAlias) {
    struct Case {
        bool searching;
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {false, "stop now", "<before>[stop now]"},
        {false, "halt", "<before>[halt]"},
        {false, "end", "<before>[end]"},
        {false, "  m a2c3", "<before>[m a2c3]"},
        {false, "move a2c3", "<before>[move a2c3]"},
        {false, "show", "<before>(locked)[show]"},
        {false, "Move a2c3", "<before>Unknown command: Move a2c3\n"},
        {false, "   ", "<before>Type ? for help\n"},
        {false, "count", "<before>[declined count]Unknown command: count\n"},
        {false, "ask x", "<before>[declined ask]Unknown command: ask x\n"},
        // While a search runs only the rows served then are served.
        {true, "stop", "<before>[stop]"},
        {true, "show", "<before>(locked)[show]"},
        {true, "m a2c3", "<before>busy with m\n"},
        {true, "count", "<before>busy with count\n"},
        {true, "ask", "<before>[declined ask]busy with ask\n"},
        {true, "q", "<before>busy with q\n"},
        {true, "  ", "<before>busy with \n"},
    };
    for (const Case& c : cases) {
        busy = c.searching;
        EXPECT_EQ(run(c.line), c.expected) << c.line << (c.searching ? " (searching)" : "");
    }
}

// A search that ends as soon as it has been seen running a given number of
// times more (by any question of the loop), with a change held for its end.
// The change must come before the first line served as idle, whichever
// question the search ends after: a line that meets the search gets the
// busy answer, and the one that finds it ended runs the held change first.
TEST_F(CommandTableTest, AChangeHeldForTheSearchsEndComesBeforeTheNextLine) {
    static int seenRunning;  // how many more questions find the search running
    static std::string held;
    const auto running = [] {
        if (seenRunning == 0)
            return false;
        --seenRunning;
        return true;
    };
    hooks_.searching = running;
    hooks_.searchingForLine = [](const std::string&) {
        if (seenRunning > 0) {
            --seenRunning;
            return true;
        }
        served += held;
        held.clear();
        return false;
    };
    for (int questions = 0; questions <= 3; ++questions) {
        seenRunning = questions;
        held = "[held]";
        std::string all;
        for (int line = 0; line < 5; ++line)
            all += run("m a2c3");
        // The lines that met the search, then the change, then the others.
        const std::string busyAnswer = "busy with m\n";
        int refused = 0;
        while (refused < 5 && all.compare(refused * busyAnswer.size(), busyAnswer.size(), busyAnswer) == 0)
            ++refused;
        EXPECT_LE(refused, questions);
        std::string expected;
        for (int line = 0; line < refused; ++line)
            expected += busyAnswer;
        expected += "[held]";
        for (int line = refused; line < 5; ++line)
            expected += "[m a2c3]";
        EXPECT_EQ(all, expected) << "the search ends after " << questions << " questions";
    }
}

TEST_F(CommandTableTest, AProgramWithoutHooksIsNeverBusyAndTakesNoLock) {
    hooks_ = {};
    EXPECT_EQ(run("show"), "(unlocked)[show]");
    lock.unlock();
    EXPECT_EQ(run("m a2c3"), "[m a2c3]");
}

TEST_F(CommandTableTest, HelpIsTheRowsHelpInTableOrder) {
    const double savedTime = defaultMoveTime;
    defaultMoveTime = 2.5;
    std::ostringstream os;
    printHelp(os, joinCommandRows({std::span(Rows).subspan(2), std::span(Rows).first(2)}));
    EXPECT_EQ(os.str(), "m a2c3    [in 2.5s, then 2.5s]\nstop      [stops]\n");
    defaultMoveTime = savedTime;
}
