#include "board/siege.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>

#include "board/piece.h"
#include "rule_settings_guard.h"
#include "slow_moves.h"

namespace varlok {
namespace {

using namespace testref;

constexpr Score both(int v) { return Score(uint32_t(v) * 0x10001u); }

class SiegeTest : public ::testing::Test {
protected:
    void SetUp() override { guard = std::make_unique<testing::RuleSettingsGuard>(); }
    void TearDown() override { guard.reset(); }

    void startGame(int type) {
        setGameType(type);
        clear(pos);
        initSieges(pos, false);
        pos.sideToMove = WHITE;
    }
    void put(Color c, PieceType t, const char* square) { putPiece(pos, makePiece(c, t), sq(square)); }
    // Puts a carrier with the "rescuegeneral" captive on its square.
    void carry(Color c, PieceType t, const char* square) {
        put(c, t, square);
        pos.siege1CaptiveSquare = sq(square);
    }

    std::unique_ptr<testing::RuleSettingsGuard> guard;
    Position pos;
};

TEST_F(SiegeTest, TowersOfRescueGeneral) {
    startGame(3);
    put(WHITE, Zarn, "g1");
    put(BLACK, Zarn, "b8");
    EXPECT_EQ(computeSiegeScore(pos), 0);
    pos.siege1Towers &= ~bbOf({"d4"});
    pos.siege1Breached |= bbOf({"d4"});
    EXPECT_EQ(computeSiegeScore(pos), both(120));
    pos.siege1Towers &= ~bbOf({"d5", "e5"});
    EXPECT_EQ(computeSiegeScore(pos), both(-120));

    startGame(1);
    pos.siege1Towers = bbOf({"d4"});
    EXPECT_EQ(computeSiegeScore(pos), 0);
}

// Carrier terms on top of an intact tower set (tower bonus 0). The default
// win squares are a4 (White) and h5 (Black), both light.
TEST_F(SiegeTest, CarrierTerms) {
    const struct {
        const char* what;
        Color c;
        PieceType t;
        const char* square;
        int siegeExchangesRule;
        int want;
    } cases[] = {
        // c1 is dark and 3 from a4: position (7-3)*25 = 100.
        {"white sword on dark square", WHITE, Sword, "c1", 1, 100 + 105 - 120},
        {"white sword, no siege exchanges", WHITE, Sword, "c1", 0, 100 + 105 - 360},
        {"white zarn_sword on dark square", WHITE, Zarn_sword, "c1", 1, 100 + 115 - 120},
        {"white warrior on dark square", WHITE, Warrior, "c1", 1, 100 + 200},
        {"white sword on light square", WHITE, Sword, "d1", 1, 100 + 105},
        // Black is judged by h5: e8 is light (4+7 odd), g1 dark.
        {"black sword on light square", BLACK, Sword, "e8", 1, -((7 - 3) * 25 + 105)},
        {"black sword on dark square", BLACK, Sword, "g1", 1, -((7 - 4) * 25 + 105 - 120)},
        {"black archer two from h5", BLACK, Archer, "f5", 1, -((7 - 2) * 25 + 40 + 100)},
        // Next to a4: imminent, and a Sword there gets no penalty.
        {"white warrior next to a4", WHITE, Warrior, "b4", 1, (7 - 1) * 25 + 200 + 100},
        {"white sword next to a4", WHITE, Sword, "b3", 1, (7 - 1) * 25 + 105 + 100},
    };
    for (const auto& c : cases) {
        startGame(3);
        put(WHITE, Zarn, "h1");
        put(BLACK, Zarn, "a8");
        rules.siegeExchanges = c.siegeExchangesRule;
        carry(c.c, c.t, c.square);
        EXPECT_EQ(computeSiegeScore(pos), both(c.want)) << c.what;
    }
}

TEST_F(SiegeTest, ImminentWinOfALeaderNeedsASafeSquare) {
    rules.bondsmenLeaders = 0;
    startGame(3);
    put(BLACK, Zarn, "h8");
    carry(WHITE, Zarn_sword, "b3");  // the White leader carries; a4 is a diagonal step
    Color carrierColor = BLACK;
    EXPECT_TRUE(siege1ImminentWin(pos, carrierColor));
    EXPECT_EQ(carrierColor, WHITE);

    put(BLACK, Archer, "a5");  // guards a4
    EXPECT_FALSE(siege1ImminentWin(pos, carrierColor));

    // A magician only guards by demotion: not a capture of the leader.
    clear(pos);
    put(BLACK, Zarn, "h8");
    carry(WHITE, Zarn_sword, "b3");
    put(BLACK, Magician, "a5");
    EXPECT_TRUE(siege1ImminentWin(pos, carrierColor));

    // An own piece on the only win square blocks.
    put(WHITE, Sword, "a4");
    EXPECT_FALSE(siege1ImminentWin(pos, carrierColor));
}

TEST_F(SiegeTest, MagicianCarrierWinsOnlyByMoving) {
    startGame(3);
    put(WHITE, Zarn, "h1");
    put(BLACK, Zarn, "h8");
    carry(WHITE, Magician, "a3");  // a4 is an orthogonal step
    Color carrierColor = BLACK;
    EXPECT_TRUE(siege1ImminentWin(pos, carrierColor));
    put(BLACK, Warrior, "a4");  // now a4 is a demotion target, not a step
    EXPECT_FALSE(siege1ImminentWin(pos, carrierColor));
}

TEST_F(SiegeTest, RescueZarnMagicianBonus) {
    startGame(4);
    put(WHITE, Magician2, "e2");
    put(BLACK, Magician, "e7");
    EXPECT_EQ(scoreSiege2(pos, NoPiece, WHITE, false), 250);
    EXPECT_EQ(scoreSiege2(pos, NoPiece, BLACK, false), -125);
    EXPECT_EQ(computeSiegeScore(pos), both(125));

    // The opponent has no magician at all: no bonus, and it loses 50.
    removePiece(pos, sq("e7"));
    EXPECT_EQ(scoreSiege2(pos, NoPiece, WHITE, false), 0);
    EXPECT_EQ(scoreSiege2(pos, NoPiece, BLACK, false), 50);

    // Nobody's towers intact: no magician bonus; a breached tower with the
    // captive still inside is worth 120.
    pos.siege2Breached[WHITE] = bbOf({"h5"});
    pos.siege2Towers[WHITE] = bbOf({"h6"});
    pos.siege2CaptiveAlive[BLACK] = 0;
    EXPECT_EQ(scoreSiege2(pos, NoPiece, WHITE, false), 120);
    EXPECT_EQ(scoreSiege2(pos, NoPiece, BLACK, false), 0);
}

TEST_F(SiegeTest, RescueZarnCarrier) {
    startGame(4);
    // White's captive carried by a White Warrior on its dropoff square a1,
    // Black's captive killed.
    put(WHITE, Warrior, "a1");
    pos.siege2CaptiveSquare[WHITE] = sq("a1");
    pos.siege2Breached[WHITE] = bbOf({"h5"});
    pos.siege2Towers[WHITE] = bbOf({"h6"});
    pos.siege2CaptiveAlive[BLACK] = 0;
    const int want = 120 + 200 + 150 + 100 + 7 * 25;
    EXPECT_EQ(scoreSiege2(pos, siege2CaptivePiece(pos, WHITE), WHITE, false), want);

    std::ostringstream out;
    auto* old = std::cout.rdbuf(out.rdbuf());
    (void)scoreSiege2(pos, siege2CaptivePiece(pos, WHITE), WHITE, true);
    std::cout.rdbuf(old);
    EXPECT_EQ(out.str(), "scoreSiege2(WHITE):magicianBonus=0, captivePositionBonus=175, captiveValueBonus=200, "
                         "captiveImminentDropoffBonus=100, captiveEnemyKilledBonus=150, captiveAsSwordPenalty=0, "
                         "towerBonus=120, final=" + std::to_string(want) + "\n");
}

TEST_F(SiegeTest, WinningMoves) {
    startGame(3);
    const Move transferToA4 = moveWord(sq("b4"), sq("a4"), Transfer);
    EXPECT_TRUE(isSiege1WinningMove(pos, transferToA4));
    EXPECT_FALSE(isSiege1WinningMove(pos, moveWord(sq("b4"), sq("a4"), Transfer, DEMOTION)));
    EXPECT_FALSE(isSiege1WinningMove(pos, moveWord(sq("b4"), sq("a4"))));
    EXPECT_FALSE(isSiege1WinningMove(pos, moveWord(sq("g5"), sq("h5"), Transfer)));  // Black's square
    pos.sideToMove = BLACK;
    EXPECT_TRUE(isSiege1WinningMove(pos, moveWord(sq("g5"), sq("h5"), Transfer)));
    setGameType(1);
    EXPECT_FALSE(isSiege1WinningMove(pos, moveWord(sq("g5"), sq("h5"), Transfer)));
}

// A square on both win lists is White's, as the judge gives it: a Black
// carrier that steps onto it wins nothing and has no win in sight; a White
// one wins. A carrier that walks into a tower takes the captive off the
// board, even where the tower square is a win square.
TEST_F(SiegeTest, ASquareOnBothWinListsIsWhites) {
    const SiegeSettingsScope restore;
    startGame(3);
    SiegeSettings s = SiegeSettings::current();
    s.setWinSquares(WHITE, bbOf({"h8", "d4"}));
    s.setWinSquares(BLACK, bbOf({"h8", "a8"}));
    applySiegeSettings(s);
    EXPECT_EQ(captiveWinSquares(WHITE), bbOf({"h8", "d4"}));
    EXPECT_EQ(captiveWinSquares(BLACK), bbOf({"a8"}));

    put(WHITE, Zarn, "a1");
    put(BLACK, Zarn, "c8");
    carry(BLACK, Warrior, "g7");
    pos.sideToMove = BLACK;
    Color carrier = WHITE;
    EXPECT_FALSE(siege1ImminentWin(pos, carrier));
    EXPECT_FALSE(isSiege1WinningMove(pos, moveWord(sq("g7"), sq("h8"), Transfer)));
    EXPECT_TRUE(isSiege1WinningMove(pos, moveWord(sq("b7"), sq("a8"), Transfer)));
    pos.sideToMove = WHITE;
    EXPECT_TRUE(isSiege1WinningMove(pos, moveWord(sq("g7"), sq("h8"), Transfer)));

    // Carried onto the shared square by Black: White wins.
    removePiece(pos, sq("g7"));
    carry(BLACK, Warrior, "h8");
    Color winner = BLACK;
    EXPECT_TRUE(captiveRescued(pos, winner));
    EXPECT_EQ(winner, WHITE);

    // White's carrier next to the shared square has its win in sight.
    removePiece(pos, sq("h8"));
    carry(WHITE, Warrior, "g7");
    EXPECT_TRUE(siege1ImminentWin(pos, carrier));
    EXPECT_EQ(carrier, WHITE);

    // d4 is a win square inside an unbreached tower: walking in wins nothing.
    const Move walkIn = moveWord(sq("c4"), sq("d4"), Transfer);
    EXPECT_FALSE(isSiege1WinningMove(pos, walkIn));
    pos.siege1Towers &= ~bbOf({"d4"});
    EXPECT_TRUE(isSiege1WinningMove(pos, walkIn));
}

TEST_F(SiegeTest, LeaderMissing) {
    startGame(1);
    put(WHITE, Zarn_sword, "a1");
    put(BLACK, Bondsman, "h8");
    rules.bondsmenLeaders = 1;
    EXPECT_FALSE(leaderMissing(pos));
    rules.bondsmenLeaders = 0;
    EXPECT_TRUE(leaderMissing(pos));
    rules.bondsmenLeaders = 1;
    removePiece(pos, sq("a1"));
    EXPECT_TRUE(leaderMissing(pos));
}

}  // namespace
}  // namespace varlok
