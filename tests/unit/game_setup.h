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
    Bitboard byType[PieceTypeNb] = {};
    Bitboard byColor[ColorNb] = {};
    int counts[ColorNb][PieceTypeNb] = {};
    for (Square s = 0; s < SquareNb; ++s) {
        const Piece pc = pos.boardPieces[s];
        if (pc == NoPiece)
            continue;
        byType[0] |= Bitboard(1) << s;
        byType[typeOf(pc)] |= Bitboard(1) << s;
        byColor[colorOf(pc)] |= Bitboard(1) << s;
        ++counts[colorOf(pc)][typeOf(pc)];
        ASSERT_EQ(pos.pieceList[colorOf(pc)][typeOf(pc)][pos.pieceListIndex[s]], s) << where;
    }
    for (int pt = 0; pt < PieceTypeNb; ++pt)
        ASSERT_EQ(pos.byType[pt], byType[pt]) << where << " type " << pt;
    for (int c = 0; c < ColorNb; ++c) {
        ASSERT_EQ(pos.byColor[c], byColor[c]) << where;
        for (int pt = 0; pt < 12; ++pt) {
            ASSERT_EQ(pos.Piececount[c][pt], counts[c][pt]) << where;
            for (int i = counts[c][pt]; i < PieceListSlots; ++i)
                ASSERT_EQ(pos.pieceList[c][pt][i], NoSquare) << where;
        }
    }
}

}  // namespace varlok::testing
