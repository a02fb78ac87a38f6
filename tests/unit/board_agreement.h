// Test helper shared by the unit tests and the fuzz targets: whether the
// board array, the piece sets, the counts and the piece lists of a position
// describe the same pieces. On a mismatch `why` names the first field found
// wrong.
#pragma once

#include <string>

#include "board/position.h"

namespace varlok::testing {

[[nodiscard]] inline bool piecesAgree(const Position& pos, std::string& why) {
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
        const int slot = pos.pieceListIndex[s];
        if (slot < 0 || slot >= PieceListSlots || pos.pieceList[colorOf(pc)][typeOf(pc)][slot] != s) {
            why.assign("piece-list entry of square ").append(std::to_string(s));
            return false;
        }
    }
    for (int pt = 0; pt < PieceTypeNb; ++pt)
        if (pos.byType[pt] != byType[pt]) {
            why.assign("type set ").append(std::to_string(pt));
            return false;
        }
    for (int c = 0; c < ColorNb; ++c) {
        if (pos.byColor[c] != byColor[c]) {
            why.assign("colour set ").append(std::to_string(c));
            return false;
        }
        for (int pt = 0; pt < 12; ++pt) {
            if (pos.Piececount[c][pt] != counts[c][pt]) {
                why.assign("count of colour ").append(std::to_string(c)).append(" type ").append(std::to_string(pt));
                return false;
            }
            for (int i = counts[c][pt]; i < PieceListSlots; ++i)
                if (pos.pieceList[c][pt][i] != NoSquare) {
                    why.assign("free slot of colour ").append(std::to_string(c)).append(" type ").append(std::to_string(pt));
                    return false;
                }
        }
    }
    return true;
}

}  // namespace varlok::testing
