// The whole move choice on the thread pool: four threads searching, the
// client getting the move, and the stop and ponder signals crossing
// threads. These run under ThreadSanitizer in CI.
#include "search/move_choice.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/bitboard.h"
#include "board/display.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "eval/weights.h"
#include "game_setup.h"
#include "interface/search_commands.h"
#include "platform/output.h"
#include "platform/sync.h"
#include "pool_reset.h"
#include "rule_settings_guard.h"
#include "search/signals.h"
#include "search/tables.h"
#include "search/thread.h"
#include "search/tt.h"

namespace varlok {
namespace {

const char* const MiddleGame = "wfw5/wks1ma2/wn1wa3/aa6/5AA1/4N2W/2AAMSKW/4WWFW w 8 1";

// What the search hands back, recorded on the search thread and read by
// the test only after the search has ended.
class RecordingClient final : public SearchClient {
public:
    void recordMove(const std::string& text) override {
        moves.push_back(text);
        if (atRecord)
            atRecord();
    }
    void setHint(Move ponder) override { hint = ponder; }
    void finished() override {
        ++finishedCount;
        if (atFinish)
            atFinish();
    }

    std::vector<std::string> moves;
    std::function<void()> atFinish;  // runs on the search thread as the engine becomes free
    std::function<void()> atRecord;  // runs on the search thread as the move is recorded
    Move hint = NoMove;
    int finishedCount = 0;
};

class MoveChoiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { evalInit(100, 100, 100); }

    void SetUp() override {
        guard = std::make_unique<testing::RuleSettingsGuard>();
        ASSERT_TRUE(testing::setUpGame(pos, 1, MiddleGame));
        mainTable.resize_mb(8);
        currentTable = &mainTable;
        threadPool.configure(4, 4, 5);
        threadPool.init();
        moveChoice = choose_move;
        savedMask = msgMask;
        msgMask = 0;  // console form without board and lines: the test reads the client
    }

    void TearDown() override {
        testing::resetSearchPool();
        mainTable.resize_mb(0);
        rootLines.clear();
        msgMask = savedMask;
        guard.reset();
    }

    SearchStart startOf(const SearchLimits& limits) {
        SearchStart start;
        start.limits = limits;
        start.settings.ownBook = false;
        start.client = &client;
        return start;
    }

    void expectOneLegalMove() {
        ASSERT_EQ(client.moves.size(), 1u);
        bool legal = false;
        for (const ScoredMove& sm : LegalMoveList(pos))
            legal |= moveText(sm.move, &pos, false) == client.moves[0];
        EXPECT_TRUE(legal) << client.moves[0];
        EXPECT_EQ(client.finishedCount, 1);
    }

    std::unique_ptr<testing::RuleSettingsGuard> guard;
    Position pos;
    RecordingClient client;
    uint32_t savedMask = 0;
};

TEST_F(MoveChoiceTest, FourThreadsToAFixedDepth) {
    SearchLimits limits;
    limits.depth = 7;
    threadPool.start_search(pos, startOf(limits));
    threadPool.wait_search_done();
    expectOneLegalMove();
    EXPECT_GT(splitPointsOpened.load(), 0u);
}

TEST_F(MoveChoiceTest, InfiniteSearchEndsAtStop) {
    SearchLimits limits;
    limits.infinite = 1;
    threadPool.start_search(pos, startOf(limits));
    searchSignals.stopRequested = true;
    threadPool.main_thread().wake();
    threadPool.wait_search_done();
    expectOneLegalMove();
}

TEST_F(MoveChoiceTest, PonderhitAfterTheLastIterationEndsThePonderSearch) {
    SearchLimits limits;
    limits.ponder = 1;
    limits.depth = 3;
    threadPool.start_search(pos, startOf(limits));
    // The search waits for the front end once its iterations are done.
    while (!searchSignals.stopAtPonderhit.load())
        std::this_thread::yield();
    EXPECT_TRUE(client.moves.empty());
    searchSignals.stopRequested = true;
    threadPool.main_thread().wake();
    threadPool.wait_search_done();
    expectOneLegalMove();
}

// What the seams of the test below do, set before each search. The seams
// are plain function pointers, so they reach this through globals.
struct StopPointMeeting {
    const char* command = "";  // run by the search's seam, when not empty
    bool parkSearch = false;   // the search's seam waits for the release
    AutoResetEvent searchParked;
    AutoResetEvent searchReleased;
};
StopPointMeeting meeting;

void atTheSearchsStopPoint() {
    if (*meeting.command)
        stopCommand(meeting.command);
    if (meeting.parkSearch) {
        meeting.searchParked.set();
        meeting.searchReleased.wait();
    }
}

// "ponderhit" has ended the ponder: the search takes its next step, and the
// command goes on once the search has reached its stop point.
void betweenThePonderhitsSteps() {
    meeting.searchReleased.set();
    while (!searchSignals.stopAtPonderhit.load())
        std::this_thread::yield();
}

// A "ponderhit", "stop" or "quit" that meets a ponder or infinite search at
// its stop point ends it with its move, however the command's steps and the
// search's fall: the seams run one side between the two steps of the other
// (the search marks its stop point, then reads whether it still ponders;
// "ponderhit" ends the ponder, then reads whether the search is at its stop
// point). No further command comes, so a search that missed the command
// would wait for ever: the wait for its end is bounded far above the
// milliseconds a one-ply search takes, and then a "stop" frees it.
TEST_F(MoveChoiceTest, ACommandMeetingTheStopPointEndsTheSearch) {
    const struct {
        const char* name;
        bool ponder;
        const char* command;
        bool commandBetweenTheSearchsSteps;  // else "ponderhit" with the search's second step between its own
    } cases[] = {
        {"ponderhit inside the search's steps", true, "ponderhit", true},
        {"the search's second step inside ponderhit's", true, "ponderhit", false},
        {"stop", true, "stop", true},
        {"quit", true, "quit", true},
        {"infinite, stop", false, "stop", true},
        {"infinite, ponderhit", false, "ponderhit", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client = RecordingClient{};
        AutoResetEvent ended;
        client.atFinish = [&ended] { ended.set(); };
        meeting.command = c.commandBetweenTheSearchsSteps ? c.command : "";
        meeting.parkSearch = !c.commandBetweenTheSearchsSteps;
        atStopPointSeam = atTheSearchsStopPoint;
        atPonderhitSeam = c.commandBetweenTheSearchsSteps ? nullptr : betweenThePonderhitsSteps;

        SearchLimits limits;
        limits.depth = 1;
        limits.ponder = c.ponder;
        limits.infinite = !c.ponder;
        threadPool.start_search(pos, startOf(limits));
        if (!c.commandBetweenTheSearchsSteps) {
            meeting.searchParked.wait();
            stopCommand(c.command);
        }
        const bool endedByItself = ended.waitFor(60000);
        EXPECT_TRUE(endedByItself) << "the search waits for a stop after " << c.command;
        if (!endedByItself)
            stopCommand("stop");
        threadPool.wait_search_done();
        atStopPointSeam = nullptr;
        atPonderhitSeam = nullptr;
        client.atFinish = nullptr;
        expectOneLegalMove();
    }
}

TEST_F(MoveChoiceTest, NodeLimitStopsTheSearch) {
    SearchLimits limits;
    limits.nodes = 20000;
    threadPool.start_search(pos, startOf(limits));
    threadPool.wait_search_done();
    expectOneLegalMove();
}

// The engine becomes free only once its last lines are out: a command the
// loop serves from then on answers after them, never inside them. The
// client's end is the moment the loop would see the engine free; by then
// "bestmove" (UCI) and the console's result line must have been written,
// and a line read meanwhile has been told to wait for the search's end.
TEST_F(MoveChoiceTest, TheLastLinesAreOutBeforeTheEngineIsFree) {
    const struct {
        bool uci;
        uint32_t mask;
        const char* lastLine;  // its start
    } cases[] = {
        {true, 0, "bestmove "},
        {false, 0, "  WHITE moves "},
        {false, 0x4, "  WHITE moves "},
    };
    for (const auto& c : cases) {
        std::ostringstream written;
        std::string writtenAtFinish;
        bool endingAtFinish = false;
        client.atFinish = [&] {
            writtenAtFinish = written.str();
            endingAtFinish = searchEnding.load();
        };
        msgMask = c.mask;
        SearchLimits limits;
        limits.depth = 2;
        SearchStart start = startOf(limits);
        start.uci = c.uci;
        std::streambuf* const standardOut = std::cout.rdbuf(written.rdbuf());
        threadPool.start_search(pos, start);
        threadPool.wait_search_done();
        std::cout.rdbuf(standardOut);
        client.atFinish = nullptr;

        bool found = false;
        std::istringstream lines(writtenAtFinish);
        for (std::string line; std::getline(lines, line);)
            found |= line.rfind(c.lastLine, 0) == 0;
        EXPECT_TRUE(found) << c.lastLine << " missing at the end:\n" << writtenAtFinish;
        EXPECT_EQ(writtenAtFinish, written.str()) << "written after the end";
        EXPECT_TRUE(endingAtFinish);
    }
}

// The console's board after the engine's move and its result line go out
// under one hold of the output lock: an answer of the command loop written
// while the search ends (here as the move is recorded, between the two
// steps that write them) comes before both or after both, never between.
TEST_F(MoveChoiceTest, TheConsolesBoardAndResultLineGoOutTogether) {
    std::ostringstream written;
    client.atRecord = [] { writeLockedLine("an answer"); };
    SearchLimits limits;
    limits.depth = 2;
    std::streambuf* const standardOut = std::cout.rdbuf(written.rdbuf());
    threadPool.start_search(pos, startOf(limits));
    threadPool.wait_search_done();
    std::cout.rdbuf(standardOut);
    client.atRecord = nullptr;

    const std::string out = written.str();
    const size_t board = out.find(" +---+");
    const size_t result = out.find("  WHITE moves ");
    const size_t answer = out.find("an answer\n");
    ASSERT_NE(board, std::string::npos) << out;
    ASSERT_NE(result, std::string::npos) << out;
    ASSERT_NE(answer, std::string::npos) << out;
    EXPECT_TRUE(answer < board || answer > result) << out;
}

}  // namespace
}  // namespace varlok
