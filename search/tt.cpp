#include "search/tt.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace varlok {

TranspositionTable mainTable;
TranspositionTable secondTable;
TranspositionTable* currentTable = &mainTable;

namespace {

// Tables of at least one huge page start on a huge-page boundary, so the
// kernel can back them with huge pages: a probe lands on a random cluster,
// and with 4 KB pages nearly every probe would also miss the address cache.
constexpr std::size_t HugePageSize = std::size_t(2) << 20;

std::size_t tableAlignment(uint64_t clusters) {
    return clusters * sizeof(TableCluster) >= HugePageSize ? HugePageSize : alignof(TableCluster);
}

}  // namespace

void TranspositionTable::release() {
    if (table)
        ::operator delete(table, std::align_val_t(tableAlignment(clusterCount)));
    table = nullptr;
    clusterCount = 0;
}

void TranspositionTable::resize_mb(uint64_t mb) {
    // mb x 2^20 bytes in clusters of 64 bytes; the shift drops the bits of mb
    // beyond 2^44.
    const uint64_t wanted = (mb << 20) / sizeof(TableCluster);
    const uint64_t count = wanted ? uint64_t(1) << (63 - std::countl_zero(wanted)) : 0;
    if (count == clusterCount)
        return;

    release();
    if (count == 0)
        return;

    // A size the address space cannot hold is an allocation failure too.
    void* memory = nullptr;
    if (count <= uint64_t(PTRDIFF_MAX) / sizeof(TableCluster))
        memory = ::operator new(std::size_t(count * sizeof(TableCluster)), std::align_val_t(tableAlignment(count)),
                                std::nothrow);
    if (!memory) {
        std::cerr << "Failed to allocate " << mb << "MB for transposition table." << std::endl;
        std::exit(1);
    }
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the table works the same, only slower.
    if (tableAlignment(count) == HugePageSize)
        (void)madvise(memory, std::size_t(count * sizeof(TableCluster)), MADV_HUGEPAGE);
#endif
    table = std::launder(static_cast<TableCluster*>(memory));
    std::uninitialized_value_construct_n(table, std::size_t(count));
    clusterCount = count;
}

void TranspositionTable::clear() {
    for (uint64_t i = 0; i < clusterCount; ++i)
        for (TableEntry& e : table[i].entries)
            e.save(0, 0, BoundNone, 0, 0, 0, 0, 0);
}

TableEntry* TranspositionTable::probe(Key key) const {
    if (!table)
        return nullptr;
    const uint32_t key32 = uint32_t(key >> 32);
    for (TableEntry& e : table[clusterIndex(key)].entries)
        if (e.key32() == key32)
            return &e;
    return nullptr;
}

void TranspositionTable::store(Key key, Value v, Bound b, Depth d, Move m, Value staticEval, Value evalMargin) {
    if (!table)
        return;
    const uint32_t key32 = uint32_t(key >> 32);
    TableEntry* entries = table[clusterIndex(key)].entries;
    TableEntry* replace = entries;
    for (int i = 0; i < ClusterSize; ++i) {
        TableEntry& e = entries[i];
        const uint32_t k = e.key32();
        if (k == 0 || k == key32) {
            // The key's own entry keeps its move when no new one is known.
            const Move keep = m ? m : e.move();
            e.save(key32, keep, b, generation, v, d, staticEval, evalMargin);
            return;
        }
        // Prefer to overwrite entries of an older search, non-exact, shallower.
        const int c1 = replace->generation() == generation ? 2 : 0;
        const int c2 = e.generation() == generation || e.bound() == BoundExact ? -2 : 0;
        const int c3 = e.depth() < replace->depth() ? 1 : 0;
        if (c1 + c2 + c3 > 0)
            replace = &e;
    }
    replace->save(key32, m, b, generation, v, d, staticEval, evalMargin);
}

}  // namespace varlok
