// The start-up that the measuring programs share with the command loop, in
// its order: tables, keys, sieges and rule values, then the position.
#pragma once

#include <string_view>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"

namespace varlok {

// Sets the engine's tables up for the current game type and pos to the
// position text; false when the text is no position.
[[nodiscard]] inline bool setUpMeasuredPosition(Position& pos, std::string_view text) {
    initBitboards();
    initKeysAndTables();
    clear(pos);
    initSieges(pos, false);
    setRuleValues(pos);
    initBasePromotableTypes();
    initLeaderDemotionCaptureType();
    if (!setFen(pos, text, nullptr))
        return false;
    setRuleValues(pos);
    return true;
}

}  // namespace varlok
