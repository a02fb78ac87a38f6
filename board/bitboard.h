// Squares, bitboards and the fixed board tables every move set is read from.
//
// A Bitboard holds bit n for square n (a1 = 0, h1 = 7, a8 = 56, h8 = 63).
// `initBitboards` fills every table once at start-up; afterwards they are
// read-only, except the magician rows of `StepTargets` (5, 7, 21, 23), which
// the rule settings rewrite through `copyStepAttacks` on the command thread.
//
// `StepTargets` has 41 rows of 64 sets. Rows 0..11 and 16..27 are piece rows
// indexed by piece code (the Black rows equal the White ones); the other
// rows are movement patterns, named below. Rows 8 and 9 are patterns too:
// the Bondsman and the Zarn never read a piece row.
//
// Sliders use multiplication magics: per square a block of 2^bits(mask)
// ride sets, 102400 entries for orthogonal rides and 5248 for diagonal ones.
// The multipliers come from a seeded search and are the same on every build.
//
// The Warrior and Assassin sets are hashed by the occupied neighbours: the
// key (occupied neighbours plus the square itself) modulo 3079 (Warrior) or
// 29 (Assassin) gives a slot, and those sizes separate every key of a
// square, so no key is stored and no slot is probed twice.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/types.h"

namespace varlok {

// --- Bit operations --------------------------------------------------------

[[nodiscard]] inline int popCount(Bitboard b) { return std::popcount(b); }
[[nodiscard]] inline Square lsb(Bitboard b) { return Square(std::countr_zero(b)); }
[[nodiscard]] inline bool moreThanOne(Bitboard b) { return (b & (b - 1)) != 0; }

// Removes the lowest square of a non-empty set and returns it.
inline Square popLsb(Bitboard& b) {
    const Square s = lsb(b);
    b &= b - 1;
    return s;
}

// --- Tables ----------------------------------------------------------------

constexpr int StepTargetRows = 41;
constexpr int WarriorTableSlots = 3079;
constexpr int AssassinTableSlots = 29;
constexpr int OrthogonalAttackEntries = 102400;
constexpr int DiagonalAttackEntries = 5248;

// Pattern rows of StepTargets.
constexpr int RowRing2 = 0;             // the 12 non-corner squares at distance 2
constexpr int RowNeighbours = 4;        // the 8 neighbours (Archer row)
constexpr int RowOrthogonal3 = 8;       // orthogonal squares at distance 3
constexpr int RowLine3 = 9;             // squares at distance 3 on a rank, file or diagonal
constexpr int RowDiagonal3 = 32;        // diagonal squares at distance 3
constexpr int RowDiagonal1 = 33;        // the 4 diagonal neighbours
constexpr int RowDiagonal2 = 34;        // diagonal squares at distance 2
constexpr int RowOrthogonal2 = 35;      // orthogonal squares at distance 2
constexpr int RowDistance2 = 36;        // all 16 squares at distance exactly 2
constexpr int RowOrthogonal1 = 37;      // the 4 orthogonal neighbours
constexpr int RowMagicianReach0 = 38;   // demotion reaches chosen by the rules
constexpr int RowMagicianReach1 = 39;
constexpr int RowMagicianReach2 = 40;

extern Bitboard SquareMask[64];
extern Bitboard FileMask[8];
extern Bitboard RankMask[8];
extern int32_t SquareDistance[64][64];
extern Bitboard StepTargets[StepTargetRows][64];
extern Bitboard LegSquares[64][64];
extern uint16_t LegCount[64][64];
extern Bitboard MidSquare[64][64];
extern Bitboard SquaresBetween[64][64];
extern Bitboard EmptyBoardMoves[12][64];
extern Bitboard BasePromotionSquares[2];

// One square of a slider table. The block pointer is the square's part of
// the attack storage.
struct SliderEntry {
    Bitboard mask;
    uint64_t magic;
    const Bitboard* attacks;
    uint32_t shift;
};

struct SliderTable {
    SliderEntry squares[64];
};

extern SliderTable OrthogonalSlider;
extern SliderTable DiagonalSlider;

extern Bitboard WarriorMoveTable[64][WarriorTableSlots];
extern Bitboard AssassinMoveTable[64][AssassinTableSlots];

// --- Small fast random generator --------------------------------------------

// Bob Jenkins' small noncryptographic generator; deterministic from its fixed
// seed, so everything drawn from it is the same on every build.
class SmallFastRandom {
public:
    explicit SmallFastRandom(int warmUp) {
        for (int i = 0; i < warmUp; ++i)
            (void)rand64();
    }

    uint64_t rand64() {
        const uint64_t e = a_ - std::rotl(b_, 7);
        a_ = b_ ^ std::rotl(c_, 13);
        b_ = c_ + std::rotl(d_, 37);
        c_ = d_ + e;
        d_ = e + a_;
        return d_;
    }

private:
    uint64_t a_ = 0xf1ea5eed;
    uint64_t b_ = 0xd4e12c77;
    uint64_t c_ = 0xd4e12c77;
    uint64_t d_ = 0xd4e12c77;
};

// --- Interfaces --------------------------------------------------------------

// Builds every table of this header; called once at start-up.
void initBitboards();

// The squares reached along four directions (square offsets), each up to and
// including the first occupied square.
[[nodiscard]] Bitboard slidingAttack(const int directions[4], Square s, Bitboard occupied);

// Builds one slider table into the given attack storage.
void initMagics(SliderTable& table, Bitboard* storage, const int directions[4]);

[[nodiscard]] inline uint32_t magicIndex(const SliderEntry& e, Bitboard occupied) {
    return uint32_t(((occupied & e.mask) * e.magic) >> (e.shift & 63));
}

// Ride sets along ranks and files, and along diagonals.
[[nodiscard]] inline Bitboard orthogonalRide(Square s, Bitboard occupied) {
    const SliderEntry& e = OrthogonalSlider.squares[s];
    return e.attacks[magicIndex(e, occupied)];
}
[[nodiscard]] inline Bitboard diagonalRide(Square s, Bitboard occupied) {
    const SliderEntry& e = DiagonalSlider.squares[s];
    return e.attacks[magicIndex(e, occupied)];
}

// key mod m. On 32-bit builds a 64-bit division is a library call; splitting
// the key into halves keeps it to 32-bit divisions by a constant, with the
// same result.
template <uint32_t M>
[[nodiscard]] constexpr uint32_t slotOfSplit(uint64_t key) {
    constexpr uint32_t highWeight = uint32_t((uint64_t(1) << 32) % M);
    return ((uint32_t(key >> 32) % M) * highWeight + uint32_t(key) % M) % M;
}
template <uint32_t M>
[[nodiscard]] constexpr uint32_t slotOf(uint64_t key) {
    static_assert(uint64_t(M) * M + M < (uint64_t(1) << 32));
    if constexpr (sizeof(void*) >= 8)
        return uint32_t(key % M);
    else
        return slotOfSplit<M>(key);
}

// The hashed entries of a square under an occupancy (0 only if missing).
[[nodiscard]] inline Bitboard warriorEntry(Square s, Bitboard occupied, Bitboard& key) {
    key = (occupied & StepTargets[RowNeighbours][s]) | SquareMask[s];
    return WarriorMoveTable[s][slotOf<WarriorTableSlots>(key)];
}
[[nodiscard]] inline Bitboard assassinEntry(Square s, Bitboard occupied, Bitboard& key) {
    key = (occupied & StepTargets[Assassin][s]) | SquareMask[s];
    return AssassinMoveTable[s][slotOf<AssassinTableSlots>(key)];
}

// The Warrior set computed without the table: the 8 neighbours and the
// neighbours of each neighbour not in the occupancy, without the square.
[[nodiscard]] Bitboard warriorAttacksSlow(Square s, Bitboard occupied);

// Sets both rows of a piece type (White and Black) to a copy of a row.
void copyStepAttacks(int pieceType, int sourceRow);

// Upper-case square name "A1".."H8"; "-" for no square, "??" out of range.
[[nodiscard]] std::string squareName(Square s);

// Lower-case square text "a1".."h8" of moves and threats; squares 0..63 only.
[[nodiscard]] std::string squareText(Square s);

// Writes the label unchanged, then ranks 8 down to 1 as "1 "/"0 " cells.
void printBitboard(std::string_view label, Bitboard b);

}  // namespace varlok
