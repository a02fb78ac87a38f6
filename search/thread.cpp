#include "search/thread.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "platform/output.h"
#include "search/search.h"
#include "search/signals.h"
#include "search/tables.h"
#include "search/timeman.h"

namespace varlok {

namespace {

// The timer's wait when no search runs: as good as forever.
constexpr int64_t NoPeriodWaitMs = 2147483647;

[[nodiscard]] constexpr uint64_t bitOf(uint64_t index) { return uint64_t(1) << index; }

}  // namespace

// --- Thread ---------------------------------------------------------------

Thread::Thread(uint64_t index) : materialRecords(std::make_unique<MaterialTable>()), index(index) {}

Thread::~Thread() { stop(); }

void Thread::start() {
    if (!osThread.start([this] { work_loop(); })) {
        // Other threads may wait on locks held by this one's creator, so the
        // process ends at once, without running the destructors that would
        // join them.
        std::cout.flush();
        std::cerr << "Failed to create thread number " << index << std::endl;
        std::_Exit(1);
    }
}

void Thread::stop() {
    if (!osThread.running())
        return;
    exitRequested.store(true, std::memory_order_relaxed);
    wake();
    osThread.join();
}

void Thread::wake() {
    lock.enter();
    wakeEvent.set();
    lock.leave();
}

bool Thread::cutoff_in_split_chain() const {
    for (const SplitPoint* sp = currentSplitPoint.load(std::memory_order_relaxed); sp; sp = sp->parentSplitPoint)
        if (sp->cutoff.load(std::memory_order_relaxed))
            return true;
    return false;
}

void Thread::work_loop() {
    // A master entering from split waits here for its own split point; it
    // may meanwhile help threads that work for it there.
    SplitPoint* const waitedFor =
        splitPointCount.load(std::memory_order_relaxed) > 0 ? currentSplitPoint.load(std::memory_order_relaxed) : nullptr;
    const auto finished = [waitedFor] {
        return waitedFor && waitedFor->workerMask.load(std::memory_order_relaxed) == 0;
    };

    while (!finished()) {
        // Sleep while idle; with sleepWhileIdle off an idle thread spins
        // through the loop instead, to be recruited with the least delay.
        while ((!searching.load(std::memory_order_relaxed) && threadPool.sleepWhileIdle.load(std::memory_order_relaxed))
               || exitRequested.load(std::memory_order_relaxed)) {
            if (exitRequested.load(std::memory_order_relaxed))
                return;
            lock.enter();
            if (finished()) {
                lock.leave();
                break;
            }
            if (!searching.load(std::memory_order_relaxed) && !exitRequested.load(std::memory_order_relaxed)) {
                lock.leave();
                wakeEvent.wait();
                lock.enter();
            }
            lock.leave();
        }
        if (!searching.load(std::memory_order_relaxed))
            continue;

        // Recruited: the recruiting master set currentSplitPoint under the
        // pool lock.
        threadPool.lock.enter();
        SplitPoint* const sp = currentSplitPoint.load(std::memory_order_relaxed);
        threadPool.lock.leave();

        // Search on an own copy of the node whose state record is its own,
        // so nothing this thread makes is shared.
        Position pos = sp->position;
        pos.initialState = *sp->position.st;
        pos.st = &pos.initialState;
        pos.nodeCount = 0;
        pos.statistics = {};
        pos.ownerThread = this;
        pos.moveStackCount = 0;
        splitPointJoins.fetch_add(1, std::memory_order_relaxed);
        const std::string fen = toFen(pos);
        setInitialFen(pos, fen);

        PlyFrame frames[FrameStackSize] = {};
        std::copy(sp->parentFrame - 1, sp->parentFrame + 3, frames);
        frames[1].splitPoint = sp;

        sp->lock.enter();
        if (sp->workerPositions[index])
            std::cout << "\n\nThread error! ap!=0\n";
        sp->workerPositions[index] = &pos;

        // Entered and left with the split point's lock held.
        switch (sp->nodeKind) {
        case ROOT_NODE:
            search<SPLIT_ROOT_NODE>(pos, frames + 1, sp->alpha.load(std::memory_order_relaxed), sp->beta, sp->depth);
            break;
        case PV_NODE:
            search<SPLIT_PV_NODE>(pos, frames + 1, sp->alpha.load(std::memory_order_relaxed), sp->beta, sp->depth);
            break;
        default:
            search<SPLIT_NON_PV_NODE>(pos, frames + 1, sp->alpha.load(std::memory_order_relaxed), sp->beta,
                                      sp->depth);
            break;
        }

        searching.store(false, std::memory_order_relaxed);
        sp->workerPositions[index] = nullptr;
        const uint64_t remaining = sp->workerMask.fetch_and(~bitOf(index), std::memory_order_relaxed) & ~bitOf(index);
        sp->nodes += pos.nodeCount;
        sp->statistics += pos.statistics;
        // The last worker out wakes a sleeping master; the master's own lock
        // is taken last.
        if (threadPool.sleepWhileIdle.load(std::memory_order_relaxed) && this != sp->master && remaining == 0)
            sp->master->wake();
        sp->lock.leave();
        // From here on sp belongs to its master alone.
    }
}

// --- MainThread and TimerThread -------------------------------------------

void MainThread::work_loop() {
    while (true) {
        lock.enter();
        thinking.store(false, std::memory_order_relaxed);
        while (!thinking.load(std::memory_order_relaxed) && !exitRequested.load(std::memory_order_relaxed)) {
            threadPool.searchFinished.set();
            lock.leave();
            wakeEvent.wait();
            lock.enter();
        }
        lock.leave();
        if (exitRequested.load(std::memory_order_relaxed))
            return;

        searching.store(true, std::memory_order_relaxed);
        if (moveChoice)
            moveChoice();
        searching.store(false, std::memory_order_relaxed);
    }
}

void TimerThread::work_loop() {
    while (!exitRequested.load(std::memory_order_relaxed)) {
        lock.enter();
        if (!exitRequested.load(std::memory_order_relaxed)) {
            const int32_t period = periodMs.load(std::memory_order_relaxed);
            lock.leave();
            wakeEvent.waitFor(period ? period : NoPeriodWaitMs);
            lock.enter();
        }
        lock.leave();
        // Tested again under checkLock: a search start in between may have
        // replaced what the check reads.
        checkLock.enter();
        if (periodMs.load(std::memory_order_relaxed) != 0)
            check_time_limits();
        checkLock.leave();
    }
}

void TimerThread::end_checks() {
    checkLock.enter();
    periodMs.store(0, std::memory_order_relaxed);
    checkLock.leave();
}

// --- ThreadPool -------------------------------------------------------------

void ThreadPool::init() {
    sleepWhileIdle.store(true, std::memory_order_relaxed);
    timer = std::make_unique<TimerThread>(0);
    timer->start();
    threads.push_back(std::make_unique<MainThread>(0));
    threads.back()->start();
    // No search can run yet: the threads are made now.
    resize(requestedThreads);
}

void ThreadPool::exit() {
    timer.reset();
    for (auto& thread : threads)
        thread.reset();
    threads.clear();
}

void ThreadPool::configure(int32_t threadCount, int32_t minSplitPlies, int32_t maxPerSplitPoint) {
    requestedThreads = std::clamp(threadCount, 1, MaxThreads);
    requestedMinimumSplitDepth = 2 * minSplitPlies;
    requestedMaxPerSplitPoint = maxPerSplitPoint;

    // A running search must not lose a thread that works at a split point,
    // its splits read the split options without a lock, and "setoption"
    // must not wait for a search that only "stop" ends: the settings apply
    // at once when the pool is idle, else at the next search start. Only
    // this (the command) thread starts searches, so an idle main thread
    // stays idle here.
    if (search_running())
        settingsPending = true;
    else
        apply_settings();
}

// Read under the main thread's lock, which it holds when it goes idle: once
// this is false, everything the last search did happened before.
bool ThreadPool::search_running() {
    if (threads.empty())
        return false;
    MainThread& main = main_thread();
    main.lock.enter();
    const bool running = main.thinking.load(std::memory_order_relaxed);
    main.lock.leave();
    return running;
}

// Without threads (before init) the pool gets its size from init.
void ThreadPool::apply_settings() {
    settingsPending = false;
    minimumSplitDepth.store(requestedMinimumSplitDepth, std::memory_order_relaxed);
    maxThreadsPerSplitPoint = requestedMaxPerSplitPoint;
    if (!threads.empty())
        resize(requestedThreads);
}

void ThreadPool::resize(int32_t count) {
    // A time check of the search just ended may still walk the threads.
    timer->checkLock.enter();
    while (int32_t(threads.size()) < count) {
        threads.push_back(std::make_unique<Thread>(threads.size()));
        threads.back()->start();
    }
    while (int32_t(threads.size()) > count)
        threads.pop_back();
    timer->checkLock.leave();
}

bool ThreadPool::available_to(const Thread& thread, const Thread& master) const {
    if (thread.searching.load(std::memory_order_relaxed))
        return false;
    const uint32_t count = thread.splitPointCount.load(std::memory_order_relaxed);
    // A thread waiting at its own split point helps only those that work
    // for it there.
    return count == 0
           || (thread.splitPoints[count - 1].workerMask.load(std::memory_order_relaxed) & bitOf(master.index));
}

bool ThreadPool::has_free_helper(const Thread& master) const {
    return std::any_of(threads.begin(), threads.end(),
                       [&](const std::unique_ptr<Thread>& t) { return available_to(*t, master); });
}

Value ThreadPool::split(Position& pos, PlyFrame* frame, Value alpha, Value beta, Value bestValue, Move* bestMove,
                        Depth depth, Move threatMove, int32_t moveCount, MovePicker* picker, int32_t nodeKind) {
    Thread& master = *pos.ownerThread;
    const uint32_t count = master.splitPointCount.load(std::memory_order_relaxed);
    if (count >= MaxSplitPointsPerThread)
        return bestValue;

    // Open the split point. Nobody else can see it before the pool lock is
    // taken below.
    SplitPoint& sp = master.splitPoints[count];
    sp.parentSplitPoint = master.currentSplitPoint.load(std::memory_order_relaxed);
    sp.master = &master;
    sp.cutoff.store(false, std::memory_order_relaxed);
    sp.workerMask.store(bitOf(master.index), std::memory_order_relaxed);
    sp.depth = depth;
    sp.bestMove = *bestMove;
    sp.threatMove = threatMove;
    sp.alpha.store(alpha, std::memory_order_relaxed);
    sp.beta = beta;
    sp.nodeKind = nodeKind;
    sp.bestValue = bestValue;
    sp.picker = picker;
    sp.moveCount = moveCount;
    copyPosition(sp.position, pos);
    splitPointsOpened.fetch_add(1, std::memory_order_relaxed);
    std::fill(std::begin(sp.workerPositions), std::end(sp.workerPositions), nullptr);
    sp.parentFrame = frame;
    sp.nodes = 0;
    sp.statistics = {};
    master.currentSplitPoint.store(&sp, std::memory_order_relaxed);

    // Recruit free threads, up to maxThreadsPerSplitPoint with the master.
    lock.enter();
    sp.lock.enter();
    int32_t atSplitPoint = 1;
    for (const auto& thread : threads) {
        if (atSplitPoint >= maxThreadsPerSplitPoint)
            break;
        if (!available_to(*thread, master))
            continue;
        sp.workerMask.fetch_or(bitOf(thread->index), std::memory_order_relaxed);
        thread->currentSplitPoint.store(&sp, std::memory_order_relaxed);
        thread->searching.store(true, std::memory_order_relaxed);
        thread->wake();
        ++atSplitPoint;
    }
    master.splitPointCount.store(count + 1, std::memory_order_relaxed);
    sp.lock.leave();
    lock.leave();

    // The master searches here too and leaves when every worker has left.
    if (atSplitPoint > 1)
        master.Thread::work_loop();

    // Close the split point.
    lock.enter();
    sp.lock.enter();
    master.searching.store(true, std::memory_order_relaxed);
    master.splitPointCount.store(count, std::memory_order_relaxed);
    master.currentSplitPoint.store(sp.parentSplitPoint, std::memory_order_relaxed);
    std::atomic_ref<uint64_t>(pos.nodeCount).store(pos.nodeCount + sp.nodes, std::memory_order_relaxed);
    pos.statistics += sp.statistics;
    *bestMove = sp.bestMove;
    const Value result = sp.bestValue;
    sp.lock.leave();
    lock.leave();
    return result;
}

void ThreadPool::wait_search_done() {
    if (threads.empty())
        return;
    MainThread& main = main_thread();
    main.lock.enter();
    while (main.thinking.load(std::memory_order_relaxed)) {
        main.lock.leave();
        searchFinished.wait();
        main.lock.enter();
    }
    main.lock.leave();
}

// The caller's position links into records that its owner may rewrite
// while the search runs: the first one lives in the caller's position
// itself, which "d" and "convertmovestosan" set up anew. So the search gets
// copies of the records it can reach. Only the repetition test looks before
// the root, at most as many plies back as the smaller of its two ply
// counters, and both grow by at most one per record below the root: no
// test anywhere in the search looks further back than the root's own test.
void ThreadPool::copy_root_history(const Position& pos) {
    const int32_t reach = std::min(pos.st->pliesSinceNull, pos.st->pliesSinceCapture);
    rootHistory.clear();
    for (const PositionState* s = pos.st->previous; s && int32_t(rootHistory.size()) < reach; s = s->previous)
        rootHistory.push_back(*s);
    PositionState* newer = &rootPosition.initialState;
    for (PositionState& s : rootHistory) {
        newer->previous = &s;
        newer = &s;
    }
    newer->previous = nullptr;
}

void ThreadPool::start_search(const Position& pos, const SearchStart& start) {
    wait_search_done();
    if (settingsPending)
        apply_settings();
    refreshMaterialTables();

    // A time check of the search before may still be running: it must
    // neither read the new search's figures half-written nor stop it.
    timer->checkLock.enter();
    searchStartMs.store(nowMs(), std::memory_order_relaxed);
    searchSignals.clear();
    searchEnding.store(false);

    MainThread& main = main_thread();
    copyPosition(rootPosition, pos);
    rootPosition.initialState = *pos.st;
    rootPosition.st = &rootPosition.initialState;
    copy_root_history(pos);
    std::atomic_ref<uint64_t>(rootPosition.nodeCount).store(0, std::memory_order_relaxed);
    // The main thread searches this position with its own tables.
    rootPosition.ownerThread = &main;

    searchLimits = start.limits;
    timer->checkLock.leave();
    activeSearch = ActiveSearch{start.settings, start.uci, start.client};

    // The position links into the caller's records; with no new queue it
    // still links into the one the search holds.
    if (start.states)
        searchStates = start.states;

    rootLines.clear();
    const LegalMoveList legal(pos);
    for (const ScoredMove* m = legal.moves; m != legal.last; ++m)
        // A move whose text reads back as another move is never played: the
        // front end would replay the other one.
        if ((start.searchMoves.empty()
             || std::find(start.searchMoves.begin(), start.searchMoves.end(), m->move) != start.searchMoves.end())
            && textReadsBack(pos, m->move))
            rootLines.emplace_back(m->move);

    main.lock.enter();
    main.thinking.store(true, std::memory_order_relaxed);
    main.wakeEvent.set();
    main.lock.leave();
}

}  // namespace varlok
