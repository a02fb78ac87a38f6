/*
 * Holds the process-wide game type and the rule-derived type tables, plus the report for a colour
 * without a leader and range-checked captive lookups.
 */
#include "board/piece.h"

#include <iostream>

#include "board/diagnostics.h"
#include "board/display.h"


namespace varlok {

std::string lastError;

int32_t gameType = 1;
int32_t rescueGeneral = 0;
int32_t rescueZarn = 0;

const char* startFen = GameTypeTable[1].setups[0].fen;

int32_t BasePromotableTypes[PieceTypeNb] = {};
int32_t leaderDemotionCaptureType = Zarn;

void setGameType(int32_t type) {
    gameType = type;
    rescueGeneral = type == 3;
    rescueZarn = type == 4;
}

// Takes types Sword through Zarn_sword except the five excluded ones, ending with 0 so readers
// stop at the first zero.
void initBasePromotableTypes() {
    int n = 0;
    for (int pt = Sword; pt <= Zarn_sword; ++pt)
        if (pt != Magician1 && pt != Warrior && pt != Magician2 && pt != Bondsman && pt != Zarn)
            BasePromotableTypes[n++] = pt;
    BasePromotableTypes[n] = 0;
}

void initLeaderDemotionCaptureType() {
    leaderDemotionCaptureType = rules.magicianDemotesZarn ? Zarn_sword : Zarn;
}

// Prints piece counts, the board and the move stack through the diagnostic hook, then answers Zarn
// so the caller carries on.
PieceType missingLeaderType(const Position& pos) {
    // Show what went wrong.
    reportDiagnostic([&] {
        checkPieceCounts(pos);
        std::cout << boardText(pos, false) << "\n";
        printMoveStack(pos);
    });
    return Zarn;
}

Piece siege1CaptivePiece(const Position& pos) {
    const Square s = pos.siege1CaptiveSquare;
    // An out-of-range captive square gives NoPiece instead of indexing the board.
    return s >= 0 && s < SquareNb ? pos.boardPieces[s] : NoPiece;
}

Piece siege2CaptivePiece(const Position& pos, Color c) {
    const Square s = pos.siege2CaptiveSquare[c];
    return s >= 0 && s < SquareNb ? pos.boardPieces[s] : NoPiece;
}

}  // namespace varlok
