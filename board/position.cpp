#include "board/position.h"

#include <cstring>

#include "board/piece.h"

namespace varlok {

Bitboard siegeTowers = 0;
Bitboard defaultSiegeTowers = 0;
Bitboard towerWhite = 0;
Bitboard towerBlack = 0;
Bitboard winSquares[ColorNb] = {0, 0};
int32_t winSquareCount[ColorNb] = {0, 0};
int32_t lowestWinSquare[ColorNb] = {0, 0};
Bitboard DarkSquares = 0;
Bitboard LightSquares = 0;
Score CaptiveValueScore[ColorNb][12] = {};

namespace {

constexpr Bitboard bit(Square s) { return Bitboard(1) << s; }

constexpr Square SqA1 = 0, SqA3 = 16, SqA4 = 24, SqD4 = 27, SqE4 = 28, SqD5 = 35, SqE5 = 36,
                 SqH5 = 39, SqH6 = 47, SqH8 = 63;

constexpr Bitboard CentralTowers = bit(SqD4) | bit(SqE4) | bit(SqD5) | bit(SqE5);

}  // namespace

void clear(Position& pos) {
    std::memset(static_cast<void*>(&pos), 0, sizeof(Position));
    pos.st = &pos.initialState;
    for (int c = 0; c < ColorNb; ++c)
        for (int pt = 0; pt < 12; ++pt)
            for (int i = 0; i < PieceListSlots; ++i)
                pos.pieceList[c][pt][i] = NoSquare;
}

void initSieges(Position& pos, bool positionOnly) {
    if (!positionOnly) {
        for (int pt = 0; pt < 12; ++pt) {
            const Score white = Score(uint32_t(CaptiveValue[pt] + 100) * 0x10001u);
            CaptiveValueScore[WHITE][pt] = white;
            CaptiveValueScore[BLACK][pt] = Score(0u - uint32_t(white));
        }
        DarkSquares = 0;
        for (Square s = 0; s < SquareNb; ++s)
            if ((fileOf(s) + rankOf(s)) % 2 == 0)
                DarkSquares |= bit(s);
        LightSquares = ~DarkSquares;
    }

    if (rescueGeneral) {
        siegeTowers = defaultSiegeTowers = CentralTowers;
        winSquares[WHITE] = DefaultWinSquares[WHITE];
        winSquares[BLACK] = DefaultWinSquares[BLACK];
        lowestWinSquare[WHITE] = SqA4;
        lowestWinSquare[BLACK] = SqH5;
        winSquareCount[WHITE] = winSquareCount[BLACK] = 1;
        pos.siege1Towers = CentralTowers;
        pos.siege1Breached = 0;
        pos.siege1CaptiveSquare = pos.siege1LastCaptiveSquare = NoSquare;
    } else if (rescueZarn) {
        towerWhite = bit(SqH5) | bit(SqH6);
        towerBlack = bit(SqA3) | bit(SqA4);
        pos.siege2Towers[WHITE] = towerWhite;
        pos.siege2Towers[BLACK] = towerBlack;
        pos.siege2Breached[WHITE] = pos.siege2Breached[BLACK] = 0;
        winSquares[WHITE] = bit(SqA1);
        winSquares[BLACK] = bit(SqH8);
        lowestWinSquare[WHITE] = SqA1;
        lowestWinSquare[BLACK] = SqH8;
        winSquareCount[WHITE] = winSquareCount[BLACK] = 1;
        for (int c = 0; c < ColorNb; ++c) {
            pos.siege2CaptiveSquare[c] = pos.siege2LastCaptiveSquare[c] = NoSquare;
            pos.siege2CaptiveAlive[c] = 1;
            pos.siege2CaptiveReleased[c] = 0;
        }
    }
}

}  // namespace varlok
