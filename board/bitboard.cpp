/*
 * Builds, once at start-up, the board tables the other board code reads: square, file and rank
 * masks, king distances, per-piece step rows, two-step legs and middles, magic slider tables,
 * between-sets, empty-board move sets, the hashed Warrior and Assassin tables and the base
 * promotion squares. initBitboards runs the builders in a fixed order because each reads what an
 * earlier one filled. The step rows need SquareDistance for their wrap filter. slidingAttack needs
 * SquareDistance too, and it feeds the magic search and the between-sets. The Assassin table needs
 * MidSquare and RowOrthogonal2.
 */
#include "board/bitboard.h"

#include <cstring>
#include <initializer_list>
#include <iostream>

namespace varlok {

Bitboard SquareMask[64];
Bitboard FileMask[8];
Bitboard RankMask[8];
int32_t SquareDistance[64][64];
// Piece rows sit at colour * 16 + piece type, one per colour. Pattern rows are written once and
// serve both colours.
Bitboard StepTargets[StepTargetRows][64];
// For a two-square step, the squares next to both ends, with their count in LegCount. Any other
// pair of squares gets 0.
Bitboard LegSquares[64][64];
uint16_t LegCount[64][64];
Bitboard MidSquare[64][64];
// The squares strictly between two squares on a common line; 0 when they share no line or are the
// same square.
Bitboard SquaresBetween[64][64];
// Indexed by piece type; each row is the piece's reach with nothing on the board.
Bitboard EmptyBoardMoves[12][64];
Bitboard BasePromotionSquares[2];

SliderTable OrthogonalSlider;
SliderTable DiagonalSlider;

// Zero marks an empty slot. Every stored entry holds its own square, so no stored entry is ever
// zero.
Bitboard WarriorMoveTable[64][WarriorTableSlots];
Bitboard AssassinMoveTable[64][AssassinTableSlots];

namespace {

// Backing store for all 64 squares' blocks, laid end to end by initMagics.
Bitboard OrthogonalAttacks[OrthogonalAttackEntries];
Bitboard DiagonalAttacks[DiagonalAttackEntries];

// Steps in square index: up, right, down, left; then up-right, down-right, down-left, up-left.
constexpr int OrthogonalDirections[4] = {8, 1, -8, -1};
constexpr int DiagonalDirections[4] = {9, -7, -9, 7};

// Per-rank seeds of the magic search: rotation amounts that make a good
// multiplier likely within a few draws.
constexpr int MagicBoosters[8] = {1059, 3608, 605, 3234, 3326, 38, 2029, 3043};

struct Step {
    int df;
    int dr;
};

bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// A piece row from square offsets; the distance filter drops targets that
// would wrap across the side of the board.
void fillPieceRow(int row, std::initializer_list<int> offsets, int sign) {
    for (Square s = 0; s < 64; ++s) {
        Bitboard b = 0;
        for (int offset : offsets) {
            const Square to = s + sign * offset;
            // Offsets reach at most distance 2, so anything at distance 3 or more has wrapped. For
            // example, h1 (7) plus 1 gives a2 (8), at distance 7, which is dropped.
            if (to >= 0 && to < 64 && SquareDistance[s][to] < 3)
                b |= SquareMask[to];
        }
        StepTargets[row][s] = b;
    }
}

// Steps are file and rank offsets checked against the board edges, so nothing wraps and no colour
// sign is needed.
void fillPatternRow(int row, std::initializer_list<Step> steps) {
    for (Square s = 0; s < 64; ++s) {
        Bitboard b = 0;
        for (const Step& st : steps) {
            const int f = fileOf(s) + st.df;
            const int r = rankOf(s) + st.dr;
            if (onBoard(f, r))
                b |= SquareMask[makeSquare(f, r)];
        }
        StepTargets[row][s] = b;
    }
}

void buildStepTargets() {
    const std::initializer_list<int> ring = {17, 16, 15, 10, 2, -6, -17, -16, -15, -10, -2, 6};
    const std::initializer_list<int> diagonal = {7, 9, -7, -9};
    const std::initializer_list<int> orthogonal = {-8, 8, -1, 1};
    const std::initializer_list<int> neighbours = {9, 7, -7, -9, 8, 1, -1, -8};
    const std::initializer_list<int> magician = {-8, 8, -1, 1, -2, 2, -16, 16, -18, 18, -14, 14};
    const std::initializer_list<int> warrior = {9,  7,  -7, -9, 8,  1,  -1,  -8,  18,  17,  16,  15,
                                                14, 6,  10, -2, 2,  -6, -10, -18, -17, -16, -15, -14};

    for (int c = 0; c < 2; ++c) {
        const int base = c * 16;
        // Black rows apply the offsets negated, mirroring White's.
        const int sign = c == 0 ? 1 : -1;
        fillPieceRow(base + 0, ring, sign);
        fillPieceRow(base + Sword, diagonal, sign);
        fillPieceRow(base + Magician1, orthogonal, sign);
        fillPieceRow(base + Assassin, orthogonal, sign);
        fillPieceRow(base + Archer, neighbours, sign);
        fillPieceRow(base + Magician, magician, sign);
        fillPieceRow(base + Warrior, warrior, sign);
        fillPieceRow(base + Magician2, magician, sign);
        // Bondsman and Zarn get no step row; their sets come from the Warrior walk plus their
        // rides (see EmptyBoardMoves).
        fillPieceRow(base + Bondsman, {}, sign);
        fillPieceRow(base + Zarn, {}, sign);
        fillPieceRow(base + Zarn_archer, neighbours, sign);
        fillPieceRow(base + Zarn_sword, diagonal, sign);
    }

    fillPatternRow(RowOrthogonal3, {{-3, 0}, {3, 0}, {0, -3}, {0, 3}});
    fillPatternRow(RowLine3, {{-3, 0}, {3, 0}, {0, -3}, {0, 3}, {3, 3}, {3, -3}, {-3, 3}, {-3, -3}});
    fillPatternRow(RowDiagonal1, {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}});
    fillPatternRow(RowDiagonal2, {{2, 2}, {2, -2}, {-2, 2}, {-2, -2}});
    fillPatternRow(RowDiagonal3, {{3, 3}, {3, -3}, {-3, 3}, {-3, -3}});
    fillPatternRow(RowOrthogonal2, {{-2, 0}, {2, 0}, {0, -2}, {0, 2}});
    fillPatternRow(RowOrthogonal1, {{-1, 0}, {1, 0}, {0, 1}, {0, -1}});
    fillPatternRow(RowMagicianReach0,
                   {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {-2, 0}, {2, 0}, {-2, -2}, {-2, 2}, {2, 2}, {2, -2}, {0, -2}, {0, 2}});
    fillPatternRow(RowMagicianReach1,
                   {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {-2, 0}, {2, 0}, {-2, -2}, {-2, 2}, {2, 2}, {2, -2}, {0, -2}, {0, 2},
                    {-3, 0}, {3, 0}, {-3, -3}, {-3, 3}, {3, 3}, {3, -3}, {0, -3}, {0, 3}});
    fillPatternRow(RowMagicianReach2,
                   {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {-2, 0}, {2, 0}, {-2, -2}, {-2, 2}, {2, 2}, {2, -2}, {0, -2}, {0, 2},
                    {-3, 0}, {3, 0}, {-3, -3}, {-3, 3}, {3, 3}, {3, -3}, {0, -3}, {0, 3},
                    {-4, 0}, {4, 0}, {-4, -4}, {-4, 4}, {4, 4}, {4, -4}, {0, -4}, {0, 4}});
}

void buildLegsAndMiddles() {
    for (Square from = 0; from < 64; ++from)
        for (Square to = 0; to < 64; ++to) {
            // The legs of a two-square step are the squares next to both ends.
            Bitboard legs = 0;
            // Example: a1 to c1 gives legs {b1, b2}, count 2; a1 to c3 gives only b2, count 1.
            if (StepTargets[RowRing2][from] & SquareMask[to])
                legs = StepTargets[RowNeighbours][from] & StepTargets[RowNeighbours][to];
            LegSquares[from][to] = legs;
            LegCount[from][to] = uint16_t(popCount(legs));
        }

    for (Square from = 0; from < 64; ++from)
        for (Square to = 0; to < 64; ++to) {
            const int df = fileOf(to) - fileOf(from);
            const int dr = rankOf(to) - rankOf(from);
            const bool straightTwo = (dr == 0 && (df == 2 || df == -2)) || (df == 0 && (dr == 2 || dr == -2));
            // Only straight two-steps have a middle. For example, a1 (0) to c1 (2) gives b1 (1);
            // diagonal two-steps get 0.
            MidSquare[from][to] = straightTwo ? SquareMask[(from + to) / 2] : 0;
        }
}

void buildSquaresBetween() {
    for (Square a = 0; a < 64; ++a) {
        const Bitboard lines = slidingAttack(OrthogonalDirections, a, 0) | slidingAttack(DiagonalDirections, a, 0);
        for (Square b = 0; b < 64; ++b) {
            Bitboard between = 0;
            if (lines & SquareMask[b]) {
                // A square never lies on its own line set, so a == b never reaches this division.
                // Example: a1 (0) to d4 (27) is distance 3, step 9, between {b2, c3}.
                const int step = (b - a) / SquareDistance[a][b];
                for (Square s = a + step; s != b; s += step)
                    between |= SquareMask[s];
            }
            SquaresBetween[a][b] = between;
        }
    }
}

void buildEmptyBoardMoves() {
    for (Square s = 0; s < 64; ++s) {
        EmptyBoardMoves[NoPieceType][s] = 0;
        for (int t : {Sword, Magician1, Archer, Magician, Warrior, Magician2, Zarn_archer, Zarn_sword})
            EmptyBoardMoves[t][s] = StepTargets[t][s];
        EmptyBoardMoves[Assassin][s] = StepTargets[Assassin][s] | StepTargets[RowOrthogonal2][s];
        EmptyBoardMoves[Bondsman][s] = StepTargets[Warrior][s] | StepTargets[RowOrthogonal3][s];
        EmptyBoardMoves[Zarn][s] = StepTargets[Warrior][s] | StepTargets[RowLine3][s];
        // The Warrior offsets cover every square at distance 1 or 2, so this row is the squares at
        // distance exactly 2.
        StepTargets[RowDistance2][s] = StepTargets[Warrior][s] & ~StepTargets[RowNeighbours][s];
    }
}

// Stores an entry in its key's slot; a clash would mean the slot counts no
// longer separate the keys, so it is reported and the first entry kept.
template <int Slots>
void storeHashed(Bitboard (&table)[Slots], Bitboard key, Bitboard entry, const char* kind) {
    const uint32_t slot = slotOf<Slots>(key);
    // Relies on the memset to zero in the table builders run before any store.
    if (table[slot] != 0) {
        std::cout << "(1) " << kind << " entry already exists,occ=" << key << "\n"
                  << "value = " << table[slot] << ", bucket" << slot << "\n";
        return;
    }
    table[slot] = entry;
}

void buildWarriorTable() {
    std::memset(WarriorMoveTable, 0, sizeof(WarriorMoveTable));
    for (Square s = 0; s < 64; ++s) {
        const Bitboard neighbours = StepTargets[RowNeighbours][s];
        Bitboard subset = 0;
        do {
            const Bitboard key = subset | SquareMask[s];
            Bitboard entry = neighbours | SquareMask[s];
            // The full walk: every neighbour, the own square, and the neighbours of each empty
            // neighbour.
            for (Bitboard open = neighbours & ~key; open;)
                entry |= StepTargets[RowNeighbours][popLsb(open)];
            storeHashed(WarriorMoveTable[s], key, entry, "warrior");
            // Carry-rippler step through every subset of neighbours, from 0 back to 0. That is 256
            // keys for an inner square and 8 for a corner.
            subset = (subset - neighbours) & neighbours;
        } while (subset);
    }
}

void buildAssassinTable() {
    std::memset(AssassinMoveTable, 0, sizeof(AssassinMoveTable));
    for (Square s = 0; s < 64; ++s) {
        const Bitboard neighbours = StepTargets[Assassin][s];
        Bitboard subset = 0;
        do {
            const Bitboard key = subset | SquareMask[s];
            Bitboard entry = key | SquareMask[s];
            for (Bitboard jumps = StepTargets[RowOrthogonal2][s]; jumps;) {
                const Square to = popLsb(jumps);
                // Example: d4 with d5 occupied blocks d6, because MidSquare[27][43] is d5. The
                // jumps to d2, b4 and f4 still enter the entry.
                if (!(MidSquare[s][to] & key))
                    entry |= SquareMask[to];
            }
            storeHashed(AssassinMoveTable[s], key, entry, "assassin");
            subset = (subset - neighbours) & neighbours;
        } while (subset);
    }
}

}  // namespace

Bitboard slidingAttack(const int directions[4], Square s, Bitboard occupied) {
    Bitboard attack = 0;
    for (int i = 0; i < 4; ++i)
        for (Square sq = s + directions[i]; sq >= 0 && sq < 64 && SquareDistance[sq][sq - directions[i]] == 1;
             sq += directions[i]) {
            attack |= SquareMask[sq];
            if (occupied & SquareMask[sq])
                break;
        }
    return attack;
}

void initMagics(SliderTable& table, Bitboard* storage, const int directions[4]) {
    SmallFastRandom rng(73);
    Bitboard occupancy[4096];
    Bitboard reference[4096];
    // The attempt that last wrote each entry of the block: an entry of an
    // earlier attempt counts as free, so a failed multiplier costs no
    // clearing of the whole block.
    int writtenBy[4096] = {};
    int attempt = 0;
    Bitboard* block = storage;

    for (Square s = 0; s < 64; ++s) {
        SliderEntry& e = table.squares[s];
        const Bitboard edges = ((RankMask[0] | RankMask[7]) & ~RankMask[rankOf(s)]) |
                               ((FileMask[0] | FileMask[7]) & ~FileMask[fileOf(s)]);
        // A blocker on the far edge changes no ride set, so edge squares off the piece's own rank
        // and file are left out of the key.
        e.mask = slidingAttack(directions, s, 0) & ~edges;
        // The index keeps the top popCount(mask) bits of the product, so a block holds 2^bits
        // entries.
        e.shift = uint32_t(64 - popCount(e.mask));
        e.attacks = block;

        // Every subset of the mask, carry-rippler order, with its ride set.
        int size = 0;
        Bitboard subset = 0;
        do {
            occupancy[size] = subset;
            reference[size] = slidingAttack(directions, s, subset);
            ++size;
            subset = (subset - e.mask) & e.mask;
        } while (subset);

        const int booster = MagicBoosters[rankOf(s)];
        const int s1 = booster & 63;
        // The booster's low 6 bits and the next 6 bits give the two rotation amounts.
        const int s2 = (booster >> 6) & 63;

        for (int stored = 0; stored != size;) {
            do {
                const uint64_t r1 = rng.rand64();
                const uint64_t r2 = rng.rand64();
                const uint64_t r3 = rng.rand64();
                e.magic = std::rotr(std::rotr(r1, s1) & r2, s2) & r3;
            } while (popCount((e.mask * e.magic) >> 56) < 6);

            // The entry's fields in locals: the stores into the block could
            // otherwise alias them and force a reload per subset.
            const Bitboard mask = e.mask;
            const uint64_t magic = e.magic;
            const uint32_t shift = e.shift;
            // attempt never resets, even across squares, so marks left from earlier squares also
            // read as free.
            ++attempt;
            for (stored = 0; stored < size; ++stored) {
                const uint32_t index = uint32_t(((occupancy[stored] & mask) * magic) >> shift);
                // Two occupancies may share an index when their ride sets match; only a differing
                // set on this attempt fails the multiplier.
                if (writtenBy[index] == attempt && block[index] != reference[stored])
                    break;
                writtenBy[index] = attempt;
                block[index] = reference[stored];
            }
        }
        // Entries no occupancy reaches stay empty.
        for (int i = 0; i < size; ++i)
            if (writtenBy[i] != attempt)
                block[i] = 0;
        // size equals 2^bits, the index range, so the next square's block starts right after this
        // one.
        block += size;
    }
}

void initBitboards() {
    // 1. Square, file and rank masks.
    for (Square s = 0; s < 64; ++s)
        SquareMask[s] = Bitboard(1) << s;
    for (int i = 0; i < 8; ++i) {
        FileMask[i] = 0x0101010101010101ULL << i;
        RankMask[i] = 0xFFULL << (8 * i);
    }

    // 2. Distances.
    for (Square a = 0; a < 64; ++a)
        for (Square b = 0; b < 64; ++b) {
            const int df = fileOf(a) > fileOf(b) ? fileOf(a) - fileOf(b) : fileOf(b) - fileOf(a);
            const int dr = rankOf(a) > rankOf(b) ? rankOf(a) - rankOf(b) : rankOf(b) - rankOf(a);
            // King distance; for example, a1 to c2 has df 2 and dr 1, giving 2.
            SquareDistance[a][b] = df > dr ? df : dr;
        }

    // 3.-4. Piece rows, then the pattern rows.
    buildStepTargets();

    // 5. Two-square steps.
    buildLegsAndMiddles();

    // 6. Sliders.
    initMagics(OrthogonalSlider, OrthogonalAttacks, OrthogonalDirections);
    initMagics(DiagonalSlider, DiagonalAttacks, DiagonalDirections);

    // 7.-8.
    buildSquaresBetween();
    buildEmptyBoardMoves();

    // 9.-10. Hashed short-path tables.
    buildWarriorTable();
    buildAssassinTable();

    // 11. Base promotion squares.
    BasePromotionSquares[WHITE] = SquareMask[48] | SquareMask[56] | SquareMask[49] | SquareMask[57];
    BasePromotionSquares[BLACK] = SquareMask[6] | SquareMask[14] | SquareMask[7] | SquareMask[15];
}

Bitboard warriorAttacksSlow(Square s, Bitboard occupied) {
    const Bitboard neighbours = StepTargets[RowNeighbours][s];
    Bitboard result = neighbours;
    for (Bitboard open = neighbours & ~occupied; open;)
        result |= StepTargets[RowNeighbours][popLsb(open)];
    return result & ~SquareMask[s];
}

// Gives a piece type the same row for both colours, at type and at 16 + type.
void copyStepAttacks(int pieceType, int sourceRow) {
    for (Square s = 0; s < 64; ++s) {
        StepTargets[pieceType][s] = StepTargets[sourceRow][s];
        StepTargets[16 + pieceType][s] = StepTargets[sourceRow][s];
    }
}

std::string squareName(Square s) {
    if (s == NoSquare)
        return "-";
    if (s < 0 || s > NoSquare)
        return "??";
    return std::string{char('A' + fileOf(s)), char('1' + rankOf(s))};
}

std::string squareText(Square s) { return std::string{char('a' + fileOf(s)), char('1' + rankOf(s))}; }

void printBitboard(std::string_view label, Bitboard b) {
    std::cout << label;
    // Rank 8 is printed first and file a leftmost, so the grid reads as the board seen from
    // White's side.
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file)
            std::cout << ((b & SquareMask[makeSquare(file, rank)]) ? "1 " : "0 ");
        std::cout << "\n";
    }
}

}  // namespace varlok
