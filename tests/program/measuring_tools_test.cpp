// The measuring programs varlok-perft, varlok-eval and varlok-book, run
// with their arguments: an argument that is no sensible number gets the
// usage message and a non-zero exit, never a measurement that counts past
// 64 bits or runs for ever. The Windows builds have no such programs; there
// the tests skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "engine_runner.h"

namespace varlok::testing {
namespace {

// The program's command, or empty when this build has none.
std::string toolCommand(const char* variable) {
    const char* command = std::getenv(variable);
    return command ? command : "";
}

const std::string PerftUsage =
    "usage: varlok-perft [--type NAME] [--moves \"m1 m2 ...\"] PLIES ['POSITION TEXT']\n"
    "  PLIES: a whole number from 0 to 10\n";
const std::string EvalUsage = "usage: varlok-eval [SECONDS]\n  SECONDS: a number above 0 and at most 3600 (default 2)\n";
const std::string BookUsage =
    "usage: varlok-book [RECORDS [PROBES]]\n"
    "  RECORDS: a whole number from 1 to 16777216 (default 1000000)\n"
    "  PROBES: a whole number from 1 to 100000 (default 20)\n";

TEST(MeasuringTools, PerftTakesOnlyAPlyCountItCanCount) {
    const std::string perft = toolCommand("VARLOK_PERFT");
    if (perft.empty())
        GTEST_SKIP() << "no varlok-perft in this build";
    const std::vector<std::vector<std::string>> refused = {
        {}, {"--help"}, {"11"}, {"1073741824"}, {"-1"}, {"3x"}, {""}, {"99999999999999999999"}, {"--type", "basic"},
    };
    for (const auto& args : refused) {
        const RunResult r = runProgram(perft, "", args);
        const std::string shown = args.empty() ? "(none)" : args[0];
        EXPECT_EQ(r.exitCode, 2) << shown << "\n" << endingOf(r);
        EXPECT_EQ(r.errors, PerftUsage) << shown;
        EXPECT_EQ(r.out, "") << shown;
    }
    const RunResult r = runProgram(perft, "", {"2"});
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);
    EXPECT_EQ(r.out.rfind("626 ", 0), 0u) << r.out;
}

TEST(MeasuringTools, EvalTakesOnlyASensibleNumberOfSeconds) {
    const std::string eval = toolCommand("VARLOK_EVAL");
    if (eval.empty())
        GTEST_SKIP() << "no varlok-eval in this build";
    const std::vector<std::vector<std::string>> refused = {
        {"--help"}, {"99999999999"}, {"3601"}, {"0"}, {"-1"}, {"nan"}, {"inf"}, {"2s"}, {""}, {"1", "2"},
    };
    for (const auto& args : refused) {
        const RunResult r = runProgram(eval, "", args);
        EXPECT_EQ(r.exitCode, 2) << args[0] << "\n" << endingOf(r);
        EXPECT_EQ(r.errors, EvalUsage) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
    }
    const RunResult r = runProgram(eval, "", {"0.05"});
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);
    EXPECT_NE(r.out.find("\nchecksum: "), std::string::npos) << r.out;
}

// The probe's time on a book of one position: the records it was given,
// those a probe drew among (no more than the bound) and the book's move.
TEST(MeasuringTools, BookTimesProbesOfABookOfOnePosition) {
    const std::string book = toolCommand("VARLOK_BOOK");
    if (book.empty())
        GTEST_SKIP() << "no varlok-book in this build";
    const std::vector<std::vector<std::string>> refused = {
        {"--help"}, {"0"}, {"16777217"}, {"-1"}, {"1e6"}, {""}, {"10", "0"}, {"10", "100001"}, {"10", "2", "3"},
    };
    for (const auto& args : refused) {
        const RunResult r = runProgram(book, "", args);
        EXPECT_EQ(r.exitCode, 2) << args[0] << "\n" << endingOf(r);
        EXPECT_EQ(r.errors, BookUsage) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
    }
    const struct {
        std::string records;
        std::string drawn;
    } runs[] = {{"1000", "1000"}, {"70000", "65536"}};
    for (const auto& run : runs) {
        const RunResult r = runProgram(book, "", {run.records, "3"});
        EXPECT_EQ(r.exitCode, 0) << endingOf(r);
        const std::regex form("records: " + run.records + "\nrecords drawn among: " + run.drawn
                              + "\nprobes: 3\nseconds: [0-9]+\\.[0-9]{3}\nmilliseconds per probe: [0-9]+\\.[0-9]{3}\n"
                                "move: g2f3\n");
        EXPECT_TRUE(std::regex_match(r.out, form)) << r.out;
    }
}

}  // namespace
}  // namespace varlok::testing
