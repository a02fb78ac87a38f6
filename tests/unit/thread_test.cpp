#include "search/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/bitboard.h"
#include "board/gameend.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/values.h"
#include "eval/evaluate.h"
#include "eval/weights.h"
#include "game_setup.h"
#include "pool_reset.h"
#include "interface/io.h"
#include "interface/options.h"
#include "rule_settings_guard.h"
#include "search/search.h"
#include "search/signals.h"
#include "search/tables.h"
#include "search/timeman.h"
#include "search/tt.h"

using namespace varlok;

namespace {

// What the move choice stand-in saw on the main thread.
struct SeenBySearch {
    std::thread::id thread;
    int runs = 0;
    bool stopWasClear = false;
    bool rootStateIsOwn = false;
    bool rootOwnedByMain = false;
    uint64_t rootNodes = 1;
    Key rootKey = 0;
    int32_t depthLimit = 0;
    std::vector<Move> rootMoves;
};
SeenBySearch seen;

void recordSearch() {
    seen.thread = std::this_thread::get_id();
    ++seen.runs;
    seen.stopWasClear = !searchSignals.stopRequested;
    seen.rootStateIsOwn = rootPosition.st == &rootPosition.initialState;
    seen.rootOwnedByMain = rootPosition.ownerThread == &threadPool.main_thread();
    seen.rootNodes = rootPosition.nodeCount;
    seen.rootKey = rootPosition.st->key;
    seen.depthLimit = searchLimits.depth;
    seen.rootMoves.clear();
    for (const RootLine& line : rootLines)
        seen.rootMoves.push_back(line.line[0]);
}

AutoResetEvent searchEntered;
AutoResetEvent searchReleased;
void blockUntilReleased() {
    searchEntered.set();
    searchReleased.wait();
}

class ThreadPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        guard = std::make_unique<varlok::testing::RuleSettingsGuard>();
        settings = DefaultSettings;
        applySettings();
        ASSERT_TRUE(varlok::testing::setUpGame(pos, 1, startFen));
        seen = SeenBySearch{};
    }

    void TearDown() override {
        varlok::testing::resetSearchPool();
        guard.reset();
    }

    // The pool's three settings, changed one at a time as the options do.
    struct PoolSettings {
        int32_t threads;
        int32_t minSplitDepth;
        int32_t maxPerSplitPoint;
    };
    static constexpr PoolSettings DefaultSettings{1, 4, 5};
    static inline PoolSettings settings = DefaultSettings;

    static void applySettings() {
        threadPool.configure(settings.threads, settings.minSplitDepth, settings.maxPerSplitPoint);
    }

    static void set(const std::string& name, const std::string& value) {
        const int32_t n = std::stoi(value);
        (name == "Threads" ? settings.threads : name == "Min Split Depth" ? settings.minSplitDepth
                                                                          : settings.maxPerSplitPoint) = n;
        applySettings();
    }

    static void startSearch(const Position& pos, const SearchLimits& limits,
                            const std::vector<Move>& searchMoves = {}, const StateQueueOwner& states = nullptr) {
        SearchStart start;
        start.limits = limits;
        start.searchMoves = searchMoves;
        start.states = states;
        threadPool.start_search(pos, start);
    }

    void startAndWait(const SearchLimits& limits, const std::vector<Move>& searchMoves = {},
                      const StateQueueOwner& states = nullptr) {
        startSearch(pos, limits, searchMoves, states);
        threadPool.wait_search_done();
    }

    static std::vector<uint64_t> indexes() {
        std::vector<uint64_t> result;
        for (const auto& thread : threadPool.threads)
            result.push_back(thread->index);
        return result;
    }

    std::unique_ptr<varlok::testing::RuleSettingsGuard> guard;
    Position pos;
};

TEST_F(ThreadPoolTest, FollowsTheThreadOptions) {
    set("Threads", "3");
    set("Min Split Depth", "5");
    set("Max Threads per Split Point", "6");
    threadPool.init();
    // Right after start-up the main thread may not be idle yet: this waits for it.
    threadPool.wait_search_done();
    EXPECT_FALSE(threadPool.main_thread().thinking);
    EXPECT_EQ(indexes(), (std::vector<uint64_t>{0, 1, 2}));
    EXPECT_NE(dynamic_cast<MainThread*>(threadPool.threads[0].get()), nullptr);
    ASSERT_NE(threadPool.timer, nullptr);
    EXPECT_EQ(threadPool.timer->index, 0u);
    EXPECT_EQ(threadPool.minimumSplitDepth, 10);
    EXPECT_EQ(threadPool.maxThreadsPerSplitPoint, 6);

    // Fewer threads: taken from the back; more: numbered on.
    set("Threads", "1");
    EXPECT_EQ(indexes(), (std::vector<uint64_t>{0}));
    set("Threads", "4");
    EXPECT_EQ(indexes(), (std::vector<uint64_t>{0, 1, 2, 3}));

    threadPool.exit();
    EXPECT_TRUE(threadPool.threads.empty());
    EXPECT_EQ(threadPool.timer, nullptr);
    // And up again.
    threadPool.init();
    EXPECT_EQ(indexes(), (std::vector<uint64_t>{0, 1, 2, 3}));
}

TEST_F(ThreadPoolTest, StartSearchHandsTheSearchOverToTheMainThread) {
    set("Threads", "2");
    threadPool.init();
    moveChoice = recordSearch;

    const LegalMoveList legal(pos);
    ASSERT_GE(legal.size(), 3);
    pos.nodeCount = 77;
    searchSignals.stopRequested = true;
    SearchLimits limits;
    limits.depth = 7;
    startAndWait(limits);

    EXPECT_EQ(seen.runs, 1);
    EXPECT_NE(seen.thread, std::this_thread::get_id());
    EXPECT_TRUE(seen.stopWasClear);
    EXPECT_TRUE(seen.rootStateIsOwn);
    EXPECT_TRUE(seen.rootOwnedByMain);
    EXPECT_EQ(seen.rootNodes, 0u);
    EXPECT_EQ(seen.rootKey, pos.st->key);
    EXPECT_EQ(seen.depthLimit, 7);
    std::vector<Move> legalMoves;
    for (const ScoredMove& m : legal)
        legalMoves.push_back(m.move);
    EXPECT_EQ(seen.rootMoves, legalMoves);

    // "searchmoves": the listed legal moves, in generation order.
    const Move illegal = legal.moves[0].move ^ 0x3F;
    ASSERT_FALSE(legal.contains(illegal));
    startAndWait(limits, {legal.moves[2].move, illegal, legal.moves[0].move});
    EXPECT_EQ(seen.runs, 2);
    EXPECT_EQ(seen.rootMoves, (std::vector<Move>{legal.moves[0].move, legal.moves[2].move}));
}

TEST_F(ThreadPoolTest, TheSearchSharesTheStateQueueUntilAnotherOneComes) {
    set("Threads", "1");
    threadPool.init();
    StateQueueOwner first = std::make_shared<StateQueue>();
    const std::weak_ptr<StateQueue> firstWatch = first;

    startAndWait(SearchLimits{}, {}, first);
    EXPECT_EQ(searchStates, first);
    // The caller lets go; a second search of the same position hands over
    // no queue, and the one the position links into stays alive.
    first.reset();
    startAndWait(SearchLimits{});
    EXPECT_FALSE(firstWatch.expired());
    // A new position's queue replaces it, and the old one is freed.
    const StateQueueOwner second = std::make_shared<StateQueue>();
    startAndWait(SearchLimits{}, {}, second);
    EXPECT_TRUE(firstWatch.expired());
    EXPECT_EQ(searchStates, second);
}

// The state records the search's root links into, read on the main thread
// after the caller has set up its position anew.
struct RootChain {
    std::vector<const PositionState*> records;
    std::vector<Key> keys;
    bool repetitionSeen = false;
};
RootChain rootChain;
void readRootChainWhenReleased() {
    blockUntilReleased();
    rootChain = RootChain{};
    for (const PositionState* s = rootPosition.st; s; s = s->previous) {
        rootChain.records.push_back(s);
        rootChain.keys.push_back(s->key);
    }
    rootChain.repetitionSeen = isSearchDraw(rootPosition) && !isDrawNoRepetition(rootPosition);
}

TEST_F(ThreadPoolTest, TheSearchOwnsEveryStateRecordItCanReach) {
    set("Threads", "1");
    threadPool.init();
    // A capture, then four plies back to the position after it: the root
    // repeats the position four plies before, and no repetition test of
    // the search looks further back than that capture.
    ASSERT_TRUE(varlok::testing::setUpGame(pos, 1, "k6w/8/8/8/8/8/8/K5wW w 0 1"));
    StateQueueOwner states = std::make_shared<StateQueue>();
    for (std::string text : {"h1g1", "a8b8", "a1b1", "b8a8", "b1a1"}) {
        const Move m = findLegalMove(pos, text);
        ASSERT_NE(m, NoMove) << text;
        states->emplace_back();
        do_move(pos, m, states->back());
    }
    ASSERT_EQ(pos.st->pliesSinceCapture, 4);
    std::vector<Key> reachable;
    for (const PositionState* s = pos.st; reachable.size() < 5; s = s->previous)
        reachable.push_back(s->key);

    moveChoice = readRootChainWhenReleased;
    startSearch(pos, SearchLimits{}, {}, states);
    searchEntered.wait();
    // The caller sets its position up anew, as "d" does while a search
    // runs, and even its records change: none of it reaches the search.
    const Position* const caller = &pos;
    const bool setUpAnew = varlok::testing::setUpGame(pos, 1, startFen);
    for (PositionState& record : *states)
        record = PositionState{};
    searchReleased.set();
    threadPool.wait_search_done();
    ASSERT_TRUE(setUpAnew);

    EXPECT_EQ(rootChain.keys, reachable);
    EXPECT_TRUE(rootChain.repetitionSeen);
    for (const PositionState* record : rootChain.records) {
        const auto address = reinterpret_cast<uintptr_t>(record);
        EXPECT_FALSE(address >= reinterpret_cast<uintptr_t>(caller) &&
                     address < reinterpret_cast<uintptr_t>(caller + 1));
        EXPECT_TRUE(std::none_of(states->begin(), states->end(),
                                 [record](const PositionState& own) { return &own == record; }));
    }
}

TEST_F(ThreadPoolTest, ThreadsChangeDuringASearchOnlyAtTheNextStart) {
    set("Threads", "1");
    threadPool.init();
    moveChoice = blockUntilReleased;
    startSearch(pos, SearchLimits{});
    searchEntered.wait();

    set("Threads", "3");
    EXPECT_EQ(threadPool.threads.size(), 1u);
    EXPECT_EQ(threadPool.minimumSplitDepth, 2 * settings.minSplitDepth);
    // So do the split options, which the search's splits read without a lock.
    const int32_t minSplitDepthBefore = threadPool.minimumSplitDepth;
    const int32_t maxPerSplitPointBefore = threadPool.maxThreadsPerSplitPoint;
    set("Min Split Depth", "6");
    set("Max Threads per Split Point", "7");
    EXPECT_EQ(threadPool.minimumSplitDepth, minSplitDepthBefore);
    EXPECT_EQ(threadPool.maxThreadsPerSplitPoint, maxPerSplitPointBefore);
    searchReleased.set();
    threadPool.wait_search_done();
    EXPECT_EQ(threadPool.threads.size(), 1u);
    EXPECT_EQ(threadPool.maxThreadsPerSplitPoint, maxPerSplitPointBefore);

    startSearch(pos, SearchLimits{});
    EXPECT_EQ(threadPool.threads.size(), 3u);
    EXPECT_EQ(threadPool.minimumSplitDepth, 12);
    EXPECT_EQ(threadPool.maxThreadsPerSplitPoint, 7);
    searchEntered.wait();
    searchReleased.set();
}

// The move choice of a "go movetime 100": starts the timer and waits for
// the stop (for 10 s at most, so that a broken timer fails instead of hanging).
int64_t stopSeenAfterMs = -1;
void waitForTheTimer() {
    threadPool.timer->periodMs = 10;
    threadPool.timer->wake();
    const int64_t giveUp = nowMs() + 10000;
    while (!searchSignals.stopRequested && nowMs() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (searchSignals.stopRequested)
        stopSeenAfterMs = nowMs() - searchStartMs;
    threadPool.timer->periodMs = 0;
}

TEST_F(ThreadPoolTest, TheTimerStopsASearchAtItsMoveTime) {
    set("Threads", "1");
    threadPool.init();
    moveChoice = waitForTheTimer;
    SearchLimits limits;
    limits.moveTime = 100;
    stopSeenAfterMs = -1;
    startAndWait(limits);
    EXPECT_GE(stopSeenAfterMs, 100);

    // The next search starts with the stop cleared.
    moveChoice = recordSearch;
    startAndWait(limits);
    EXPECT_TRUE(seen.stopWasClear);
}

// Splitting as the search does it, from the main thread's search.
struct SplitOutcome {
    bool freeHelper = false;
    Value value = 0;
    Move bestMove = 0;
    uint32_t openSplitPoints = 1;
    bool currentSplitPointRestored = false;
    Value valueWithAllSplitPointsOpen = 0;
};
SplitOutcome splitOutcome;

void splitAlone() {
    MainThread& main = threadPool.main_thread();
    SplitOutcome& out = splitOutcome;
    out.freeHelper = threadPool.has_free_helper(main);
    if (out.freeHelper)
        return;
    PlyFrame frames[4] = {};
    Move best = 1234;
    out.value = threadPool.split(rootPosition, frames + 1, -100, 100, 42, &best, 10, NoMove, 1, nullptr, PV_NODE);
    out.bestMove = best;
    out.openSplitPoints = main.splitPointCount;
    out.currentSplitPointRestored = main.currentSplitPoint == nullptr;

    main.splitPointCount = MaxSplitPointsPerThread;
    out.valueWithAllSplitPointsOpen =
        threadPool.split(rootPosition, frames + 1, -100, 100, 43, &best, 10, NoMove, 1, nullptr, PV_NODE);
    main.splitPointCount = 0;
}

TEST_F(ThreadPoolTest, WithOneThreadASplitFindsNobodyAndChangesNothing) {
    set("Threads", "1");
    threadPool.init();
    moveChoice = splitAlone;
    splitOutcome = SplitOutcome{};
    startAndWait(SearchLimits{});
    EXPECT_FALSE(splitOutcome.freeHelper);
    EXPECT_EQ(splitOutcome.value, 42);
    EXPECT_EQ(splitOutcome.bestMove, 1234u);
    EXPECT_EQ(splitOutcome.openSplitPoints, 0u);
    EXPECT_TRUE(splitOutcome.currentSplitPointRestored);
    EXPECT_EQ(splitOutcome.valueWithAllSplitPointsOpen, 43);

    // With a second thread idle, there is help.
    set("Threads", "2");
    splitOutcome = SplitOutcome{};
    startAndWait(SearchLimits{});
    EXPECT_TRUE(splitOutcome.freeHelper);
}

// A fixed-depth search on the main thread with helpers at split points,
// the way iterative deepening runs it (one line, full window).
struct SplitSearch {
    int32_t plies = 0;
    bool sleepWhileIdle = true;
    Value value = 0;
    Move best = NoMove;
};
SplitSearch splitSearch;

void searchWithHelpers() {
    threadPool.sleepWhileIdle = splitSearch.sleepWhileIdle;
    rootColor = rootPosition.sideToMove;
    for (Color c : {WHITE, BLACK})
        rootPieceMaterial[c] = rootPosition.st->npm[c];
    resetMoveLog(rootPosition);
    lineCount = 1;
    currentLineIndex = 0;
    std::vector<PlyFrame> frames(104, PlyFrame{});
    frames[0].currentMove = NullMove;
    for (int32_t d = 1; d <= splitSearch.plies; ++d) {
        splitSearch.value = search<ROOT_NODE>(rootPosition, frames.data() + 1, -InfiniteValue, InfiniteValue, d * OnePly);
        sort_root_lines(0, uint32_t(rootLines.size()));
    }
    splitSearch.best = rootLines[0].line[0];
    threadPool.sleepWhileIdle = true;
}

TEST_F(ThreadPoolTest, HelpersSearchAtSplitPointsAndAllGoIdleAfterwards) {
    evalInit(100, 100, 100);
    mainTable.resize_mb(4);
    currentTable = &mainTable;
    drawScore[WHITE] = drawScore[BLACK] = 0;
    set("Min Split Depth", "4");
    set("Max Threads per Split Point", "4");
    moveChoice = searchWithHelpers;

    for (const char* threads : {"1", "4"})
        for (const bool sleeping : {true, false}) {
            SCOPED_TRACE(std::string(threads) + (sleeping ? " sleeping" : " spinning"));
            if (threadPool.threads.empty()) {
                set("Threads", threads);
                threadPool.init();
            }
            set("Threads", threads);
            for (const auto& thread : threadPool.threads)
                std::fill(std::begin(thread->materialTable().records), std::end(thread->materialTable().records),
                          MaterialRecord{});
            mainTable.clear();
            historyTable.clear();
            gainTable.clear();
            splitSearch = SplitSearch{6, sleeping};
            splitPointsOpened = 0;
            splitPointJoins = 0;
            startAndWait(SearchLimits{});

            EXPECT_GT(splitSearch.value, -MateInMaxPlyValue);
            EXPECT_LT(splitSearch.value, MateInMaxPlyValue);
            EXPECT_TRUE(LegalMoveList(pos).contains(splitSearch.best));
            for (const auto& thread : threadPool.threads) {
                EXPECT_FALSE(thread->searching) << thread->index;
                EXPECT_EQ(thread->splitPointCount, 0u) << thread->index;
            }
            // Helpers joined split points. Whether a joined helper still
            // found a move to search depends on the machine's load, so
            // only the joins are certain: a master waits for every thread
            // it recruited to join and leave.
            EXPECT_EQ(splitPointsOpened > 0, threadPool.threads.size() > 1);
            EXPECT_EQ(splitPointJoins > 0, threadPool.threads.size() > 1);
        }
    mainTable.resize_mb(0);
    rootColor = WHITE;
    rootPieceMaterial[WHITE] = rootPieceMaterial[BLACK] = 0;
    rootLines.clear();
}

// Availability on thread objects that run no operating-system thread.
TEST(ThreadAvailability, AWaitingMasterHelpsOnlyThoseWorkingForIt) {
    ASSERT_TRUE(threadPool.threads.empty());
    auto master = std::make_unique<Thread>(1);
    threadPool.threads.push_back(std::make_unique<Thread>(2));
    Thread& other = *threadPool.threads[0];

    EXPECT_TRUE(threadPool.has_free_helper(*master));
    other.searching = true;
    EXPECT_FALSE(threadPool.has_free_helper(*master));
    // Idle but waiting at its own split point: available only to a thread
    // that works there.
    other.searching = false;
    other.splitPointCount = 1;
    other.splitPoints[0].workerMask = uint64_t(1) << other.index;
    EXPECT_FALSE(threadPool.has_free_helper(*master));
    other.splitPoints[0].workerMask = (uint64_t(1) << other.index) | (uint64_t(1) << master->index);
    EXPECT_TRUE(threadPool.has_free_helper(*master));
    threadPool.threads.clear();
    EXPECT_FALSE(threadPool.has_free_helper(*master));
}

TEST(ThreadAvailability, ACutoffAnywhereUpTheSplitChainIsSeen) {
    auto thread = std::make_unique<Thread>(3);
    EXPECT_FALSE(thread->cutoff_in_split_chain());
    SplitPoint& outer = thread->splitPoints[0];
    SplitPoint& inner = thread->splitPoints[1];
    outer.parentSplitPoint = nullptr;
    inner.parentSplitPoint = &outer;
    outer.cutoff = false;
    inner.cutoff = false;
    thread->currentSplitPoint = &inner;
    EXPECT_FALSE(thread->cutoff_in_split_chain());
    outer.cutoff = true;
    EXPECT_TRUE(thread->cutoff_in_split_chain());
    thread->currentSplitPoint = &outer;
    outer.cutoff = false;
    inner.cutoff = true;
    EXPECT_FALSE(thread->cutoff_in_split_chain());
}

// The node limit counts the threads still working at split points.
TEST(NodeLimit, CountsTheNodesOfEveryThreadAtEverySplitPoint) {
    ASSERT_TRUE(threadPool.threads.empty());
    threadPool.threads.push_back(std::make_unique<Thread>(0));
    Thread& master = *threadPool.threads[0];
    Position worker1, worker2;
    worker1.nodeCount = 60;
    worker2.nodeCount = 1000;
    SplitPoint& sp = master.splitPoints[0];
    sp.nodes = 100;
    std::fill(std::begin(sp.workerPositions), std::end(sp.workerPositions), nullptr);
    sp.workerPositions[1] = &worker1;
    sp.workerPositions[2] = &worker2;  // has left: its bit is clear
    // The master is in the mask before it has joined its own split point.
    sp.workerMask = 0b011;
    master.splitPointCount = 1;
    rootPosition.nodeCount = 40;

    searchSignals.clear();
    searchLimits = SearchLimits{};
    searchStartMs = nowMs();
    searchLimits.nodes = 201;
    check_time_limits();
    EXPECT_FALSE(searchSignals.stopRequested);
    searchLimits.nodes = 200;
    check_time_limits();
    EXPECT_TRUE(searchSignals.stopRequested);

    threadPool.threads.clear();
    searchSignals.clear();
    searchLimits = SearchLimits{};
    rootPosition.nodeCount = 0;
}

}  // namespace
