// Game phase and leader value: the material figures that the rules code,
// the evaluation and the move choice all read.
//
// The phase runs from 0 (end game) to 128 (middle game) over the piece
// material of both colours (state record npm, Swords and Magician1s not
// counted). The limits are two leaders of 2300 plus the rest of the army:
// 20181 and above is the middle game, 8598 and below the end game, linear
// in between with truncation.
#pragma once

#include <cstdint>

#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"

namespace varlok {

constexpr int32_t phaseLimitMiddle = 20181;  // 2 x 2300 + 15581
constexpr int32_t phaseLimitEnd = 8598;      // 2 x 2300 + 3998

constexpr int32_t PhaseMidgame = 128;

// Phase of a total piece material (both colours' npm added).
[[nodiscard]] constexpr int32_t gamePhaseOf(int32_t pieceMaterial) {
    if (pieceMaterial >= phaseLimitMiddle)
        return PhaseMidgame;
    if (pieceMaterial <= phaseLimitEnd)
        return 0;
    return ((pieceMaterial - phaseLimitEnd) * PhaseMidgame) / (phaseLimitMiddle - phaseLimitEnd);
}

// Middle-game value of the colour's leader type (Bondsman, Zarn,
// Zarn_archer or Zarn_sword).
[[nodiscard]] inline int32_t getZarnValue(const Position& pos, Color c) {
    return PieceValue[MG][zarnType(pos, c)];
}

}  // namespace varlok
