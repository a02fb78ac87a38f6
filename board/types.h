// Basic vocabulary of the rules code: squares, bitboards, keys, colours,
// piece codes, moves and scores.
//
// A square is file + 8 * rank (a1 = 0, h8 = 63, 64 = no square). A piece
// code is colour * 16 + piece type, so White pieces are 1..11 and Black
// pieces 17..27; 0 is an empty square. A move keeps its 16 significant bits
// in a 32-bit word: to-square 0-5, from-square 6-11, captive action 12-13,
// move type 14-15. A Score packs a middle-game and an end-game half into
// one 32-bit word so both can be summed with one addition.
#pragma once

#include <cstdint>

namespace varlok {

using Square = int32_t;
using Bitboard = uint64_t;
using Key = uint64_t;

constexpr Square NoSquare = 64;
constexpr int SquareNb = 64;
constexpr int ColorNb = 2;
constexpr int PieceTypeNb = 16;  // piece types are 0..15 in every table indexed by type
constexpr int PieceNb = 32;      // piece codes are 0..31 in every table indexed by piece

enum Color : int32_t { WHITE = 0, BLACK = 1 };

[[nodiscard]] constexpr Color operator~(Color c) { return Color(c ^ 1); }

enum PieceType : int32_t {
    NoPieceType = 0,
    Sword = 1,
    Magician1 = 2,
    Assassin = 3,
    Archer = 4,
    Magician = 5,
    Warrior = 6,
    Magician2 = 7,
    Bondsman = 8,
    Zarn = 9,
    Zarn_archer = 10,
    Zarn_sword = 11,
    TowerType = 12,   // tower code of move and algebraic texts, tower mark of the board print
    TowerMark2 = 13,  // second tower mark of the board print
};

using Piece = int32_t;
constexpr Piece NoPiece = 0;

[[nodiscard]] constexpr Piece makePiece(Color c, int pt) { return Piece(c * 16 + pt); }
[[nodiscard]] constexpr PieceType typeOf(Piece p) { return PieceType(p & 15); }
[[nodiscard]] constexpr Color colorOf(Piece p) { return Color(p >> 4); }

[[nodiscard]] constexpr int fileOf(Square s) { return s & 7; }
[[nodiscard]] constexpr int rankOf(Square s) { return s >> 3; }
[[nodiscard]] constexpr Square makeSquare(int file, int rank) { return file + 8 * rank; }

// Moves.
using Move = uint32_t;
constexpr Move NoMove = 0;
constexpr Move NullMove = 65;

enum CaptiveAction : uint32_t { NoCaptiveAction = 0, Dropoff = 1, Pickup = 2, Transfer = 3 };
enum MoveType : uint32_t { NORMAL = 0, PROMOTION = 1, DEMOTION = 2, EXCHANGE = 3 };

[[nodiscard]] constexpr Square toSquare(Move m) { return Square(m & 63); }
[[nodiscard]] constexpr Square fromSquare(Move m) { return Square((m >> 6) & 63); }
[[nodiscard]] constexpr CaptiveAction captiveAction(Move m) { return CaptiveAction((m >> 12) & 3); }
[[nodiscard]] constexpr MoveType moveType(Move m) { return MoveType((m >> 14) & 3); }
[[nodiscard]] constexpr Move moveWord(Square from, Square to, uint32_t action = 0, uint32_t type = 0) {
    return Move(uint32_t(to) | (uint32_t(from) << 6) | (action << 12) | (type << 14));
}

struct ScoredMove {
    Move move;
    int32_t score;
};

// Entries of every move list a generator writes into: enough for every move
// any position can have (a unit test derives the bound from the reach
// tables; it is about 940).
constexpr int MoveListCapacity = 1024;

// Scores.
using Value = int32_t;
constexpr Value ValueZero = 0;
constexpr Value MateValue = 30000;
constexpr Value InfiniteValue = 30001;
constexpr Value NoneValue = 30002;
constexpr Value MateInMaxPlyValue = 29900;
constexpr Value KnownWinValue = 15000;

// Middle-game value in the upper half, end-game value in the lower half.
// The end-game half is read back sign-extended, so a negative end-game part
// borrows one from the middle-game part; mgValue compensates for that.
using Score = int32_t;
constexpr Score ScoreZero = 0;

[[nodiscard]] constexpr Score makeScore(int mg, int eg) {
    return Score(uint32_t(int32_t(mg)) * 65536u + uint32_t(int32_t(eg)));
}
[[nodiscard]] constexpr Value mgValue(Score s) {
    return Value(int16_t(uint16_t((uint32_t(s) + 0x8000u) >> 16)));
}
[[nodiscard]] constexpr Value egValue(Score s) { return Value(int16_t(uint16_t(uint32_t(s) & 0xFFFFu))); }
// Scores are summed as unsigned words: the halves wrap into each other by
// design, and a sum past the 32-bit range (a board crowded with one side's
// pieces) must not be undefined.
constexpr void addScore(Score& s, Score d) { s = Score(uint32_t(s) + uint32_t(d)); }
constexpr void subScore(Score& s, Score d) { s = Score(uint32_t(s) - uint32_t(d)); }

using ScaleFactor = int32_t;
constexpr ScaleFactor ScaleFactorNormal = 64;
constexpr ScaleFactor ScaleFactorNone = 255;

using Depth = int32_t;
constexpr Depth OnePly = 2;

}  // namespace varlok
