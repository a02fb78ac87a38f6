/*
 * Checks the piece letter tables, the rule tables and the leader queries on hand-built positions.
 * makePosition clears a Position and puts each listed piece on its square, so each case holds only
 * the pieces it names; W and B build white and black piece codes. Tests that change a rules field
 * or the game type hold a RuleSettingsGuard for their scope, and the leader cases are run under
 * both values of bondsmenLeaders. Rules.Defaults reads the settings without a guard.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "board/piece.h"
#include "board/position.h"
#include "rule_settings_guard.h"
#include "squares.h"

namespace varlok {
namespace {

using testing::sq;

// Cleared first, so the position holds only the listed pieces, placed in list order; the order
// matters where the first Bondsman listed leads.
Position makePosition(std::initializer_list<std::pair<Piece, const char*>> pieces) {
    Position pos;
    clear(pos);
    for (const auto& [pc, name] : pieces)
        putPiece(pos, pc, sq(name));
    return pos;
}

constexpr Piece W(PieceType pt) { return makePiece(WHITE, pt); }
constexpr Piece B(PieceType pt) { return makePiece(BLACK, pt); }

TEST(PieceTexts, TablesMatchPieceCodes) {
    // There are 28 piece codes; indexes 28 and 29 exist only in the display letters, and textAt
    // past a table's end gives a blank, as index 29 shows for the suffixes.
    EXPECT_EQ(PieceLetters.size(), 28u);
    EXPECT_EQ(textAt(PieceLetters, W(Zarn)), 'K');
    EXPECT_EQ(textAt(PieceLetters, B(Zarn_sword)), 'i');
    EXPECT_EQ(textAt(PieceLetters, B(Magician1)), 'g');
    EXPECT_EQ(textAt(PieceDisplayLetters, 28), '#');
    EXPECT_EQ(textAt(PieceDisplayLetters, 29), '*');
    EXPECT_EQ(textAt(PieceDisplaySuffixes, B(Zarn_archer)), 'a');
    EXPECT_EQ(textAt(PieceDisplayPrefixes, B(Zarn_sword)), '-');
    EXPECT_EQ(textAt(PieceDisplaySuffixes, 29), ' ');  // beyond the table
    EXPECT_EQ(textAt(TypeLettersLower, TowerType), '%');
    EXPECT_EQ(PieceTypeName[Zarn_archer], "Zarn_archer");
    // Index 13 names no piece type and reads as '?'.
    EXPECT_EQ(PieceTypeName[13], "?");
}

TEST(Leader, RoyaltyAndLeaderSquareFollowTheRule) {
    testing::RuleSettingsGuard guard;
    struct Case {
        int32_t bondsmen;
        std::initializer_list<std::pair<Piece, const char*>> pieces;
        Square leader;
        bool single;
        PieceType zarn;
    };
    // Each row gives the Bondsmen rule, the white pieces, and the expected leader square,
    // single-leader answer and zarnType.
    const Case cases[] = {
        // One Bondsman and no Zarn form: royal, led by the Bondsman.
        {1, {{W(Bondsman), "c3"}}, sq("c3"), true, Bondsman},
        // A second Bondsman: two leaders, not royal, led by the first one listed.
        {1, {{W(Bondsman), "c3"}, {W(Bondsman), "f6"}}, sq("c3"), false, Bondsman},
        // A Bondsman and a Zarn_sword: not royal, the Zarn_sword leads.
        {1, {{W(Bondsman), "c3"}, {W(Zarn_sword), "h1"}}, sq("h1"), false, Zarn_sword},
        // Zarn and Zarn_archer: the Zarn leads.
        {1, {{W(Zarn_archer), "a1"}, {W(Zarn), "b2"}}, sq("b2"), true, Zarn},
        {0, {{W(Zarn_archer), "a1"}, {W(Zarn_sword), "b2"}}, sq("a1"), true, Zarn_archer},
        // Rule off: Bondsmen never lead and never make a colour non-royal.
        {0, {{W(Bondsman), "c3"}, {W(Bondsman), "f6"}}, NoSquare, true, Zarn},
        {0, {{W(Bondsman), "c3"}, {W(Zarn), "f6"}}, sq("f6"), true, Zarn},
    };
    for (const Case& c : cases) {
        rules.bondsmenLeaders = c.bondsmen;
        Position pos = makePosition(c.pieces);
        SCOPED_TRACE(::testing::Message() << "leader " << c.leader);
        EXPECT_EQ(leaderSquare(pos, WHITE), c.leader);
        EXPECT_EQ(isSingleLeader(pos, WHITE), c.single);
        EXPECT_EQ(hasTwoLeaders(pos, WHITE), !c.single);
        // zarnType is asked only when there is a leader; without one it prints a report, as the
        // next test shows.
        if (c.leader != NoSquare) {
            EXPECT_EQ(zarnType(pos, WHITE), c.zarn);
        }
        // Black has no pieces in any row, so it never has a leader square.
        EXPECT_EQ(leaderSquare(pos, BLACK), NoSquare);
    }
}

TEST(Leader, ZarnTypeWithoutLeaderReportsAndAnswersZarn) {
    testing::RuleSettingsGuard guard;
    rules.bondsmenLeaders = 0;
    // With the rule off a lone Bondsman is no leader, so zarnType falls back to Zarn and writes a
    // message.
    Position pos = makePosition({{W(Bondsman), "c3"}});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(zarnType(pos, WHITE), Zarn);
    EXPECT_FALSE(::testing::internal::GetCapturedStdout().empty());
}

TEST(Leader, PiecesOfTypes) {
    Position pos = makePosition({{W(Sword), "a1"}, {W(Archer), "b1"}, {B(Sword), "c1"}, {W(Zarn), "d1"}});
    // Bit n stands for square n: a1 and b1 are squares 0 and 1, giving 0b11; the black Sword on c1
    // gives 1 << 2 = 4, and the white Zarn on d1 stays out of black's mask.
    EXPECT_EQ(piecesOfTypes(pos, WHITE, Sword, Archer), (1ull << sq("a1")) | (1ull << sq("b1")));
    EXPECT_EQ(piecesOfTypes(pos, BLACK, Sword, Archer, Zarn), 1ull << sq("c1"));
}

TEST(Rules, SwordCaptureOfMounts) {
    testing::RuleSettingsGuard guard;
    // Swords take the first five types under either rule value, but Warriors, Bondsmen and Zarns
    // only when the rule is non-zero.
    for (int32_t rule : {0, 1}) {
        rules.swordsCaptureMounts = rule;
        for (PieceType pt : {Zarn_archer, Zarn_sword, Archer, Sword, Magician2})
            EXPECT_TRUE(swordCanCapture(pt));
        for (PieceType pt : {Warrior, Bondsman, Zarn})
            EXPECT_EQ(swordCanCapture(pt), rule != 0);
    }
}

TEST(Rules, Defaults) {
    // Read without a guard, so this test sees whatever settings are in force when it runs.
    EXPECT_EQ(rules.bondsmenLeaders, 1);
    EXPECT_EQ(rules.basePromotions, 1);
    EXPECT_EQ(rules.capturePromotions, 0);
    EXPECT_EQ(rules.exchanges, 1);
    EXPECT_EQ(rules.swordsCaptureMounts, 0);
    EXPECT_EQ(rules.magicianDemotesZarn, 1);
    EXPECT_EQ(rules.magicianExtendedDemotionSqs, 0);
    EXPECT_EQ(rules.powerMagicianExtendedDemotionSqs, 0);
    EXPECT_EQ(rules.siegeExchanges, 1);
    EXPECT_EQ(gameType, 1);
    // The same text as MagicianStart in the notation tests.
    EXPECT_STREQ(startFen, "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1");
}

TEST(Rules, GameTypeSetsRescueFlags) {
    testing::RuleSettingsGuard guard;
    // For every game type index, rescueGeneral is set only for type 3 and rescueZarn only for type
    // 4, and each table entry's id equals its index.
    for (int32_t t = 0; t < GameTypeCount; ++t) {
        setGameType(t);
        EXPECT_EQ(rescueGeneral, t == 3 ? 1 : 0);
        EXPECT_EQ(rescueZarn, t == 4 ? 1 : 0);
        EXPECT_EQ(GameTypeTable[t].id, t);
    }
    EXPECT_EQ(GameTypeTable[0].openingExcludedType, Bondsman);
    // Type 3's second setup uses StartSquares; type 4's second setup is empty, with no squares and
    // an empty FEN.
    EXPECT_EQ(GameTypeTable[3].setups[1].squares, StartSquares);
    EXPECT_EQ(GameTypeTable[4].setups[1].squares, 0u);
    EXPECT_STREQ(GameTypeTable[4].setups[1].fen, "");
}

TEST(Rules, PromotionTables) {
    initBasePromotableTypes();
    // The list is filled by initBasePromotableTypes and ends with a 0 after six types; in
    // BasePromotionType, 0 means no base promotion, as for Warrior.
    const int32_t expected[] = {1, 3, 4, 5, 10, 11, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(BasePromotableTypes[i], expected[i]) << i;
    EXPECT_EQ(BasePromotionType[Magician1], Magician);
    EXPECT_EQ(BasePromotionType[Zarn_sword], Zarn);
    EXPECT_EQ(BasePromotionType[Warrior], 0);

    testing::RuleSettingsGuard guard;
    rules.magicianDemotesZarn = 0;
    // leaderDemotionCaptureType is worked out from the rule only when
    // initLeaderDemotionCaptureType runs, so the rule is changed before each call.
    initLeaderDemotionCaptureType();
    EXPECT_EQ(leaderDemotionCaptureType, Zarn);
    rules.magicianDemotesZarn = 1;
    initLeaderDemotionCaptureType();
    EXPECT_EQ(leaderDemotionCaptureType, Zarn_sword);
}

TEST(Siege, CaptivePieces) {
    Position pos = makePosition({{W(Warrior), "e4"}});
    // siege1CaptivePiece reads the board at siege1CaptiveSquare: NoSquare and an empty square both
    // give NoPiece.
    pos.siege1CaptiveSquare = NoSquare;
    EXPECT_EQ(siege1CaptivePiece(pos), NoPiece);
    pos.siege1CaptiveSquare = sq("e4");
    EXPECT_EQ(siege1CaptivePiece(pos), W(Warrior));
    pos.siege1CaptiveSquare = sq("d4");
    EXPECT_EQ(siege1CaptivePiece(pos), NoPiece);
    // The second siege keeps one square per colour; here only black's points at the Warrior.
    pos.siege2CaptiveSquare[WHITE] = NoSquare;
    pos.siege2CaptiveSquare[BLACK] = sq("e4");
    EXPECT_EQ(siege2CaptivePiece(pos, WHITE), NoPiece);
    EXPECT_EQ(siege2CaptivePiece(pos, BLACK), W(Warrior));
}

}  // namespace
}  // namespace varlok
