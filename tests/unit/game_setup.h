// Test helper: prepares a game the way the command loop does before it
// reads a position: game type, siege defaults, promotable types, the leader
// demotion rule and the rule-dependent values. The values depend on the
// position (intact towers), so the text is read, the values set, and the
// text read again with them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"
#include "board_agreement.h"

namespace varlok::testing {

[[nodiscard]] inline bool setUpGame(Position& pos, int type, const std::string& fen) {
    setGameType(type);
    clear(pos);
    initSieges(pos, false);
    initBasePromotableTypes();
    initLeaderDemotionCaptureType();
    if (!setFen(pos, fen, nullptr))
        return false;
    setRuleValues(pos);
    return setFen(pos, fen, nullptr);
}

// Checks that the board array, the sets, the counts and the piece lists
// describe the same pieces; where names the place in failure messages.
inline void expectConsistent(const Position& pos, const std::string& where = "") {
    std::string why;
    ASSERT_TRUE(piecesAgree(pos, why)) << where << ": " << why;
}

}  // namespace varlok::testing
