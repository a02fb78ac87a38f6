/*
 * Tests the transposition table through its public fields and calls. resize_mb sets clusterCount
 * and table. store and probe find an entry by a key whose low half picks the cluster and whose
 * high half is matched as a 32-bit tag. The generation counter marks which entries belong to the
 * current search. The fixture sizes the table to 1 MB before each test, giving 16384 clusters, and
 * the replacement tests rely on a cluster holding four entries.
 */
#include "search/tt.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace varlok {
namespace {

// A key of the given cluster (low half) and entry tag (high half).
constexpr Key keyOf(uint32_t high, uint32_t low) { return (Key(high) << 32) | low; }

class TranspositionTableTest : public ::testing::Test {
protected:
    void SetUp() override { tt.resize_mb(1); }
    TranspositionTable tt;
};

TEST_F(TranspositionTableTest, SizesArePowersOfTwoWithinTheMegabytes) {
    struct Case {
        uint64_t mb;
        uint64_t clusters;
    };
    // The counts fit 64-byte clusters rounded down to a power of two: 3 MB is 49152 clusters, cut
    // to 32768. The last two cases match a byte count taken modulo 2^64: 2^44 MB is exactly 2^64
    // bytes and wraps to 0, while 2^44 + 2 MB wraps to 2 MB, or 32768 clusters.
    const Case cases[] = {{1, 16384}, {3, 32768}, {4, 65536}, {0, 0}, {uint64_t(1) << 44, 0},
                          {(uint64_t(1) << 44) + 2, 32768}};
    for (const Case& c : cases) {
        tt.resize_mb(c.mb);
        EXPECT_EQ(tt.clusterCount, c.clusters) << c.mb << " MB";
        EXPECT_EQ(tt.table == nullptr, c.clusters == 0) << c.mb << " MB";
    }
}

TEST_F(TranspositionTableTest, StoredFieldsComeBackExactly) {
    const Key key = keyOf(0xDEADBEEF, 77);
    const Move m = moveWord(12, 28, Pickup, DEMOTION);
    tt.generation = 9;
    // The arguments run key, value, bound, depth, move, static eval, margin; sentinel and negative
    // values check that packing loses no bits or sign.
    tt.store(key, -29950, BoundExact, NoDepth, m, NoneValue, -123);
    const TableEntry* e = tt.probe(key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key32(), 0xDEADBEEFu);
    EXPECT_EQ(e->move(), m);
    EXPECT_EQ(e->bound(), BoundExact);
    EXPECT_EQ(e->generation(), 9);
    EXPECT_EQ(e->value(), -29950);
    EXPECT_EQ(e->depth(), NoDepth);
    EXPECT_EQ(e->staticEval(), NoneValue);
    EXPECT_EQ(e->evalMargin(), -123);

    // Same cluster, other key: no match; other cluster, same high half: no match.
    EXPECT_EQ(tt.probe(keyOf(0xDEADBEEE, 77)), nullptr);
    // With 16384 clusters the mask is 16383, so a low half of 77 + 16384 lands on cluster 77
    // again.
    EXPECT_EQ(tt.probe(keyOf(0xDEADBEEF, 78)), nullptr);
    // Only the low bits under the mask select the cluster.
    EXPECT_EQ(tt.probe(keyOf(0xDEADBEEF, 77 + 16384)), e);
}

TEST_F(TranspositionTableTest, StoreWithoutMoveKeepsTheKeysMove) {
    const Key key = keyOf(5, 3);
    tt.store(key, 10, BoundLower, 8, 1234, 1, 2);
    // NoMove leaves the stored move 1234 in place while value, bound and depth are overwritten.
    tt.store(key, 20, BoundUpper, 10, NoMove, 3, 4);
    const TableEntry* e = tt.probe(key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->move(), 1234u);
    EXPECT_EQ(e->value(), 20);
    EXPECT_EQ(e->bound(), BoundUpper);
    EXPECT_EQ(e->depth(), 10);
    // The key keeps one entry: a second store did not take another slot.
    tt.store(keyOf(6, 3), 0, BoundLower, 1, 1, 0, 0);
    tt.store(keyOf(7, 3), 0, BoundLower, 1, 1, 0, 0);
    tt.store(keyOf(8, 3), 0, BoundLower, 1, 1, 0, 0);
    EXPECT_NE(tt.probe(key), nullptr);
    EXPECT_NE(tt.probe(keyOf(8, 3)), nullptr);
}

// A full cluster: which of the four entries a fifth key replaces.
TEST_F(TranspositionTableTest, FullClusterReplacesTheLeastValuableEntry) {
    struct Slot {
        bool current;  // written in the current search
        Bound bound;
        Depth depth;
    };
    struct Case {
        const char* name;
        Slot slots[4];
        int replaced;
    };
    // Generation 2 counts as current and 1 as older, and the fifth store always uses generation 2.
    // By these cases, an older entry goes before a current one whatever its depth, and among
    // equals the shallowest goes. Outside the first slot, an older exact entry is passed over for
    // an older non-exact one, even a deeper one.
    const Case cases[] = {
        {"older and shallower goes first",
         {{false, BoundLower, 10}, {false, BoundLower, 4}, {true, BoundLower, 2}, {true, BoundLower, 1}}, 1},
        {"all current: the shallowest",
         {{true, BoundLower, 10}, {true, BoundUpper, 4}, {true, BoundLower, 8}, {true, BoundLower, 6}}, 1},
        {"an exact entry is passed over for an older non-exact one",
         {{true, BoundLower, 3}, {false, BoundExact, 3}, {false, BoundUpper, 9}, {true, BoundLower, 1}}, 2},
        {"older entries beat a shallower current one",
         {{true, BoundLower, 1}, {true, BoundLower, 1}, {false, BoundLower, 12}, {false, BoundLower, 20}}, 2},
        // The candidate's own bound is not weighed: an old exact first entry
        // stays the candidate against an old non-exact deeper one.
        {"first entry old and exact",
         {{false, BoundExact, 1}, {false, BoundLower, 10}, {true, BoundLower, 1}, {true, BoundLower, 1}}, 0},
    };
    for (const Case& c : cases) {
        tt.clear();
        for (int i = 0; i < 4; ++i) {
            tt.generation = c.slots[i].current ? 2 : 1;
            // Every slot gets move 1, so the check below can tell that the replacing store wrote
            // its own NoMove.
            tt.store(keyOf(100 + i, 42), 0, c.slots[i].bound, c.slots[i].depth, 1, 0, 0);
        }
        tt.generation = 2;
        tt.store(keyOf(200, 42), 5, BoundLower, 3, NoMove, 0, 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(tt.probe(keyOf(100 + i, 42)) == nullptr, i == c.replaced) << c.name << ", entry " << i;
        const TableEntry* e = tt.probe(keyOf(200, 42));
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->move(), NoMove) << c.name << ": a replacing store writes its move, also 0";
        EXPECT_EQ(e->generation(), 2) << c.name;
    }
}

TEST_F(TranspositionTableTest, ResizeKeepsOrDropsTheContents) {
    const Key key = keyOf(1, 1);
    tt.store(key, 1, BoundLower, 2, 3, 4, 5);
    tt.resize_mb(1);
    EXPECT_NE(tt.probe(key), nullptr) << "same size keeps the contents";
    tt.resize_mb(2);
    EXPECT_EQ(tt.probe(key), nullptr) << "another size starts empty";
    tt.store(key, 1, BoundLower, 2, 3, 4, 5);
    tt.clear();
    EXPECT_EQ(tt.probe(key), nullptr) << "clear empties";
    tt.resize_mb(0);
    EXPECT_EQ(tt.probe(key), nullptr);
    tt.store(key, 1, BoundLower, 2, 3, 4, 5);  // no memory: nothing happens
    EXPECT_EQ(tt.probe(key), nullptr);
}

TEST_F(TranspositionTableTest, GenerationRefreshKeepsTheOtherFields) {
    const Key key = keyOf(9, 9);
    tt.generation = 255;
    tt.store(key, -7, BoundUpper, 6, 99, 11, 12);
    // The generation counter is 8 bits wide, so 255 + 1 gives 0. setGeneration then rewrites only
    // that field.
    ++tt.generation;
    EXPECT_EQ(tt.generation, 0) << "the generation wraps";
    TableEntry* e = tt.probe(key);
    ASSERT_NE(e, nullptr);
    e->setGeneration(tt.generation);
    EXPECT_EQ(e->generation(), 0);
    EXPECT_EQ(e->move(), 99u);
    EXPECT_EQ(e->bound(), BoundUpper);
    EXPECT_EQ(e->value(), -7);
}

TEST(TranspositionTableDeathTest, ImpossibleSizeEndsTheProcess) {
    TranspositionTable tt;
    // 2^63 bytes does not wrap like the 2^44 case, so the allocation fails and the process exits
    // with this message and code 1.
    EXPECT_EXIT(tt.resize_mb(uint64_t(1) << 43), ::testing::ExitedWithCode(1),
                "Failed to allocate 8796093022208MB for transposition table.");
}

TEST(TranspositionTableGlobals, CurrentTableStartsAsMainTable) { EXPECT_EQ(currentTable, &mainTable); }

}  // namespace
}  // namespace varlok
