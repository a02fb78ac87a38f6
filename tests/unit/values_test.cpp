/*
 * Checks the global tables that setRuleValues and the key setup fill: piece values for both
 * colours, the TypesByValue order, the StepTargets rows chosen by the magician reach rules, the
 * tower raise in game type 3, piece-square scores and hash keys. Each test edits rules, calls
 * setRuleValues on a cleared Position and reads the arrays. The last tests compare computeKey,
 * computeMaterialKey, computePsqScore and computeNpm with sums kept by hand over random positions
 * and their colour mirrors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "board/bitboard.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"
#include "rule_settings_guard.h"
#include "squares.h"

namespace varlok {
namespace {

using testing::sq;

class Values : public ::testing::Test {
protected:
    // With the order reversed, the tables would be rebuilt from this test's rules.
    void TearDown() override {
        // Restore the rules, then leave their values behind for the next test.
        guard.reset();
        Position pos;
        clear(pos);
        setRuleValues(pos);
    }
    // Built in place with the fixture, so the rules are captured before the test body edits them;
    // optional lets TearDown end the guard first.
    std::optional<testing::RuleSettingsGuard> guard{std::in_place};
};

struct Pair {
    int mg, eg;
};
// Both colour codes, pt and 16 + pt, must share a value; the pair returned is read from pt.
Pair valueOf(PieceType pt) {
    EXPECT_EQ(PieceValue[MG][pt], PieceValue[MG][16 + pt]) << pt;
    EXPECT_EQ(PieceValue[EG][pt], PieceValue[EG][16 + pt]) << pt;
    return {PieceValue[MG][pt], PieceValue[EG][pt]};
}
void expectValue(PieceType pt, int mg, int eg) {
    const Pair p = valueOf(pt);
    EXPECT_EQ(p.mg, mg) << PieceTypeName[pt];
    EXPECT_EQ(p.eg, eg) << PieceTypeName[pt];
}

TEST_F(Values, DefaultRules) {
    Position pos;
    clear(pos);
    setRuleValues(pos);
    expectValue(Sword, 200, 205);
    expectValue(Magician1, 250, 240);
    expectValue(Assassin, 600, 625);
    expectValue(Archer, 650, 700);
    expectValue(Magician, 1025, 575);
    expectValue(Warrior, 1600, 1700);
    expectValue(Magician2, 1450, 1150);
    expectValue(Bondsman, 2100, 2200);
    expectValue(Zarn, 2300, 2500);
    expectValue(Zarn_archer, 1150, 1170);
    expectValue(Zarn_sword, 825, 835);
    EXPECT_EQ(SwordValueMg, 200);

    // Row 0 of TypesByValue is the identity; row 1 must hold this fixed order of the twelve type
    // numbers.
    const int32_t order[12] = {0, 1, 2, 3, 4, 5, 7, 11, 10, 6, 8, 9};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(TypesByValue[0][i], i);
        EXPECT_EQ(TypesByValue[1][i], order[i]) << i;
    }
}

TEST_F(Values, MountRulesAndLeaderRules) {
    rules.swordsCaptureMounts = 1;
    rules.bondsmenLeaders = 0;
    Position pos;
    clear(pos);
    setRuleValues(pos);
    // Against the defaults, Sword rises from 200/205 to 275/275. Bondsman, Zarn and Zarn_archer
    // drop by 300 in both phases, and Zarn_sword by 225.
    expectValue(Sword, 275, 275);
    expectValue(Bondsman, 1800, 1900);
    expectValue(Zarn, 2000, 2200);
    expectValue(Zarn_archer, 850, 870);
    expectValue(Zarn_sword, 600, 610);
    EXPECT_EQ(SwordValueMg, 275);
    // The piece-square rows follow the new values.
    const Score bonus = PieceSquareBonus[Sword][sq("e4")];
    // PieceSquareScore is bonus plus value, so the new 275 shows up in both halves.
    EXPECT_EQ(mgValue(PieceSquareScore[makePiece(WHITE, Sword)][sq("e4")]), mgValue(bonus) + 275);
    EXPECT_EQ(egValue(PieceSquareScore[makePiece(WHITE, Sword)][sq("e4")]), egValue(bonus) + 275);
}

TEST_F(Values, MagicianReachSelectsRowAndValue) {
    struct Case {
        int32_t magician, power;
        int row5, row7;
        Pair m, m2;
    };
    // magicianExtendedDemotionSqs picks the row and value of Magician (row5), and
    // powerMagicianExtendedDemotionSqs those of Magician2 (row7); 1 and 2 choose reach rows 1 and
    // 2, and other values act as 0.
    const Case cases[] = {
        {0, 0, RowMagicianReach0, RowMagicianReach0, {1025, 575}, {1450, 1150}},
        {1, 2, RowMagicianReach1, RowMagicianReach2, {1425, 975}, {2250, 1950}},
        {2, 1, RowMagicianReach2, RowMagicianReach1, {2250, 1800}, {1850, 1550}},
        {7, -1, RowMagicianReach0, RowMagicianReach0, {1025, 575}, {1450, 1150}},  // other values act as 0
    };
    for (const Case& c : cases) {
        rules.magicianExtendedDemotionSqs = c.magician;
        rules.powerMagicianExtendedDemotionSqs = c.power;
        Position pos;
        clear(pos);
        setRuleValues(pos);
        expectValue(Magician, c.m.mg, c.m.eg);
        expectValue(Magician2, c.m2.mg, c.m2.eg);
        for (Square s : {sq("a1"), sq("d4"), sq("h7")}) {
            EXPECT_EQ(StepTargets[Magician][s], StepTargets[c.row5][s]);
            EXPECT_EQ(StepTargets[16 + Magician][s], StepTargets[c.row5][s]);
            EXPECT_EQ(StepTargets[Magician2][s], StepTargets[c.row7][s]);
            EXPECT_EQ(StepTargets[16 + Magician2][s], StepTargets[c.row7][s]);
        }
    }
}

TEST_F(Values, ApplyDemotionSquareRulesAloneChangesRowsNotValues) {
    Position pos;
    clear(pos);
    setRuleValues(pos);
    rules.magicianExtendedDemotionSqs = 2;
    // The rows change at once, but the Magician value stays 1025/575 until setRuleValues runs
    // again and gives 2250/1800.
    applyDemotionSquareRules();
    EXPECT_EQ(StepTargets[Magician][sq("d4")], StepTargets[RowMagicianReach2][sq("d4")]);
    expectValue(Magician, 1025, 575);
    setRuleValues(pos);
    expectValue(Magician, 2250, 1800);
}

TEST_F(Values, IntactTowersRaiseMagiciansInRescueGeneral) {
    setGameType(3);
    Position pos;
    clear(pos);
    initSieges(pos, true);
    setRuleValues(pos);
    // Game type 3 with intact towers raises Magician by 200 in both phases and Magician2 by 300.
    expectValue(Magician, 1225, 775);
    expectValue(Magician2, 1750, 1450);

    pos.siege1Breached = Bitboard(1) << sq("d4");
    // After d4 is breached and taken out of siege1Towers, the towers are no longer intact, and
    // both values fall back to the defaults.
    pos.siege1Towers &= ~pos.siege1Breached;
    setRuleValues(pos);
    expectValue(Magician, 1025, 575);
    expectValue(Magician2, 1450, 1150);

    // A wider reach is not raised by intact towers.
    rules.magicianExtendedDemotionSqs = 1;
    initSieges(pos, true);
    setRuleValues(pos);
    // initSieges restores the towers, but Magician takes its reach-1 value with no raise, while
    // Magician2, whose power rule is still 0, keeps 1750/1450.
    expectValue(Magician, 1425, 975);
    expectValue(Magician2, 1750, 1450);
}

TEST_F(Values, PieceSquareScoresMirrorForBlack) {
    Position pos;
    clear(pos);
    setRuleValues(pos);
    // Score is negated through unsigned arithmetic; the Black Warrior on a8 must be the exact
    // negation of the White one on a1.
    EXPECT_EQ(PieceSquareScore[makePiece(BLACK, Warrior)][sq("a8")],
              Score(0u - uint32_t(PieceSquareScore[makePiece(WHITE, Warrior)][sq("a1")])));
    for (int pt = 0; pt < 12; ++pt)
        for (Square s = 0; s < SquareNb; ++s) {
            const Score w = PieceSquareScore[pt][s];
            ASSERT_EQ(mgValue(w), mgValue(PieceSquareBonus[pt][s]) + PieceValue[MG][pt]) << pt << " " << s;
            ASSERT_EQ(egValue(w), egValue(PieceSquareBonus[pt][s]) + PieceValue[EG][pt]) << pt << " " << s;
            // s ^ 56 flips the rank, so code 16 + pt on the mirrored square must hold the negated
            // score.
            ASSERT_EQ(PieceSquareScore[16 + pt][s ^ 56], Score(0u - uint32_t(w)));
        }
    for (int code : {12, 15, 28, 31})
        for (Square s = 0; s < SquareNb; ++s)
            EXPECT_EQ(PieceSquareScore[code][s], 0);
    // Spot checks of the grids, read rank 8 first as written.
    EXPECT_EQ(PieceSquareBonus[Sword][sq("d4")], makeScore(59, 16));
    EXPECT_EQ(PieceSquareBonus[Warrior][sq("a8")], makeScore(-63, -104));
    EXPECT_EQ(PieceSquareBonus[Magician2][sq("h1")], makeScore(-135, -104));
    EXPECT_EQ(PieceSquareBonus[Bondsman][sq("b1")], makeScore(9, -54));
    EXPECT_EQ(PieceSquareBonus[Zarn_sword][sq("e3")], makeScore(5, 6));
    EXPECT_EQ(PieceSquareBonus[0][sq("e3")], 0);
}

// The keys are drawn after 73 warm-up draws in one fixed order; these are
// values of that sequence computed independently of the engine.
TEST_F(Values, KeysAreDrawnInTheFixedOrder) {
    EXPECT_EQ(psqKeys[WHITE][0][0], 0xa23f7e2075fc0663ull);
    EXPECT_EQ(psqKeys[BLACK][11][63], 0x804133b99b36e9dcull);
    EXPECT_EQ(sideKey, 0x4928894e26c04e85ull);
    EXPECT_EQ(exclusionKey, 0x93e764d15950bc93ull);
    EXPECT_EQ(captiveSquareKeys[0], 0xeedc784de5978144ull);
    EXPECT_EQ(captiveSquareKeys[64], 0x35515974924b9bfeull);
    EXPECT_EQ(towerCountKeys[0], 0x14a890e09198ff84ull);
    EXPECT_EQ(towerCountKeys[64], 0x7ff114a87eb212d4ull);

    // The whole sequence, with the discarded draw after each captive key.
    SmallFastRandom rng(73);
    // Draws go colour, then type, then square; types 12 and up take no draw and stay 0, and
    // skipping them keeps the replay in step.
    std::vector<Key> all;
    for (int c = 0; c < ColorNb; ++c)
        for (int pt = 0; pt < PieceTypeNb; ++pt)
            for (Square s = 0; s < SquareNb; ++s) {
                if (pt >= 12) {
                    ASSERT_EQ(psqKeys[c][pt][s], 0u);
                    continue;
                }
                ASSERT_EQ(psqKeys[c][pt][s], rng.rand64()) << c << " " << pt << " " << s;
                all.push_back(psqKeys[c][pt][s]);
            }
    ASSERT_EQ(sideKey, rng.rand64());
    ASSERT_EQ(exclusionKey, rng.rand64());
    // Each captive key uses two draws, and the second one is thrown away; the replay must skip it
    // too, or the tower keys would not line up.
    for (int i = 0; i < CaptiveSquareKeyCount; ++i) {
        ASSERT_EQ(captiveSquareKeys[i], rng.rand64()) << i;
        (void)rng.rand64();
        all.push_back(captiveSquareKeys[i]);
    }
    for (int i = 0; i < TowerCountKeyCount; ++i) {
        ASSERT_EQ(towerCountKeys[i], rng.rand64()) << i;
        all.push_back(towerCountKeys[i]);
    }
    all.push_back(sideKey);
    all.push_back(exclusionKey);
    std::sort(all.begin(), all.end());
    // Sorting brings equal keys side by side, so adjacent_find finding none shows that every key
    // is distinct.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(std::count(all.begin(), all.end(), Key(0)), 0);

    // Drawing again gives the same keys.
    const Key before = psqKeys[BLACK][5][17];
    initKeysAndTables();
    EXPECT_EQ(psqKeys[BLACK][5][17], before);
}

TEST_F(Values, MaterialKeyAndKeyOfSmallPositions) {
    Position pos;
    clear(pos);
    // On an empty board the key is 0 with White to move; Black to move adds only sideKey.
    EXPECT_EQ(computeKey(pos), 0u);
    pos.sideToMove = BLACK;
    EXPECT_EQ(computeKey(pos), sideKey);
    pos.sideToMove = WHITE;

    putPiece(pos, makePiece(WHITE, Sword), sq("e4"));
    // The material key indexes psqKeys by piece count, not square: the first Sword uses slot 0 and
    // the second slot 1. The position key uses the square.
    EXPECT_EQ(computeMaterialKey(pos), psqKeys[WHITE][Sword][0]);
    EXPECT_EQ(computeKey(pos), psqKeys[WHITE][Sword][sq("e4")]);
    putPiece(pos, makePiece(WHITE, Sword), sq("h7"));
    EXPECT_EQ(computeMaterialKey(pos), psqKeys[WHITE][Sword][0] ^ psqKeys[WHITE][Sword][1]);
}

// Builds positions piece by piece, keeping key, material key, piece-square
// score and piece material the way move making updates them, and compares
// them with the from-scratch routines after every step.
TEST_F(Values, IncrementalUpdatesMatchFromScratch) {
    Position setupPos;
    clear(setupPos);
    setRuleValues(setupPos);

    SmallFastRandom rng(7);
    for (int game = 0; game < 50; ++game) {
        Position pos;
        clear(pos);
        pos.sideToMove = Color(game & 1);
        Key key = pos.sideToMove == BLACK ? sideKey : 0;
        Key material = 0;
        uint32_t psq = 0;
        int32_t npm[2] = {0, 0};
        const auto check = [&] {
            ASSERT_EQ(computeKey(pos), key);
            ASSERT_EQ(computeMaterialKey(pos), material);
            ASSERT_EQ(computePsqScore(pos), Score(psq));
            ASSERT_EQ(computeNpm(pos, WHITE), npm[WHITE]);
            ASSERT_EQ(computeNpm(pos, BLACK), npm[BLACK]);
        };
        for (int step = 0; step < 40; ++step) {
            // One draw per step: bits 0-5 give the square, bit 6 the colour, and (bits 8 and up) %
            // 11 + 1 the type; r = 421 gives square 37, colour 0, type 1.
            const uint64_t r = rng.rand64();
            const Square s = Square(r & 63);
            if (pos.boardPieces[s] == NoPiece) {
                const Color c = Color((r >> 6) & 1);
                const PieceType pt = PieceType(1 + (r >> 8) % 11);
                if (pos.Piececount[c][pt] >= PieceListSlots)
                    continue;
                // The added piece uses the count before putPiece. A removal reads it after
                // removePiece, so both XOR the same key and cancel.
                material ^= psqKeys[c][pt][pos.Piececount[c][pt]];
                putPiece(pos, makePiece(c, pt), s);
                key ^= psqKeys[c][pt][s];
                psq += uint32_t(PieceSquareScore[makePiece(c, pt)][s]);
                // npm sums the middlegame values of types from Assassin upward only.
                if (pt >= Assassin)
                    npm[c] += PieceValue[MG][pt];
            } else {
                const Piece pc = pos.boardPieces[s];
                const Color c = colorOf(pc);
                const PieceType pt = typeOf(pc);
                removePiece(pos, s);
                material ^= psqKeys[c][pt][pos.Piececount[c][pt]];
                key ^= psqKeys[c][pt][s];
                psq -= uint32_t(PieceSquareScore[pc][s]);
                if (pt >= Assassin)
                    npm[c] -= PieceValue[MG][pt];
            }
            check();
            // An ASSERT inside the lambda returns only from the lambda, so the fatal failure is
            // checked here to stop the test.
            if (::testing::Test::HasFatalFailure())
                return;
        }

        // The colour-mirrored position scores the exact negation.
        Position mirror;
        clear(mirror);
        for (Square s = 0; s < SquareNb; ++s)
            if (pos.boardPieces[s] != NoPiece)
                putPiece(mirror, pos.boardPieces[s] ^ 16, s ^ 56);
        ASSERT_EQ(computePsqScore(mirror), Score(0u - psq));
        ASSERT_EQ(computeNpm(mirror, WHITE), npm[BLACK]);

        // A spoiled stored npm shows that updateNpm recomputes from the board and writes the
        // result back into st.
        pos.st->npm[WHITE] = -1;
        EXPECT_EQ(updateNpm(pos, WHITE), npm[WHITE]);
        EXPECT_EQ(pos.st->npm[WHITE], npm[WHITE]);
    }
}

}  // namespace
}  // namespace varlok
