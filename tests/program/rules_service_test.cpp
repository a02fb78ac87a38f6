// The rules service as a front end sees it: silent until asked, the shared
// rules answers exactly as the engine gives them, everything else unknown.
#include <gtest/gtest.h>

#include <string>

#include "engine_runner.h"

using namespace varlok::testing;

namespace {

RunResult runRules(const std::string& input, const std::vector<std::string>& args = {}) {
    return runProgram(programCommand("VARLOK_RULES"), input, args);
}

const char* const RescueZarnText = "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1";

}  // namespace

TEST(RulesService, StartsSilentAndAnswersTheLinesItServes) {
    const RunResult silent = runRules("");
    EXPECT_EQ(silent.out, "");
    EXPECT_EQ(silent.exitCode, 0);

    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"isready\n", "readyok\n"},
        {"uci\n", "Unknown command: uci\n"},
        {"go depth 1\n", "Unknown command: go depth 1\n"},
        {"?\n", "Unknown command: ?\n"},
        {"mt 5\n", "Unknown command: mt 5\n"},
        {"\n", "Type ? for help\n"},
        {"isready\n   \n", "readyok\nType ? for help\n"},
        {"setoption name Hash value 64\nsetoption name Clear Hash\nsetoption name Threads value 3\n", ""},
        {"setoption name Foo value 1\n", "No such option: Foo\n"},
        {"boardtypes\n", "basic magician powermagician rescuegeneral rescuezarn \n"},
        {"stop\nponderhit\nucinewgame\nquit\nisready\n", ""},
    };
    for (const Case& c : cases) {
        const RunResult r = runRules(c.input);
        EXPECT_EQ(r.out, c.expected) << "input: " << c.input;
        EXPECT_EQ(r.exitCode, 0);
    }
}

TEST(RulesService, ArgumentsRunOnce) {
    const RunResult r = runRules("isready\n", {"checklegalitymatedraw", "g2f3", "startpos", "moves"});
    EXPECT_EQ(r.out, engineAnswers("checklegalitymatedraw g2f3 startpos moves\n"));
    EXPECT_EQ(r.out.substr(0, 4), "1 0 ");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(RulesService, GameOptionsOfUcinewgameHoldForLaterAnswers) {
    const std::string session = std::string("checklegalitymatedraw e2e3 ") + RescueZarnText +
                                "\nucinewgame board rescuezarn\nd\nboardtypes\nchecklegalitymatedraw e2e3 " +
                                RescueZarnText + "\nconvertmovestosan fen " + RescueZarnText +
                                " moves e2e3\nucinewgame exchanges 0\nchecklegalitymatedraw e2e1 startpos moves\n";
    const std::string out = runRules(session).out;
    EXPECT_EQ(out, engineAnswers(session));
    // The board of the new game type shows its captives.
    EXPECT_NE(out.find("captive alive (white): 1"), std::string::npos) << out;
    EXPECT_EQ(runRules("d\n").out.find("captive"), std::string::npos);
}

TEST(RulesService, DebugLogRecordsTheSession) {
    const std::string dir = makeWorkDir();
    const RunResult r =
        runProgram(programCommand("VARLOK_RULES"), "setoption name Use Debug Log value true\nisready\n", {}, dir);
    EXPECT_EQ(r.out, "readyok\n");
    EXPECT_EQ(readFile(dir + "/io_log.txt"), ">> isready\n<< readyok\n");
}
