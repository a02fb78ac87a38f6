/*
 * Defines the shared siege globals and the position reset, and copies siege settings between a
 * SiegeSettings record and the globals. initSieges starts from the current globals, adjusts them
 * for the rescue game types, writes the matching siege fields into the position, applies the
 * record and returns it.
 */
#include "board/position.h"

#include <cstring>

#include "board/bitboard.h"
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

// After zeroing, st must point at the position's own initial state, and each piece-list slot is
// set to NoSquare because zero is a real square.
void clear(Position& pos) {
    std::memset(static_cast<void*>(&pos), 0, sizeof(Position));
    pos.st = &pos.initialState;
    for (int c = 0; c < ColorNb; ++c)
        for (int pt = 0; pt < 12; ++pt)
            for (int i = 0; i < PieceListSlots; ++i)
                pos.pieceList[c][pt][i] = NoSquare;
}

std::atomic<bool> keepSiegeSettings{false};

SiegeSettings SiegeSettings::current() {
    // The globals, not the members of the same names.
    namespace g = varlok;
    return {g::siegeTowers,
            g::defaultSiegeTowers,
            g::towerWhite,
            g::towerBlack,
            {g::winSquares[WHITE], g::winSquares[BLACK]},
            {g::winSquareCount[WHITE], g::winSquareCount[BLACK]},
            {g::lowestWinSquare[WHITE], g::lowestWinSquare[BLACK]}};
}

void SiegeSettings::setWinSquares(Color c, Bitboard squares) {
    winSquares[c] = squares;
    winSquareCount[c] = popCount(squares);
    // An empty set counts 0 and records 0 as its lowest square.
    lowestWinSquare[c] = squares ? lsb(squares) : 0;
}

void applySiegeSettings(const SiegeSettings& s) {
    // While keepSiegeSettings is set, every apply is skipped and the globals stay as they were.
    if (keepSiegeSettings.load(std::memory_order_relaxed))
        return;
    siegeTowers = s.siegeTowers;
    defaultSiegeTowers = s.defaultSiegeTowers;
    towerWhite = s.towerWhite;
    towerBlack = s.towerBlack;
    for (const Color c : {WHITE, BLACK}) {
        winSquares[c] = s.winSquares[c];
        winSquareCount[c] = s.winSquareCount[c];
        lowestWinSquare[c] = s.lowestWinSquare[c];
    }
}

SiegeSettings initSieges(Position& pos, bool positionOnly) {
    if (!positionOnly) {
        for (int pt = 0; pt < 12; ++pt) {
            // Multiplying by 0x10001 puts CaptiveValue + 100 in both 16-bit halves of the Score;
            // Black's entry is that pattern negated as an unsigned number.
            const Score white = Score(uint32_t(CaptiveValue[pt] + 100) * 0x10001u);
            CaptiveValueScore[WHITE][pt] = white;
            CaptiveValueScore[BLACK][pt] = Score(0u - uint32_t(white));
        }
        DarkSquares = 0;
        // Squares whose file plus rank is even are dark, so a1 is dark; the light squares are the
        // complement.
        for (Square s = 0; s < SquareNb; ++s)
            if ((fileOf(s) + rankOf(s)) % 2 == 0)
                DarkSquares |= bit(s);
        LightSquares = ~DarkSquares;
    }

    // Game types other than the two rescue types reapply the current globals unchanged.
    SiegeSettings s = SiegeSettings::current();
    if (rescueGeneral) {
        // The squares d4, e4, d5 and e5 become both the current and default towers; each side gets
        // one win square, and its lowest square is set here rather than derived.
        s.siegeTowers = s.defaultSiegeTowers = CentralTowers;
        s.winSquares[WHITE] = DefaultWinSquares[WHITE];
        s.winSquares[BLACK] = DefaultWinSquares[BLACK];
        s.lowestWinSquare[WHITE] = SqA4;
        s.lowestWinSquare[BLACK] = SqH5;
        s.winSquareCount[WHITE] = s.winSquareCount[BLACK] = 1;
        pos.siege1Towers = CentralTowers;
        pos.siege1Breached = 0;
        pos.siege1CaptiveSquare = pos.siege1LastCaptiveSquare = NoSquare;
    } else if (rescueZarn) {
        // White's towers are h5 and h6 and Black's a3 and a4; White wins on a1, Black on h8.
        s.towerWhite = bit(SqH5) | bit(SqH6);
        s.towerBlack = bit(SqA3) | bit(SqA4);
        pos.siege2Towers[WHITE] = s.towerWhite;
        pos.siege2Towers[BLACK] = s.towerBlack;
        pos.siege2Breached[WHITE] = pos.siege2Breached[BLACK] = 0;
        s.winSquares[WHITE] = bit(SqA1);
        s.winSquares[BLACK] = bit(SqH8);
        s.lowestWinSquare[WHITE] = SqA1;
        s.lowestWinSquare[BLACK] = SqH8;
        s.winSquareCount[WHITE] = s.winSquareCount[BLACK] = 1;
        for (int c = 0; c < ColorNb; ++c) {
            pos.siege2CaptiveSquare[c] = pos.siege2LastCaptiveSquare[c] = NoSquare;
            pos.siege2CaptiveAlive[c] = 1;
            pos.siege2CaptiveReleased[c] = 0;
        }
    }
    applySiegeSettings(s);
    return s;
}

}  // namespace varlok
