// A book whose records all belong to the start position, far more of them
// than any real book holds: the engine answers "go" with a time limit, and
// "go" followed at once by "stop" or "quit", with the book's move, read
// from no more records than the probe's bound. The last record, past the
// bound, is a heavy other move that "Best Book Move" would always take if
// it were read: an engine that read the whole run answers with it, after a
// wait that grows with the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine_runner.h"

namespace varlok::testing {
namespace {

constexpr uint64_t StartBookKey = 0x6f6e3d8260fe9385ull;  // the start position of "magician"
constexpr uint16_t BookMove = 917;                        // g2f3
constexpr uint16_t PastTheBoundMove = 202;                // d1c2

// The run's folder and the book in it, removed at the end of the test.
class OnePositionBook : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeWorkDir();
        std::string bytes;
        for (int i = 0; i < Records; ++i)
            appendRecord(bytes, i + 1 < Records ? BookMove : PastTheBoundMove, i + 1 < Records ? 1 : 65535);
        std::ofstream(dir + "/one-position.bin", std::ios::binary) << bytes;
    }

    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }

    static void appendRecord(std::string& bytes, uint16_t move, uint16_t weight) {
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += char((StartBookKey >> shift) & 0xFF);
        bytes += char(move >> 8);
        bytes += char(move & 0xFF);
        bytes += char(weight >> 8);
        bytes += char(weight & 0xFF);
        bytes.append(4, '\0');
    }

    // 4.8 MB: four times the probe's bound, small enough to write quickly.
    static constexpr int Records = 300000;
    std::string dir;
};

TEST_F(OnePositionBook, GivesItsMoveToATimedGoAndAfterStopOrQuit) {
    const struct {
        const char* name;
        std::vector<SessionStep> ending;
    } cases[] = {
        {"go wtime 1000 btime 1000", {{"go wtime 1000 btime 1000", "bestmove"}, {"quit", ""}}},
        {"stop", {{"go wtime 1000 btime 1000", ""}, {"stop", "bestmove"}, {"quit", ""}}},
        {"quit", {{"go wtime 1000 btime 1000", ""}, {"quit", ""}}},
    };
    for (const auto& c : cases) {
        std::vector<SessionStep> steps = {{"uci", "uciok"},
                                          {"setoption name Book File value one-position.bin", ""},
                                          {"setoption name Best Book Move value true", ""},
                                          {"position startpos", ""}};
        steps.insert(steps.end(), c.ending.begin(), c.ending.end());
        const SessionResult r = runSession(programCommand(), steps, {}, dir);
        std::vector<std::string> bestMoves;
        for (const std::string& line : linesOf(r.out))
            if (line.rfind("bestmove ", 0) == 0)
                bestMoves.push_back(line);
        ASSERT_EQ(bestMoves.size(), 1u) << c.name << "\n" << r.out;
        EXPECT_EQ(bestMoves[0].rfind("bestmove g2f3 ponder ", 0), 0u) << c.name << "\n" << bestMoves[0];
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << endingOf(r);
    }
}

}  // namespace
}  // namespace varlok::testing
