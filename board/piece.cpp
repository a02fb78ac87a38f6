#include "board/piece.h"

#include <iostream>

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

bool swordCanCapture(PieceType victim) {
    const bool mount = victim == Warrior || victim == Bondsman || victim == Zarn;
    return !mount || rules.swordsCaptureMounts != 0;
}

int zarnFormCount(const Position& pos, Color c) {
    return pos.Piececount[c][Zarn] + pos.Piececount[c][Zarn_archer] + pos.Piececount[c][Zarn_sword];
}

Square leaderSquare(const Position& pos, Color c) {
    for (PieceType pt : {Zarn, Zarn_archer, Zarn_sword})
        if (pos.Piececount[c][pt] > 0)
            return pos.pieceList[c][pt][0];
    if (rules.bondsmenLeaders && pos.Piececount[c][Bondsman] > 0)
        return pos.pieceList[c][Bondsman][0];
    return NoSquare;
}

PieceType zarnType(const Position& pos, Color c) {
    for (PieceType pt : {Zarn, Zarn_archer, Zarn_sword})
        if (pos.Piececount[c][pt] > 0)
            return pt;
    if (rules.bondsmenLeaders && pos.Piececount[c][Bondsman] > 0)
        return Bondsman;

    // No leader at all: the callers never ask for one, so show what went wrong.
    checkPieceCounts(pos);
    std::cout << boardText(pos, false) << "\n";
    printMoveStack(pos);
    return Zarn;
}

bool isSingleLeader(const Position& pos, Color c) {
    return !hasTwoLeaders(pos, c);
}

bool hasTwoLeaders(const Position& pos, Color c) {
    if (!rules.bondsmenLeaders)
        return false;
    const int bondsmen = pos.Piececount[c][Bondsman];
    return bondsmen >= 2 || (bondsmen == 1 && zarnFormCount(pos, c) > 0);
}

Piece siege1CaptivePiece(const Position& pos) {
    const Square s = pos.siege1CaptiveSquare;
    return s >= 0 && s < SquareNb ? pos.boardPieces[s] : NoPiece;
}

Piece siege2CaptivePiece(const Position& pos, Color c) {
    const Square s = pos.siege2CaptiveSquare[c];
    return s >= 0 && s < SquareNb ? pos.boardPieces[s] : NoPiece;
}

}  // namespace varlok
