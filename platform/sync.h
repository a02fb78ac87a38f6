// The small operating-system layer: locks, auto-reset events, threads and
// the processor count, on the C++ standard library so the same sources
// build for Linux and Windows.
//
// CriticalSection is a plain non-recursive lock with explicit enter/leave,
// because callers take and release it in different scopes (the search's
// split points, the output lock that stands inside an output expression).
// AutoResetEvent keeps one pending signal: a set with no waiter is kept
// until the next wait consumes it; further sets before that wait are
// absorbed into the same signal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace varlok {

class CriticalSection {
public:
    void enter() { mutex_.lock(); }
    void leave() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

class AutoResetEvent {
public:
    // Signal the event: wakes one waiter, or is kept until the next wait.
    void set();
    // Wait until the event is signalled and consume the signal.
    void wait();
    // As wait, but gives up after the given milliseconds; returns whether
    // the signal was consumed.
    bool waitFor(int64_t milliseconds);

private:
    std::mutex mutex_;
    std::condition_variable signalled_;
    bool set_ = false;
};

// One operating-system thread running a function; joined by join() or on
// destruction.
class OsThread {
public:
    OsThread() = default;
    OsThread(const OsThread&) = delete;
    OsThread& operator=(const OsThread&) = delete;
    ~OsThread() { join(); }

    // Starts the thread; false when the system refused to create it.
    bool start(std::function<void()> body);
    void join();
    [[nodiscard]] bool running() const { return thread_.joinable(); }

private:
    std::thread thread_;
};

// Number of processors the system reports, at least 1.
[[nodiscard]] int processorCount();

}  // namespace varlok
