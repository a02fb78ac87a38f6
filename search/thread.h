// The search threads, the thread pool with its split points, and the start
// of a search and the wait for its end.
//
// threadPool owns one MainThread (first entry of `threads`), which sleeps
// until start_search wakes it and then runs the move choice, plain worker
// Threads, which sleep until a split point recruits them, and the
// TimerThread (outside `threads`), which runs the time check every periodMs
// while a search runs.
//
// A SplitPoint shares one node between threads: its master copies the node
// into it, recruits idle threads and all of them take the node's moves from
// the shared picker under the split point's lock. Each thread joining it
// searches on its own copy of the position and of four ply frames. A
// thread's bit (its index, 0..63) is in the split point's workerMask
// exactly while it works there.
//
// Locks: the timer's checkLock, then the pool lock, then a split point's
// lock, then a thread's own lock; a thread's own lock is never held while
// another lock is taken. Every
// wait takes the thread's lock, tests the flags, releases the lock, waits
// on the thread's auto-reset event and takes the lock again; a wake sets
// the event under the same lock, so a wake between test and wait is kept.
// Flags that other threads read without a lock are relaxed atomics; the
// data they guard travels under the locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "board/position.h"
#include "board/types.h"
#include "eval/material.h"
#include "board/state_queue.h"
#include "platform/sync.h"
#include "search/history.h"
#include "search/report.h"

namespace varlok {

class MovePicker;
class Thread;

constexpr int32_t MaxThreads = 64;
constexpr uint32_t MaxSplitPointsPerThread = 8;

struct SplitPoint {
    Position position;             // the master's position at the node
    PlyFrame* parentFrame;         // the master's frame of the node
    Depth depth;
    Value beta;
    int32_t nodeKind;              // ROOT_NODE, PV_NODE or NON_PV_NODE of the node
    Thread* master;
    Move threatMove;
    MovePicker* picker;            // shared under lock
    SplitPoint* parentSplitPoint;  // the master's currentSplitPoint when it opened this one
    CriticalSection lock;
    Position* workerPositions[MaxThreads];  // by thread index: its local position while it searches here
    std::atomic<uint64_t> workerMask;       // threads still working here, the master included
    uint64_t nodes;                         // nodes of the threads that have left
    SearchStatistics statistics;            // and their statistics
    std::atomic<Value> alpha;               // raised under lock, read without it
    Value bestValue;
    Move bestMove;
    int32_t moveCount;
    std::atomic<bool> cutoff;               // a move failed high: the others stop
};

class Thread {
public:
    // The object is complete only after the most derived constructor, so
    // the pool starts the operating-system thread with start() afterwards.
    explicit Thread(uint64_t index);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread();

    // Starts the operating-system thread; ends the process when it cannot be
    // created.
    void start();

    // Worker loop: sleeps until recruited, searches at the split point it
    // was recruited for, and returns only on exit or, entered by a master,
    // when the master's last split point has no worker left.
    virtual void work_loop();

    void wake();

    // Some split point from the current one up the parent chain failed high.
    [[nodiscard]] bool cutoff_in_split_chain() const;

    [[nodiscard]] MaterialTable& materialTable() { return *materialRecords; }

    SplitPoint splitPoints[MaxSplitPointsPerThread];
    std::unique_ptr<MaterialTable> materialRecords;
    const uint64_t index;
    std::atomic<int32_t> deepestPly{0};
    CriticalSection lock;
    AutoResetEvent wakeEvent;
    std::atomic<SplitPoint*> currentSplitPoint{nullptr};
    std::atomic<uint32_t> splitPointCount{0};
    std::atomic<bool> searching{false};
    std::atomic<bool> exitRequested{false};

protected:
    // Sets exitRequested, wakes the thread and waits for it to end. Each
    // most derived destructor calls it first, so the thread never runs
    // while its object is being taken apart.
    void stop();

private:
    OsThread osThread;
};

// What the main thread runs for every search: the move choice, set once by
// the engine at start-up. Without one a search ends at once.
using MoveChoiceFunction = void (*)();
inline MoveChoiceFunction moveChoice = nullptr;

class MainThread final : public Thread {
public:
    using Thread::Thread;
    ~MainThread() override { stop(); }

    void work_loop() override;

    std::atomic<bool> thinking{true};  // a search has been started and is not finished
};

class TimerThread final : public Thread {
public:
    using Thread::Thread;
    ~TimerThread() override { stop(); }

    void work_loop() override;

    std::atomic<int32_t> periodMs{0};  // 0: no search runs, no time check

    // Ends the time checks of the search: once it returns no check runs,
    // nor starts, until the next search sets a period, so what the checks
    // read (rootPosition) is free to be rewritten.
    void end_checks();

    // Held while the time check runs, by end_checks, and by a search start
    // while it replaces the figures the check reads.
    CriticalSection checkLock;
};

class ThreadPool {
public:
    ThreadPool() = default;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    ~ThreadPool() { exit(); }

    // Start-up, once the options exist: the timer, the main thread and the
    // workers up to option "Threads".
    void init();
    // Shut-down: deletes the timer, then every thread from the first. The
    // caller has waited for the end of the search.
    void exit();

    // The number of threads and the split options (minimum split depth in
    // plies, threads per split point with the master). While a search runs
    // they change only at the next search start: the search's threads read
    // them without a lock.
    void configure(int32_t threadCount, int32_t minSplitPlies, int32_t maxPerSplitPoint);

    [[nodiscard]] MainThread& main_thread() const { return static_cast<MainThread&>(*threads.front()); }

    // Some thread could help master at a split now.
    [[nodiscard]] bool has_free_helper(const Thread& master) const;

    // Shares the rest of the node's moves with free threads; returns the
    // node's best value and writes its best move. The master is
    // pos.ownerThread; nodeKind is ROOT_NODE, PV_NODE or NON_PV_NODE.
    Value split(Position& pos, PlyFrame* frame, Value alpha, Value beta, Value bestValue, Move* bestMove,
                Depth depth, Move threatMove, int32_t moveCount, MovePicker* picker, int32_t nodeKind);

    // Blocks until the main thread has no search; returns at once without a pool.
    void wait_search_done();

    // Waits for the previous search, hands the position, the limits, the
    // settings and the position's state records over to the search and wakes
    // the main thread; returns at once. An empty searchMoves allows every
    // legal move. A non-empty owner replaces the search's state queue; an
    // empty one keeps it, because the position still links into it. The
    // search itself works on copies of the state records it can reach, so
    // the caller may set up its position anew while the search runs.
    void start_search(const Position& pos, const SearchStart& start);

    std::atomic<bool> sleepWhileIdle{true};
    std::atomic<int32_t> minimumSplitDepth{0};  // half plies
    std::vector<std::unique_ptr<Thread>> threads;
    std::unique_ptr<TimerThread> timer;
    CriticalSection lock;
    AutoResetEvent searchFinished;
    int32_t maxThreadsPerSplitPoint = 0;

private:
    [[nodiscard]] bool available_to(const Thread& thread, const Thread& master) const;
    [[nodiscard]] bool search_running();
    void apply_settings();
    void resize(int32_t count);
    void copy_root_history(const Position& pos);

    // What configure asked for, applied by apply_settings.
    int32_t requestedThreads = 1;
    int32_t requestedMinimumSplitDepth = 0;
    int32_t requestedMaxPerSplitPoint = 0;
    bool settingsPending = false;

    // Copies of the state records before rootPosition's, newest first, as
    // far back as a repetition test of the search can look; rootPosition
    // links into them and the oldest ends the chain.
    std::vector<PositionState> rootHistory;
};

inline ThreadPool threadPool;

// Search statistics, zeroed by the move choice: split points opened
// (" SNS:") and joins of threads at split points (" SNL:").
inline std::atomic<uint32_t> splitPointsOpened{0};
inline std::atomic<uint32_t> splitPointJoins{0};

// The search's own copy of the position, made at each search start.
inline Position rootPosition{};

// Keeps alive the state records of the position a search was started from
// (a later start of the same position hands over no queue) and those of the
// position a console search leaves in rootPosition.
inline StateQueueOwner searchStates;

}  // namespace varlok
