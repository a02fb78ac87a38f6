// Transposition table: search results shared by every search thread, found
// again by the position key.
//
// A TableEntry is 16 bytes and a cluster of four entries fills one 64-byte
// cache line, so a probe touches one line. The key picks the cluster by its
// low 32 bits masked with clusterCount - 1 (clusterCount is a power of two);
// within the cluster the entry is found by the key's high 32 bits (key32;
// 0 marks an empty entry).
//
// Threads read and write entries without a lock. Each entry is four 32-bit
// words accessed as relaxed atomics, so a concurrent write can mix the
// words of two stores (a torn entry) but never gives undefined behaviour.
// A torn entry only gives one node a wrong move or value: every table move
// is tested for pseudo-legality before it is searched.
//
//   word 0: key32
//   word 1: move (bits 0-15), bound (16-23), generation (24-31)
//   word 2: value (bits 0-15), depth (16-31), both signed 16-bit
//   word 3: static evaluation (bits 0-15), evaluation margin (16-31)
//
// Mate values are stored relative to the node; the search converts them.
// The command thread resizes or clears a table only while no search uses it.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"

namespace varlok {

enum Bound : uint8_t { BoundNone = 0, BoundUpper = 1, BoundLower = 2, BoundExact = 3 };

// Depth of entries written without a search of that depth: static
// evaluations, quiescence stand-pat bounds and principal-line moves.
constexpr Depth NoDepth = -254;

class TableEntry {
public:
    [[nodiscard]] uint32_t key32() const { return load(0); }
    [[nodiscard]] Move move() const { return load(1) & 0xFFFFu; }
    [[nodiscard]] Bound bound() const { return Bound((load(1) >> 16) & 0xFFu); }
    [[nodiscard]] uint8_t generation() const { return uint8_t(load(1) >> 24); }
    [[nodiscard]] Value value() const { return Value(int16_t(uint16_t(load(2)))); }
    [[nodiscard]] Depth depth() const { return Depth(int16_t(uint16_t(load(2) >> 16))); }
    [[nodiscard]] Value staticEval() const { return Value(int16_t(uint16_t(load(3)))); }
    [[nodiscard]] Value evalMargin() const { return Value(int16_t(uint16_t(load(3) >> 16))); }

    // Marks the entry as seen by the current search (a table cut-off). An
    // entry already marked is not written again: the line stays shared
    // between the cores that read it instead of moving to the writer's.
    void setGeneration(uint8_t g) {
        const uint32_t word = load(1);
        if (word >> 24 != g)
            words_[1].store((word & 0x00FFFFFFu) | (uint32_t(g) << 24), std::memory_order_relaxed);
    }

    // Writes every field; the caller decides whether the old move is kept.
    void save(uint32_t key32, Move m, Bound b, uint8_t generation, Value v, Depth d, Value staticEval,
              Value evalMargin) {
        words_[0].store(key32, std::memory_order_relaxed);
        words_[1].store((m & 0xFFFFu) | (uint32_t(b) << 16) | (uint32_t(generation) << 24), std::memory_order_relaxed);
        words_[2].store(pack(v, d), std::memory_order_relaxed);
        words_[3].store(pack(staticEval, evalMargin), std::memory_order_relaxed);
    }

private:
    [[nodiscard]] uint32_t load(int i) const { return words_[i].load(std::memory_order_relaxed); }
    [[nodiscard]] static uint32_t pack(int32_t low, int32_t high) {
        return uint32_t(uint16_t(int16_t(low))) | (uint32_t(uint16_t(int16_t(high))) << 16);
    }

    std::atomic<uint32_t> words_[4];
};

static_assert(sizeof(TableEntry) == 16);
static_assert(std::atomic<uint32_t>::is_always_lock_free);

constexpr int ClusterSize = 4;

struct alignas(64) TableCluster {
    TableEntry entries[ClusterSize];
};

static_assert(sizeof(TableCluster) == 64);

class TranspositionTable {
public:
    TranspositionTable() = default;
    TranspositionTable(const TranspositionTable&) = delete;
    TranspositionTable& operator=(const TranspositionTable&) = delete;
    ~TranspositionTable() { release(); }

    // Sets the size to the largest power of two of clusters within mb
    // megabytes (mb taken modulo 2^44). The same count keeps the contents;
    // another count starts empty; 0 leaves the table without memory. A failed
    // allocation writes "Failed to allocate <mb>MB for transposition table."
    // to standard error and ends the process with exit code 1.
    void resize_mb(uint64_t mb);

    // Empties every entry.
    void clear();

    // The entry of the key, or null. A table without memory finds nothing.
    [[nodiscard]] TableEntry* probe(Key key) const;

    // Writes the key's entry: its own or an empty slot, else the cluster's
    // least valuable entry (older generation, not exact, shallower). A move of
    // 0 keeps the move of the key's own entry. A table without memory stores
    // nothing.
    void store(Key key, Value v, Bound b, Depth d, Move m, Value staticEval, Value evalMargin);

    // Brings the key's cluster into the cache ahead of the probe.
    void prefetch(Key key) const {
        if (table)
            __builtin_prefetch(&table[clusterIndex(key)]);
    }

    uint64_t clusterCount = 0;
    TableCluster* table = nullptr;
    uint8_t generation = 0;  // advanced (wrapping) at each search start

private:
    [[nodiscard]] uint64_t clusterIndex(Key key) const { return uint32_t(key) & (clusterCount - 1); }
    void release();
};

extern TranspositionTable mainTable;
extern TranspositionTable secondTable;   // White's table in computer-against-computer play
extern TranspositionTable* currentTable; // the table every search uses; mainTable at start

}  // namespace varlok
