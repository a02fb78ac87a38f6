// Slow reference move rules for the tests, built square by square from the
// game's movement rules and independent of the engine's tables.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "board/bitboard.h"
#include "board/position.h"
#include "squares.h"

namespace varlok::testref {

using testing::sq;

inline Bitboard bbOf(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names)
        b |= Bitboard(1) << sq(n);
    return b;
}

inline int absDiff(int a, int b) { return a > b ? a - b : b - a; }
inline int dist(Square a, Square b) {
    const int df = absDiff(a % 8, b % 8), dr = absDiff(a / 8, b / 8);
    return df > dr ? df : dr;
}
inline bool onBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
inline Bitboard bit(int f, int r) { return onBoard(f, r) ? Bitboard(1) << (f + 8 * r) : 0; }
inline bool has(Bitboard b, int f, int r) { return (b & bit(f, r)) != 0; }

// Warrior: a neighbour, or a square at distance 2 next to an empty neighbour.
inline Bitboard slowWarrior(Square s, Bitboard blocked) {
    Bitboard b = 0;
    for (Square t = 0; t < 64; ++t) {
        if (dist(s, t) == 1) {
            b |= Bitboard(1) << t;
            continue;
        }
        if (dist(s, t) != 2)
            continue;
        for (Square n = 0; n < 64; ++n)
            if (dist(s, n) == 1 && dist(n, t) == 1 && !(blocked & (Bitboard(1) << n)))
                b |= Bitboard(1) << t;
    }
    return b;
}

// Assassin: orthogonal neighbours, and two-steps over an empty middle.
inline Bitboard slowAssassin(Square s, Bitboard blocked) {
    const int f = s % 8, r = s / 8;
    Bitboard b = 0;
    const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : dirs) {
        b |= bit(f + d[0], r + d[1]);
        if (onBoard(f + 2 * d[0], r + 2 * d[1]) && !has(blocked, f + d[0], r + d[1]))
            b |= bit(f + 2 * d[0], r + 2 * d[1]);
    }
    return b;
}

// Squares three steps away along the given directions with both squares
// between empty.
inline Bitboard slowRide3(Square s, Bitboard blocked, bool orthogonal, bool diagonal) {
    const int f = s % 8, r = s / 8;
    Bitboard b = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0)
                continue;
            const bool isDiagonal = df != 0 && dr != 0;
            if ((isDiagonal && !diagonal) || (!isDiagonal && !orthogonal))
                continue;
            if (onBoard(f + 3 * df, r + 3 * dr) && !has(blocked, f + df, r + dr) &&
                !has(blocked, f + 2 * df, r + 2 * dr))
                b |= bit(f + 3 * df, r + 3 * dr);
        }
    return b;
}

inline Bitboard slowBondsman(Square s, Bitboard blocked) {
    return slowWarrior(s, blocked) | slowRide3(s, blocked, true, false);
}
inline Bitboard slowZarn(Square s, Bitboard blocked) {
    return slowWarrior(s, blocked) | slowRide3(s, blocked, true, true);
}

// Deterministic generator for test data.
struct TestRng {
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Sparse, medium and dense occupancies.
    Bitboard occupancy() {
        switch (next() % 3) {
        case 0: return next() & next() & next();
        case 1: return next() & next();
        default: return next();
        }
    }
};

}  // namespace varlok::testref
