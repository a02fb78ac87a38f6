/*
 * Checks the global board tables and bit helpers against hand-worked cases and against slow builds
 * from geometry. slowRay and the two walks built on it, with the helpers' slowWarrior and
 * slowAssassin, supply reference sets, and the geometry test derives each step-target row from
 * square distances. Only the copy test writes to the tables, rewriting the Magician rows and
 * ending with the reach-0 row that the geometry test expects there. Fixed values such as the
 * multiplier digest and the first generator output pin the deterministic builds.
 */
#include "board/bitboard.h"

#include <gtest/gtest.h>

#include "slow_moves.h"

#include <array>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace varlok {
namespace {

using namespace testref;

class BitboardTest : public ::testing::Test {
protected:
};

// Walks from s in steps of (df, dr), adding each square up to and including the first occupied
// one, and stops at the board edge: from a1 with (1, 0) and occ = {c1} it gives b1 and c1.
Bitboard slowRay(Square s, int df, int dr, Bitboard occ) {
    Bitboard b = 0;
    int f = s % 8 + df, r = s / 8 + dr;
    while (onBoard(f, r)) {
        b |= bit(f, r);
        if (occ & bit(f, r))
            break;
        f += df;
        r += dr;
    }
    return b;
}

Bitboard slowOrthogonal(Square s, Bitboard occ) {
    return slowRay(s, 1, 0, occ) | slowRay(s, -1, 0, occ) | slowRay(s, 0, 1, occ) | slowRay(s, 0, -1, occ);
}
Bitboard slowDiagonal(Square s, Bitboard occ) {
    return slowRay(s, 1, 1, occ) | slowRay(s, -1, 1, occ) | slowRay(s, 1, -1, occ) | slowRay(s, -1, -1, occ);
}

constexpr uint64_t MagicDigest = 18144861816453645039ULL;

TEST_F(BitboardTest, SquareNames) {
    const struct {
        Square s;
        const char* name;
    } cases[] = {{0, "A1"}, {7, "H1"}, {56, "A8"}, {63, "H8"}, {28, "E4"}, {64, "-"}, {65, "??"}, {-1, "??"}};
    for (const auto& c : cases)
        EXPECT_EQ(squareName(c.s), c.name) << c.s;
}

TEST_F(BitboardTest, MasksAndDistances) {
    EXPECT_EQ(FileMask[0], 0x0101010101010101ULL);
    EXPECT_EQ(FileMask[7], 0x8080808080808080ULL);
    EXPECT_EQ(RankMask[0], 0xFFULL);
    EXPECT_EQ(RankMask[7], 0xFF00000000000000ULL);
    for (Square a = 0; a < 64; ++a) {
        EXPECT_EQ(SquareMask[a], Bitboard(1) << a);
        for (Square b = 0; b < 64; ++b)
            ASSERT_EQ(SquareDistance[a][b], dist(a, b));
    }
}

TEST_F(BitboardTest, TableEdgeCases) {
    const struct {
        const char* what;
        Bitboard got;
        Bitboard want;
    } cases[] = {
        {"row 4 at a1", StepTargets[4][sq("a1")], bbOf({"a2", "b1", "b2"})},
        {"row 9 at a1", StepTargets[9][sq("a1")], bbOf({"a4", "d1", "d4"})},
        {"row 0 at a1", StepTargets[0][sq("a1")], bbOf({"a3", "b3", "c1", "c2"})},
        {"row 16 at a1", StepTargets[16][sq("a1")], bbOf({"a3", "b3", "c1", "c2"})},
        {"row 8 at d4", StepTargets[8][sq("d4")], bbOf({"a4", "g4", "d1", "d7"})},
        {"row 32 at c3", StepTargets[32][sq("c3")], bbOf({"f6"})},
        {"row 2 at h4 (no wrap)", StepTargets[2][sq("h4")], bbOf({"h3", "h5", "g4"})},
        {"row 5 at a1", StepTargets[5][sq("a1")], bbOf({"a2", "b1", "a3", "c1", "c3"})},
        {"row 24 is empty", StepTargets[24][sq("d4")], 0},
        {"row 12 is empty", StepTargets[12][sq("d4")], 0},
        {"legs a1-c1", LegSquares[sq("a1")][sq("c1")], bbOf({"b1", "b2"})},
        {"legs d4-f4", LegSquares[sq("d4")][sq("f4")], bbOf({"e3", "e4", "e5"})},
        {"legs d4-e6", LegSquares[sq("d4")][sq("e6")], bbOf({"d5", "e5"})},
        {"legs a1-c3 (corner)", LegSquares[sq("a1")][sq("c3")], 0},
        {"legs a1-b2 (neighbour)", LegSquares[sq("a1")][sq("b2")], 0},
        {"mid a1-c1", MidSquare[sq("a1")][sq("c1")], bbOf({"b1"})},
        {"mid d6-d4", MidSquare[sq("d6")][sq("d4")], bbOf({"d5"})},
        {"mid a1-c3", MidSquare[sq("a1")][sq("c3")], 0},
        {"mid h1-b2 (wrap)", MidSquare[sq("h1")][sq("b2")], 0},
        {"between a1-h8", SquaresBetween[sq("a1")][sq("h8")],
         bbOf({"b2", "c3", "d4", "e5", "f6", "g7"})},
        {"between h8-a1", SquaresBetween[sq("h8")][sq("a1")],
         bbOf({"b2", "c3", "d4", "e5", "f6", "g7"})},
        {"between a1-b2", SquaresBetween[sq("a1")][sq("b2")], 0},
        {"between a1-b3", SquaresBetween[sq("a1")][sq("b3")], 0},
        {"between h1-a2 (no wrap)", SquaresBetween[sq("h1")][sq("a2")], 0},
        {"between d1-d8", SquaresBetween[sq("d1")][sq("d8")],
         bbOf({"d2", "d3", "d4", "d5", "d6", "d7"})},
        {"base White", BasePromotionSquares[WHITE], bbOf({"a7", "a8", "b7", "b8"})},
        {"base Black", BasePromotionSquares[BLACK], bbOf({"g1", "g2", "h1", "h2"})},
        {"assassin reach a1", EmptyBoardMoves[Assassin][sq("a1")], bbOf({"a2", "b1", "a3", "c1"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    EXPECT_EQ(LegCount[sq("a1")][sq("c1")], 2);
    EXPECT_EQ(LegCount[sq("d4")][sq("f4")], 3);
    EXPECT_EQ(LegCount[sq("a1")][sq("c3")], 0);
    // 32 at d4: the 24 squares within two steps, four three steps straight and four three steps
    // diagonal, the Zarn rule checked in StepRowsMatchGeometry.
    EXPECT_EQ(popCount(EmptyBoardMoves[Zarn][sq("d4")]), 32);
    EXPECT_EQ(popCount(EmptyBoardMoves[Bondsman][sq("d4")]), 28);
    for (Square s = 0; s < 64; ++s)
        EXPECT_EQ(EmptyBoardMoves[NoPieceType][s], 0u);
}

// The whole rows against their geometric descriptions.
TEST_F(BitboardTest, StepRowsMatchGeometry) {
    for (Square s = 0; s < 64; ++s) {
        Bitboard ring = 0, diag1 = 0, orth1 = 0, near = 0, within2 = 0, exact2 = 0, orth2 = 0, diag2 = 0, orth3 = 0,
                 diag3 = 0, reach[3] = {0, 0, 0};
        for (Square t = 0; t < 64; ++t) {
            const Bitboard b = Bitboard(1) << t;
            const int df = absDiff(s % 8, t % 8), dr = absDiff(s / 8, t / 8), d = dist(s, t);
            const bool straight = df == 0 || dr == 0, diagonal = df == dr;
            // ring is distance 2 without the four diagonal two-step corners, giving 12 squares at
            // d4.
            if (d == 2 && !(df == 2 && dr == 2)) ring |= b;
            if (d == 1 && diagonal) diag1 |= b;
            if (d == 1 && straight) orth1 |= b;
            if (d == 1) near |= b;
            if (d == 1 || d == 2) within2 |= b;
            if (d == 2) exact2 |= b;
            if (d == 2 && straight) orth2 |= b;
            if (d == 2 && diagonal) diag2 |= b;
            if (d == 3 && straight) orth3 |= b;
            if (d == 3 && diagonal) diag3 |= b;
            // reach[k] takes straight squares one to 2 + k steps away and diagonal ones two to 2 +
            // k away, leaving out the diagonal neighbours: reach[0] at d4 has 4 + 4 + 4 = 12
            // squares.
            for (int k = 0; k < 3; ++k)
                if ((straight && d >= 1 && d <= 2 + k) || (diagonal && d >= 2 && d <= 2 + k))
                    reach[k] |= b;
        }
        for (int c = 0; c < 2; ++c) {
            const int o = 16 * c;
            ASSERT_EQ(StepTargets[o + 0][s], ring);
            ASSERT_EQ(StepTargets[o + Sword][s], diag1);
            ASSERT_EQ(StepTargets[o + Magician1][s], orth1);
            ASSERT_EQ(StepTargets[o + Assassin][s], orth1);
            ASSERT_EQ(StepTargets[o + Archer][s], near);
            ASSERT_EQ(StepTargets[o + Magician][s], reach[0]);
            ASSERT_EQ(StepTargets[o + Warrior][s], within2);
            ASSERT_EQ(StepTargets[o + Magician2][s], reach[0]);
            ASSERT_EQ(StepTargets[o + Zarn_archer][s], near);
            ASSERT_EQ(StepTargets[o + Zarn_sword][s], diag1);
        }
        ASSERT_EQ(StepTargets[8][s], orth3);
        ASSERT_EQ(StepTargets[9][s], orth3 | diag3);
        ASSERT_EQ(StepTargets[32][s], diag3);
        ASSERT_EQ(StepTargets[33][s], diag1);
        ASSERT_EQ(StepTargets[34][s], diag2);
        ASSERT_EQ(StepTargets[35][s], orth2);
        ASSERT_EQ(StepTargets[36][s], exact2);
        ASSERT_EQ(StepTargets[37][s], orth1);
        ASSERT_EQ(StepTargets[38][s], reach[0]);
        ASSERT_EQ(StepTargets[39][s], reach[1]);
        ASSERT_EQ(StepTargets[40][s], reach[2]);
        ASSERT_EQ(EmptyBoardMoves[Zarn][s], within2 | orth3 | diag3);
    }
}

TEST_F(BitboardTest, CopyStepAttacksRewritesBothColours) {
    // copyStepAttacks writes the given row into the Magician rows of both colour blocks, 0 and 16.
    copyStepAttacks(Magician, RowMagicianReach2);
    // 23 at d4 is the count of reach[2] in StepRowsMatchGeometry: 14 straight squares within four
    // steps and 9 diagonal ones two to four steps away.
    EXPECT_EQ(popCount(StepTargets[Magician][sq("d4")]), 23);
    EXPECT_EQ(StepTargets[16 + Magician][sq("d4")], StepTargets[RowMagicianReach2][sq("d4")]);
    // The empty-board reach keeps the start-up rows.
    EXPECT_EQ(popCount(EmptyBoardMoves[Magician][sq("d4")]), 12);
    copyStepAttacks(Magician, RowMagicianReach0);
    EXPECT_EQ(StepTargets[Magician][sq("d4")], StepTargets[RowMagicianReach0][sq("d4")]);
}

TEST_F(BitboardTest, SliderSizesAndMasks) {
    const SliderTable* tables[2] = {&OrthogonalSlider, &DiagonalSlider};
    const int totals[2] = {OrthogonalAttackEntries, DiagonalAttackEntries};
    for (int k = 0; k < 2; ++k) {
        const Bitboard* start = tables[k]->squares[0].attacks;
        int total = 0;
        for (Square s = 0; s < 64; ++s) {
            const SliderEntry& e = tables[k]->squares[s];
            // Each square's slice starts right after the previous square's 2^bits entries, where
            // bits is its mask's popcount; shift = 64 - bits leaves exactly bits index bits after
            // the multiply-and-shift lookup.
            EXPECT_EQ(e.attacks, start + total);
            EXPECT_EQ(e.shift, uint32_t(64 - popCount(e.mask)));
            total += 1 << popCount(e.mask);
        }
        EXPECT_EQ(total, totals[k]);
    }
    // A rook-like mask in the corner keeps its own edge lines.
    EXPECT_EQ(OrthogonalSlider.squares[0].mask, 0x000101010101017EULL);
    // At d4 the straight mask is b4, c4, e4, f4, g4, d2, d3, d5, d6 and d7; the diagonal one is
    // b2, c3, e3, f2, c5, b6, e5, f6 and g7.
    EXPECT_EQ(popCount(OrthogonalSlider.squares[sq("d4")].mask), 10);
    EXPECT_EQ(popCount(DiagonalSlider.squares[sq("d4")].mask), 9);
}

// Ride lookups equal a square-by-square walk for random occupancies.
TEST_F(BitboardTest, RidesMatchSquareWalk) {
    TestRng rng;
    for (int i = 0; i < 20000; ++i) {
        const Square s = Square(rng.next() % 64);
        const Bitboard occ = rng.occupancy();
        ASSERT_EQ(orthogonalRide(s, occ), slowOrthogonal(s, occ)) << s << " " << occ;
        ASSERT_EQ(diagonalRide(s, occ), slowDiagonal(s, occ)) << s << " " << occ;
        // slidingAttack takes index offsets; 8, 1, -8 and -1 step up, right, down and left.
        ASSERT_EQ(orthogonalRide(s, occ), slidingAttack(std::array<int, 4>{8, 1, -8, -1}.data(), s, occ));
    }
}

// The multipliers are a pure function of the seed: a digest of all of them,
// recorded from a 64-bit build, must come out the same on every build.
TEST_F(BitboardTest, MagicMultipliersAreDeterministic) {
    uint64_t digest = 0;
    // Rotating before each xor makes the digest depend on the order of all 128 multipliers, not
    // just on which values occur.
    for (const SliderTable* t : {&OrthogonalSlider, &DiagonalSlider})
        for (Square s = 0; s < 64; ++s)
            digest = std::rotl(digest, 7) ^ t->squares[s].magic;
    EXPECT_EQ(digest, MagicDigest);

    // Rebuilding gives the same multipliers.
    SliderTable again;
    static Bitboard storage[OrthogonalAttackEntries];
    const int dirs[4] = {8, 1, -8, -1};
    initMagics(again, storage, dirs);
    for (Square s = 0; s < 64; ++s)
        EXPECT_EQ(again.squares[s].magic, OrthogonalSlider.squares[s].magic);
}

TEST_F(BitboardTest, SmallFastRandomSequence) {
    // b(73) must match a after 73 draws, so the seed counts warm-up draws from one fixed start.
    SmallFastRandom a(0), b(73);
    for (int i = 0; i < 73; ++i)
        a.rand64();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.rand64(), b.rand64());

    // First value from the fixed seed, worked by hand from the recurrence.
    SmallFastRandom c(0);
    const uint64_t a0 = 0xf1ea5eed, b0 = 0xd4e12c77, c0 = 0xd4e12c77, d0 = 0xd4e12c77;
    // e is a0 minus b0 rotated left by 7.
    const uint64_t e = a0 - ((b0 << 7) | (b0 >> 57));
    // The new a is b0 xor c0 rotated left by 13; the first output is e + a1, so d0 takes no part.
    const uint64_t a1 = b0 ^ ((c0 << 13) | (c0 >> 51));
    EXPECT_EQ(c.rand64(), e + a1);
    (void)d0;
}

// Every key of every square finds its own entry, equal to the rule built
// square by square.
TEST_F(BitboardTest, HashedTablesCoverEveryKey) {
    for (Square s = 0; s < 64; ++s) {
        const Bitboard n8 = StepTargets[RowNeighbours][s];
        Bitboard subset = 0;
        do {
            Bitboard key;
            const Bitboard entry = warriorEntry(s, subset, key);
            ASSERT_NE(entry, 0u) << s;
            // The full set is the entry plus the neighbours, minus s itself.
            ASSERT_EQ((entry | n8) & ~SquareMask[s], slowWarrior(s, subset)) << s << " " << subset;
            ASSERT_EQ(warriorAttacksSlow(s, subset), slowWarrior(s, subset));
            // (subset - n8) & n8 steps to the next subset of n8 in increasing order and wraps to 0
            // after n8 itself, so the loop visits all 2^bits subsets, the empty one first.
            subset = (subset - n8) & n8;
        } while (subset);

        const Bitboard n4 = StepTargets[Assassin][s];
        subset = 0;
        do {
            Bitboard key;
            const Bitboard entry = assassinEntry(s, subset, key);
            ASSERT_NE(entry, 0u) << s;
            ASSERT_EQ((entry | n4) & ~SquareMask[s], slowAssassin(s, subset)) << s << " " << subset;
            subset = (subset - n4) & n4;
        } while (subset);
    }
    // A Warrior in the corner boxed in by its three neighbours.
    Bitboard key;
    const Bitboard boxed = bbOf({"a2", "b1", "b2"});
    // Row 4 at a1 is a2, b1 and b2, so the expected set is the three blockers alone: nothing past
    // them is reached.
    EXPECT_EQ((warriorEntry(0, boxed, key) | StepTargets[4][0]) & ~SquareMask[0], boxed);
}

TEST_F(BitboardTest, SplitSlotEqualsModulo) {
    TestRng rng;
    for (int i = 0; i < 100000; ++i) {
        const uint64_t k = rng.next();
        ASSERT_EQ(slotOfSplit<WarriorTableSlots>(k), uint32_t(k % WarriorTableSlots));
        ASSERT_EQ(slotOfSplit<AssassinTableSlots>(k), uint32_t(k % AssassinTableSlots));
    }
    EXPECT_EQ(slotOfSplit<WarriorTableSlots>(~0ULL), uint32_t(~0ULL % WarriorTableSlots));
}

TEST_F(BitboardTest, PrintBitboard) {
    std::ostringstream out;
    // Sends cout into out while printing, then puts the old buffer back before any check.
    auto* old = std::cout.rdbuf(out.rdbuf());
    printBitboard("occ=\n", SquareMask[0]);
    std::cout.rdbuf(old);
    std::string want = "occ=\n";
    // Rows print from rank 8 down, so a1, bit 0, is the first number of the last line.
    for (int i = 0; i < 7; ++i)
        want += "0 0 0 0 0 0 0 0 \n";
    want += "1 0 0 0 0 0 0 0 \n";
    EXPECT_EQ(out.str(), want);
}

}  // namespace
}  // namespace varlok
