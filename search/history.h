// Search-wide records and tables shared by the search and the move picker.
//
// PlyFrame: one record per ply of the current line, in an array owned by
// the iterative-deepening driver. A node reads its own frame and the one
// before it and writes the two after it; the driver provides a frame before
// the root frame (currentMove NullMove, ply 0) and frames up to ply 103.
// A node at ply 101 (the deepest entered: ply 101 returns at once) writes
// frames 102 and 103, so every frame stack, also the one a thread joining a
// split point at ply 1 builds, holds FrameStackSize frames.
//
// historyTable and gainTable are indexed by piece code (0..31, White 1..11,
// Black 17..27) and square. Every search thread reads and writes them
// without a lock; lost updates only change move order or pruning, and the
// entries are relaxed atomics so that those races are defined behaviour.
// Both are zeroed whole at each search start.
//
// The pseudo-legality counters (" PLT:" tests of table moves and killers,
// " FPL:" failures) belong to the search statistics, zeroed at the start of
// every move choice and counted without ordering.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "board/position.h"
#include "board/types.h"

namespace varlok {

struct SplitPoint;

constexpr int FrameStackSize = 104;

struct PlyFrame {
    SplitPoint* splitPoint;  // split point this frame searches from (split kinds)
    int32_t ply;             // distance from the root; the root frame has ply 1
    Move currentMove;        // NullMove during the null-move search
    Move excludedMove;       // singular-extension test, 0 = none
    Move killers[2];         // quiet cut-off moves of this ply, most recent first
    Depth reduction;         // late-move reduction of the move being searched
    Value staticEval;        // NoneValue when in check
    Value evalMargin;        // NoneValue when in check
    int32_t skipNullMove;    // no null move, static null-move pruning or probcut
};

class PieceSquareTable {
public:
    [[nodiscard]] int32_t get(Piece p, Square s) const { return entries_[p][s].load(std::memory_order_relaxed); }
    void set(Piece p, Square s, int32_t v) { entries_[p][s].store(v, std::memory_order_relaxed); }

    // History update: the entry changes by delta only while the result stays
    // below the limit in absolute value.
    void addBounded(Piece p, Square s, int32_t delta, int32_t limit) {
        const int32_t v = get(p, s) + delta;
        if (std::abs(v) < limit)
            set(p, s, v);
    }

    void clear() {
        for (auto& row : entries_)
            for (auto& e : row)
                e.store(0, std::memory_order_relaxed);
    }

private:
    std::atomic<int32_t> entries_[PieceNb][SquareNb] = {};
};

// History entries never reach this absolute value through an update.
constexpr int32_t HistoryLimit = 2000;

inline PieceSquareTable historyTable;  // quiet-move history
inline PieceSquareTable gainTable;     // largest recent static-evaluation gain of a quiet move

// Counts one pseudo-legality test of a table move or killer.
inline void countPseudoLegalTest(const Position& pos, bool passed) {
    ++pos.statistics.pseudoLegalTests;
    pos.statistics.pseudoLegalFailures += passed ? 0 : 1;
}

}  // namespace varlok
