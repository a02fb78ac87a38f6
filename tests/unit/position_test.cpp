/*
 * Unit tests for the Position record and the rule globals set beside it. The first test checks
 * that clear rebuilds a zeroed position from arbitrary bytes. The second checks that putPiece,
 * removePiece and movePiece keep the board array, piece lists and bitboards in agreement. The
 * others check that initSieges fills only the siege fields of the active game type and sets the
 * shared tower and win-square globals. Tests that change the game type hold a RuleSettingsGuard,
 * so the global rules are restored when they finish.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "board/piece.h"
#include "board/position.h"
#include "game_setup.h"
#include "rule_settings_guard.h"
#include "squares.h"

namespace varlok {
namespace {

using testing::sq;
// A bitboard with only the named square set, used to build the expected masks.
constexpr Bitboard bb(const char* name) { return Bitboard(1) << sq(name); }


TEST(Position, ClearLeavesAnEmptyBoardWithOwnState) {
    Position pos;
    // Filling every byte with 0x5a first means each checked field passes only if clear writes it,
    // not because the object started zeroed.
    std::memset(static_cast<void*>(&pos), 0x5a, sizeof pos);
    clear(pos);
    EXPECT_EQ(pos.st, &pos.initialState);
    EXPECT_EQ(pos.st->previous, nullptr);
    EXPECT_EQ(pos.st->key, 0u);
    EXPECT_EQ(pos.byType[0], 0u);
    EXPECT_EQ(pos.ownerThread, nullptr);
    for (int c = 0; c < ColorNb; ++c)
        for (int pt = 0; pt < PieceTypeNb; ++pt) {
            EXPECT_EQ(pos.Piececount[c][pt], 0);
            for (int i = 0; i < PieceListSlots; ++i)
                EXPECT_EQ(pos.pieceList[c][pt][i], pt < 12 ? NoSquare : 0);
        }
}

TEST(Position, PrimitivesKeepTheRecordsInStep) {
    Position pos;
    clear(pos);
    const Piece ws = makePiece(WHITE, Sword), bw = makePiece(BLACK, Warrior);
    putPiece(pos, ws, sq("a2"));
    putPiece(pos, ws, sq("b2"));
    putPiece(pos, ws, sq("c2"));
    putPiece(pos, bw, sq("h8"));
    testing::expectConsistent(pos);

    removePiece(pos, sq("a2"));  // the last Sword takes the freed first slot
    testing::expectConsistent(pos);
    EXPECT_EQ(pos.pieceList[WHITE][Sword][0], sq("c2"));
    // The slot left at the tail must be reset to NoSquare rather than keep its old square, so the
    // list stays packed.
    EXPECT_EQ(pos.pieceList[WHITE][Sword][2], NoSquare);

    movePiece(pos, sq("c2"), sq("c4"));
    movePiece(pos, sq("h8"), sq("g7"));
    testing::expectConsistent(pos);
    EXPECT_EQ(pos.pieceList[WHITE][Sword][0], sq("c4"));
    EXPECT_EQ(pos.boardPieces[sq("g7")], bw);
    // byType[0] must equal the set of all occupied squares: a2 is gone, c2 moved to c4 and h8
    // moved to g7.
    EXPECT_EQ(pos.byType[0], bb("b2") | bb("c4") | bb("g7"));
}

TEST(Position, InitSiegesPerGameType) {
    testing::RuleSettingsGuard guard;
    Position pos;

    // Game type 3 uses the siege-1 fields: four central towers, and a win square on each side's
    // edge.
    setGameType(3);
    clear(pos);
    initSieges(pos, true);
    const Bitboard towers = bb("d4") | bb("e4") | bb("d5") | bb("e5");
    EXPECT_EQ(pos.siege1CaptiveSquare, NoSquare);
    EXPECT_EQ(pos.siege1LastCaptiveSquare, NoSquare);
    EXPECT_EQ(pos.siege1Towers, towers);
    EXPECT_EQ(pos.siege1Breached, 0u);
    EXPECT_EQ(siegeTowers, towers);
    EXPECT_EQ(defaultSiegeTowers, towers);
    EXPECT_EQ(winSquares[WHITE], bb("a4"));
    EXPECT_EQ(winSquares[BLACK], bb("h5"));
    EXPECT_EQ(lowestWinSquare[BLACK], sq("h5"));
    EXPECT_EQ(pos.siege2Towers[WHITE], 0u);  // siege-2 members untouched

    setGameType(4);
    clear(pos);
    initSieges(pos, true);
    // Game type 4 uses the siege-2 fields, so each colour gets its own towers; lowestWinSquare
    // then matches a1 (0) and h8 (63).
    EXPECT_EQ(towerWhite, bb("h5") | bb("h6"));
    EXPECT_EQ(towerBlack, bb("a3") | bb("a4"));
    EXPECT_EQ(winSquares[WHITE], bb("a1"));
    EXPECT_EQ(winSquares[BLACK], bb("h8"));
    EXPECT_EQ(lowestWinSquare[WHITE], 0);
    EXPECT_EQ(lowestWinSquare[BLACK], 63);
    for (int c = 0; c < ColorNb; ++c) {
        EXPECT_EQ(pos.siege2CaptiveSquare[c], NoSquare);
        EXPECT_EQ(pos.siege2LastCaptiveSquare[c], NoSquare);
        EXPECT_EQ(pos.siege2CaptiveAlive[c], 1);
        EXPECT_EQ(pos.siege2CaptiveReleased[c], 0);
        EXPECT_EQ(pos.siege2Breached[c], 0u);
    }
    EXPECT_EQ(pos.siege2Towers[WHITE], towerWhite);
    EXPECT_EQ(pos.siege2Towers[BLACK], towerBlack);
    EXPECT_EQ(pos.siege1CaptiveSquare, 0);  // siege-1 members untouched

    // Other game types change nothing, neither the position nor the globals.
    setGameType(0);
    clear(pos);
    initSieges(pos, true);
    Position cleared;
    clear(cleared);
    // Each Position's st points at its own initialState, so the pointer is copied before
    // comparing; otherwise the byte compare would differ on that field alone.
    cleared.st = pos.st;
    EXPECT_EQ(std::memcmp(&pos, &cleared, sizeof pos), 0);
    // a1 is still the value game type 4 left, which shows type 0 did not rewrite the globals.
    EXPECT_EQ(winSquares[WHITE], bb("a1"));
}

TEST(Position, CaptiveScoresAndSquareColours) {
    testing::RuleSettingsGuard guard;
    setGameType(0);
    Position pos;
    clear(pos);
    initSieges(pos, false);
    // Both halves hold the same value, so v becomes v * 0x10001, for example 100 * 65537; Black's
    // entry is the negation, built with unsigned wraparound.
    EXPECT_EQ(CaptiveValueScore[BLACK][Warrior], Score(0u - 200u * 0x10001u));
    EXPECT_EQ(CaptiveValueScore[WHITE][0], Score(100 * 0x10001));
    EXPECT_EQ(CaptiveValueScore[WHITE][Zarn], Score(240 * 0x10001));
    for (const char* s : {"a1", "h8", "b2"})
        EXPECT_TRUE(DarkSquares & bb(s)) << s;
    for (const char* s : {"a8", "h1"})
        EXPECT_TRUE(LightSquares & bb(s)) << s;
    // XOR giving all ones means each of the 64 squares is in exactly one of the two colour sets.
    EXPECT_EQ(DarkSquares ^ LightSquares, ~Bitboard(0));
}

}  // namespace
}  // namespace varlok
