// What the command interface and a running search tell each other: the
// running search's copy of its limits, the stop and ponder flags and the
// wall-clock time the search started.
//
// searchLimits is copied from goLimits by the search start, before the
// search threads are woken, and is then read by the search and the timer
// without a lock. The one field changed during a search is `ponder`, which
// "ponderhit" clears while the timer reads it: both sides go through
// endPonder / isPondering, which access it atomically.
//
// "ponderhit" and a search that reaches its stop point (its iterations are
// done, or its time ran out while it pondered) meet in two flags, and each
// side writes its own before it reads the other's: "ponderhit" ends the
// ponder, then reads stopAtPonderhit (ponderhitStopsSearch); the search
// sets stopAtPonderhit, then reads the ponder flag (reachStopPoint). The
// four accesses are sequentially consistent, so at least one side sees the
// other's write: the search goes on (or returns) as one that no longer
// ponders, or the command stops and wakes it, or both; then the stop and
// the wake reach a search that is ending anyway, as a "stop" sent a moment
// late does. Were either side to read first, a "ponderhit" between the
// other's read and write would be seen by neither, and the search would
// wait for a "stop" that a front end which sent "ponderhit" never sends.
//
// The SearchSignals are single-byte flags set and polled by several threads
// without a lock; only the flag itself matters, no data travels with it,
// so every access is a relaxed atomic, but for the meeting of "ponderhit"
// and the stop point below. The search start clears all five.
//
// A stop (time, "stop", "quit") is recorded in stopRequested at once, but
// the search threads obey it only while stopHeld is clear (searchStopped):
// the first iteration and the one-ply search for a ponder move hold it, so
// every move the engine answers with has been searched. Both are one-ply
// searches, which end promptly; but the captures of a crowded board can
// make even one ply a search of millions of nodes, so a held stop waits
// HeldStopNodes nodes at most. Only the main thread searches while a stop
// is held (one ply is never split).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

#include "board/position.h"
#include "search/limits.h"

namespace varlok {

// The running search's copy of its limits.
inline SearchLimits searchLimits{};

// A search uses the time budget and the time-based stops only when it is
// limited by the clock alone.
[[nodiscard]] inline bool usesTimeManagement(const SearchLimits& limits) {
    return limits.moveTime == 0 && limits.depth == 0 && limits.nodes == 0 && limits.mate == 0
           && limits.infinite == 0;
}

// Plies of iterative deepening a mate limit of N moves allows when no depth
// limit is given: 4N. A mate in N moves is a line of 2N - 1 plies, which an
// iteration of that many plies finds unless reductions shorten the line on
// its way; twice the line and one move more leave room for reductions of up
// to half of it. The mates measured came at N or N + 1 plies.
// Without the bound a position with no mate in range would deepen until
// stopped, and a benchmark, which reads no "stop", would never end.
constexpr int32_t MateLimitPliesPerMove = 4;

// The deepest iteration the search runs (plies), 0 for no bound: the depth
// limit, else the bound of a mate limit (one iteration for a mate limit
// below 1, which no mate meets).
[[nodiscard]] inline int32_t iterationLimit(const SearchLimits& limits) {
    if (limits.depth || !limits.mate)
        return limits.depth;
    return int32_t(std::clamp<int64_t>(int64_t(MateLimitPliesPerMove) * limits.mate, 1,
                                       std::numeric_limits<int32_t>::max()));
}

// "ponderhit": the running search goes on as a normal timed search.
inline void endPonder() {
    std::atomic_ref<int32_t>(searchLimits.ponder).store(0, std::memory_order_seq_cst);
}

[[nodiscard]] inline bool isPondering() {
    return std::atomic_ref<int32_t>(searchLimits.ponder).load(std::memory_order_seq_cst) != 0;
}

// Every search thread polls stopRequested at every node: the flags get a
// cache line of their own, so that no hot write elsewhere (the root
// position the main thread searches on lies next to them) takes the line
// away from the readers.
struct alignas(64) SearchSignals {
    std::atomic<bool> stopAtPonderhit{false};  // the search is at its stop point: "ponderhit" stops it
    std::atomic<bool> onFirstRootMove{false};  // the root search is at its first move
    std::atomic<bool> stopRequested{false};    // every search thread returns as soon as it sees it
    std::atomic<bool> rootFailedLow{false};    // the current iteration failed low at the root
    std::atomic<bool> stopHeld{false};         // a one-ply search that must finish is running

    void clear() {
        stopAtPonderhit.store(false, std::memory_order_relaxed);
        onFirstRootMove.store(false, std::memory_order_relaxed);
        stopRequested.store(false, std::memory_order_relaxed);
        rootFailedLow.store(false, std::memory_order_relaxed);
        stopHeld.store(false, std::memory_order_relaxed);
    }
};

inline SearchSignals searchSignals;

// Test seams, null in the programs: each runs between one side's write and
// its read, where the other side's steps would otherwise fall only by
// chance.
using SignalSeam = void (*)();
inline SignalSeam atStopPointSeam = nullptr;  // the search: stopAtPonderhit set, ponder not yet read
inline SignalSeam atPonderhitSeam = nullptr;  // "ponderhit": ponder ended, stopAtPonderhit not yet read

// The search has reached its stop point: from now on "ponderhit" stops it.
// True while it still ponders; false once "ponderhit" has come (or it never
// pondered), when it goes on without waiting.
[[nodiscard]] inline bool reachStopPoint() {
    searchSignals.stopAtPonderhit.store(true, std::memory_order_seq_cst);
    if (atStopPointSeam)
        atStopPointSeam();
    return isPondering();
}

// "ponderhit": the ponder ends; true when the search has already reached
// its stop point, so the command must stop it too.
[[nodiscard]] inline bool ponderhitStopsSearch() {
    endPonder();
    if (atPonderhitSeam)
        atPonderhitSeam();
    return searchSignals.stopAtPonderhit.load(std::memory_order_seq_cst);
}

// How long a held stop waits, in nodes of the held search: far more than
// one ply takes on any but a crowded board.
constexpr uint64_t HeldStopNodes = 100000;
// The node count of rootPosition at which the held stop goes through.
inline std::atomic<uint64_t> heldStopNodeLimit{0};

// The one-ply search of rootPosition that starts now holds the stop;
// rootNodes is the node count of rootPosition.
inline void holdStop(uint64_t rootNodes) {
    heldStopNodeLimit.store(rootNodes + HeldStopNodes, std::memory_order_relaxed);
    searchSignals.stopHeld.store(true, std::memory_order_relaxed);
}

inline void releaseStop() { searchSignals.stopHeld.store(false, std::memory_order_relaxed); }

// What every search thread polls, with the position it searches: a stop
// that is not held, or held past its node limit. Until a stop comes this
// is a single load.
[[nodiscard]] inline bool searchStopped(const Position& pos) {
    return searchSignals.stopRequested.load(std::memory_order_relaxed)
           && (!searchSignals.stopHeld.load(std::memory_order_relaxed)
               || nodeCountOf(pos) >= heldStopNodeLimit.load(std::memory_order_relaxed));
}

// Set by the move choice when nothing can hold its search up any more (the
// move is chosen, no stop is awaited): only its last lines remain to be
// written. A command read from then on waits for the search's end instead
// of finding the engine busy. Cleared by the search start.
inline std::atomic<bool> searchEnding{false};

// Wall-clock milliseconds (nowMs) of the start of the running or last search.
inline std::atomic<int64_t> searchStartMs{0};

}  // namespace varlok
