// Material table: what the evaluation derives from the material alone.
//
// Each search thread owns one MaterialTable of 8192 records (heap-allocated
// by its owner, zero-filled, about 256 KB on 64-bit builds), indexed by the
// low 13 bits of the position's material key. A record is filled completely
// on a miss and never changed afterwards; another material with the same
// low bits simply overwrites it. Only the owning thread touches its table,
// so no locking is needed.
//
// A record holds the game phase (0 end game .. 128 middle game), the weight
// of the space term (0: no space term) and, when one side has nothing but
// its leader while the other has material to win with, the lone-leader
// evaluator that replaces the normal evaluation. The two evaluators (White
// strong, Black strong) are constant objects that live for the process.
#pragma once

#include <algorithm>
#include <iterator>

#include <cstdint>

#include "board/phase.h"
#include "board/position.h"
#include "board/types.h"

namespace varlok {

using GamePhase = int32_t;

// The lone-leader evaluator of one strong colour.
class Endgame {
public:
    constexpr Endgame(Color strong, Color weak) : strongSide_(strong), weakSide_(weak) {}

    // The value for the side to move.
    [[nodiscard]] Value operator()(const Position& pos) const;

private:
    Color strongSide_;
    Color weakSide_;
};

// loneLeaderEvaluators[c]: the evaluator with c as the strong side.
extern const Endgame loneLeaderEvaluators[ColorNb];

struct MaterialRecord {
    Key key;
    int16_t value;              // material imbalance; always 0
    const Endgame* evaluator;   // replaces the normal evaluation when set
    int32_t spaceWeight;
    GamePhase gamePhase;
};

constexpr int MaterialTableSize = 8192;

struct alignas(64) MaterialTable {
    MaterialRecord records[MaterialTableSize];

    // Forgets every record: their values depend on the rule settings.
    void clear() { std::fill(std::begin(records), std::end(records), MaterialRecord{}); }
};

// Lone-leader tables.
constexpr int32_t LoneLeaderPieceWeight[PieceTypeNb] = {0, 1, 0, 0, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr PieceType LoneLeaderPieceOrder[5] = {Archer, Sword, Assassin, Magician, Magician1};
constexpr Square LoneLeaderPromotionSquare[ColorNb] = {49, 14};  // b7, g2
constexpr int32_t LeaderClosenessBonus[8] = {0, 0, 100, 80, 60, 40, 20, 10};
constexpr int32_t EdgePushBonus[SquareNb] = {
    100, 90, 80, 70, 70, 80, 90, 100,  // rank 1
    90,  70, 60, 50, 50, 60, 70, 90,   //
    80,  60, 40, 30, 30, 40, 60, 80,   //
    70,  50, 30, 20, 20, 30, 50, 70,   //
    70,  50, 30, 20, 20, 30, 50, 70,   //
    80,  60, 40, 30, 30, 40, 60, 80,   //
    90,  70, 60, 50, 50, 60, 70, 90,   //
    100, 90, 80, 70, 70, 80, 90, 100,  // rank 8
};

// The record of the position's material, filled on a miss.
MaterialRecord& materialProbe(const Position& pos, MaterialTable& table);

// The weak colour has nothing but its leader and the strong colour has
// material beyond its own.
[[nodiscard]] bool isLoneLeader(const Position& pos, Color strong);

// Entry 0 of the position's move log (the first move below the search root)
// promoted, demoted or found a piece on its to-square.
[[nodiscard]] inline bool rootMoveWasForcing(const Position& pos) {
    if (pos.moveLog.count < 1)
        return false;
    const MoveType type = moveType(pos.moveLog.moves[0]);
    return type == PROMOTION || type == DEMOTION || pos.moveLog.captured[0] != 0;
}

}  // namespace varlok
