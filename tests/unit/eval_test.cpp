#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/phase.h"
#include "board/piece.h"
#include "board/values.h"
#include "eval/material.h"
#include "eval/weights.h"
#include "rule_settings_guard.h"

namespace varlok {
namespace {

constexpr Score S(int mg, int eg) { return makeScore(mg, eg); }

class EvalTest : public ::testing::Test {
protected:
    void SetUp() override {
        guard = std::make_unique<testing::RuleSettingsGuard>();
        useGameType(1);
        evalInit(100, 100, 100);
        table = std::make_unique<MaterialTable>();
    }

    void TearDown() override {
        rootColor = WHITE;
        rootSwordBalance = 0;
        rootPieceMaterial[WHITE] = rootPieceMaterial[BLACK] = 0;
        setRuleValues(pos);
        evalInit(100, 100, 100);
        guard.reset();
    }

    // Game type with its siege defaults and rule-dependent values.
    void useGameType(int type) {
        setGameType(type);
        clear(pos);
        initSieges(pos, false);
        setRuleValues(pos);
        initBasePromotableTypes();
    }

    // Rules changed: piece values follow, tables are rebuilt.
    void rulesChanged() {
        setRuleValues(pos);
        evalInit(100, 100, 100);
        table = std::make_unique<MaterialTable>();
    }

    void set(const std::string& fen) { ASSERT_TRUE(setFen(pos, fen, nullptr)) << fen; }

    // Runs the trace and keeps its text; the terms are in traceScores.
    std::string trace() { return evalTrace(pos, *table); }

    // The traced evaluation alone: it also serves positions in check.
    void traceTerms() {
        std::memset(traceScores, 0, sizeof traceScores);
        std::ostringstream summary;
        Value margin;
        (void)evaluateTraced(pos, *table, margin, summary);
    }

    std::unique_ptr<testing::RuleSettingsGuard> guard;
    std::unique_ptr<MaterialTable> table;
    Position pos;
};

// --- Weights --------------------------------------------------------------------

TEST_F(EvalTest, OptionWeights) {
    struct Case {
        int mg, eg, space;
        Score mobility, spaceWeight;
    };
    const Case cases[] = {
        {100, 100, 100, S(252, 344), S(46, 0)},
        {50, 50, 50, S(126, 172), S(23, 0)},
        {200, 200, 200, S(504, 688), S(92, 0)},
        {0, 0, 0, 0, 0},
        {33, 7, 1, S(252 * (33 * 256 / 100) / 256, 344 * (7 * 256 / 100) / 256), S(46 * 2 / 256, 0)},
    };
    for (const Case& c : cases) {
        evalInit(c.mg, c.eg, c.space);
        EXPECT_EQ(MobilityWeight.load(), c.mobility) << c.mg;
        EXPECT_EQ(SpaceWeight.load(), c.spaceWeight) << c.space;
    }
}

TEST_F(EvalTest, TableSpotChecks) {
    // Bondsmen keep scoring beyond the Warrior's largest count.
    EXPECT_EQ(MobilityTable[Warrior][24], S(28, 42));
    EXPECT_EQ(MobilityTable[Warrior][25], 0);
    for (int n = 25; n < MobilityCounts; ++n)
        EXPECT_EQ(MobilityTable[Bondsman][n], S(30, 44));
    // Black reads the mirrored square: d4 and d5 give the same Magician bonus.
    EXPECT_EQ(SafeSquareBonus[Magician - 2][27], 35);
    EXPECT_EQ(SafeSquareBonus[Magician - 2][35 ^ 56], 35);
    // The Zarn_sword threat row follows swordsCaptureMounts at evalInit.
    EXPECT_EQ(currentThreatTable()[Zarn_sword][Zarn], 0);
    rules.swordsCaptureMounts = 1;
    evalInit(100, 100, 100);
    EXPECT_EQ(currentThreatTable()[Zarn_sword][Zarn], S(41, 100));
    EXPECT_EQ(currentThreatTable()[Warrior][Zarn], S(24, 49));
}

TEST_F(EvalTest, ZeroOptionWeightsRemoveMobilityAndSpace) {
    set(startFen);
    (void)trace();
    EXPECT_NE(traceScores[WHITE][TraceMobility], 0);
    EXPECT_NE(traceScores[WHITE][TraceSpace] | traceScores[BLACK][TraceSpace], 0);

    evalInit(0, 0, 0);
    (void)trace();
    for (Color c : {WHITE, BLACK}) {
        EXPECT_EQ(traceScores[c][TraceMobility], 0);
        EXPECT_EQ(traceScores[c][TraceSpace], 0);
    }
}

// --- Material table ---------------------------------------------------------------

TEST_F(EvalTest, GamePhaseLimits) {
    EXPECT_EQ(gamePhaseOf(phaseLimitEnd), 0);
    EXPECT_EQ(gamePhaseOf(phaseLimitEnd + 1), 0);
    EXPECT_EQ(gamePhaseOf(phaseLimitMiddle), 128);
    EXPECT_EQ(gamePhaseOf(phaseLimitMiddle - 1), 127);
    EXPECT_EQ(gamePhaseOf(14389), 63);
    EXPECT_EQ(gamePhaseOf(0), 0);
}

TEST_F(EvalTest, StartPositionMaterial) {
    struct Case {
        int type;
        int32_t npm;        // each colour
        int32_t spaceWeight;
    };
    // basic: 4 Archers, Assassin, 6 Warriors, Bondsman, Zarn; magician and
    // powermagician have a Magician (1025) or Magician2 (1450) in place of
    // one Warrior. Space counts Archers and Magicians of both colours.
    const Case cases[] = {{0, 17200, 64}, {1, 16625, 100}, {2, 17050, 64}};
    for (const Case& c : cases) {
        useGameType(c.type);
        set(GameTypeTable[c.type].setups[0].fen);
        EXPECT_EQ(pos.st->npm[WHITE], c.npm) << c.type;
        EXPECT_EQ(pos.st->npm[BLACK], c.npm) << c.type;
        const MaterialRecord& r = materialProbe(pos, *table);
        EXPECT_EQ(r.gamePhase, 128) << c.type;
        EXPECT_EQ(r.spaceWeight, c.spaceWeight) << c.type;
        EXPECT_EQ(r.evaluator, nullptr);
        EXPECT_EQ(r.value, 0);
    }
}

TEST_F(EvalTest, MaterialRecordOfSmallArmies) {
    // White: Zarn, Bondsman, two Warriors (7600); Black: Zarn, Bondsman,
    // Archer (5050). 12650 lies between the limits: (4052 * 128) / 11583.
    set("kf6/a7/8/8/8/8/8/4FWWK w 0 1");
    MaterialRecord& r = materialProbe(pos, *table);
    EXPECT_EQ(pos.st->npm[WHITE] + pos.st->npm[BLACK], 12650);
    EXPECT_EQ(r.gamePhase, 44);
    EXPECT_EQ(r.spaceWeight, 0);

    // A hit returns the same record; a foreign key in the slot is replaced by
    // an identical refill.
    EXPECT_EQ(&materialProbe(pos, *table), &r);
    const MaterialRecord before = r;
    r.key ^= Key(1) << 40;
    r.gamePhase = -1;
    const MaterialRecord& again = materialProbe(pos, *table);
    EXPECT_EQ(again.key, before.key);
    EXPECT_EQ(again.gamePhase, before.gamePhase);
    EXPECT_EQ(again.spaceWeight, before.spaceWeight);
    EXPECT_EQ(again.evaluator, before.evaluator);
}

TEST_F(EvalTest, LoneLeaderRecognition) {
    struct Case {
        const char* fen;
        int basePromotions;
        const Endgame* evaluator;
    };
    const Case cases[] = {
        {"k7/8/8/8/8/8/8/5W1K w 0 1", 1, &loneLeaderEvaluators[WHITE]},
        {"k7/8/8/8/8/8/8/5W1K w 0 1", 0, &loneLeaderEvaluators[WHITE]},
        {"kw6/8/8/8/8/8/8/7K w 0 1", 1, &loneLeaderEvaluators[BLACK]},
        // A lone Sword wins only through base promotions.
        {"k7/8/8/8/8/8/8/5S1K w 0 1", 1, &loneLeaderEvaluators[WHITE]},
        {"k7/8/8/8/8/8/8/5S1K w 0 1", 0, nullptr},
        // A weak side with a Sword is not alone.
        {"ks6/8/8/8/8/8/8/5W1K w 0 1", 1, nullptr},
        {"k7/8/8/8/8/8/8/7K w 0 1", 1, nullptr},
    };
    for (const Case& c : cases) {
        rules.basePromotions = c.basePromotions;
        table = std::make_unique<MaterialTable>();
        set(c.fen);
        EXPECT_EQ(materialProbe(pos, *table).evaluator, c.evaluator) << c.fen << " bp=" << c.basePromotions;
    }
}

// --- Lone-leader evaluator ----------------------------------------------------------

TEST_F(EvalTest, LoneLeaderValues) {
    // Zarn and Warrior against a Zarn in the corner: a known win, so the
    // leader terms apply even with base promotions. npm surplus 1600, known
    // win 15000, leaders 7 apart (10), corner (100). Unrounded.
    set("k7/8/8/8/8/8/8/4K1W1 w 0 1");
    Value margin = 1;
    EXPECT_EQ(evaluate(pos, *table, margin), 16710);
    EXPECT_EQ(margin, 0);
    set("k7/8/8/8/8/8/8/4K1W1 b 0 1");
    EXPECT_EQ(evaluate(pos, *table), -16710);

    // Without a known win and with base promotions only the promotion race
    // counts: the Archer on e4 is 3 from b7, which costs 3 * 3 + 2.
    set("k7/8/8/8/4A3/8/8/7K w 0 1");
    EXPECT_EQ(evaluate(pos, *table), 650 - 9 - 2);

    // Without base promotions the same Archer is driven toward the leader:
    // closeness of h1-a8 (7: 10), corner 100, Archer 4 from a8 (-8).
    rules.basePromotions = 0;
    table = std::make_unique<MaterialTable>();
    EXPECT_EQ(evaluate(pos, *table), 650 + 10 + 100 - 8);
}

TEST_F(EvalTest, LoneLeaderStalemateIsDraw) {
    // The Black Zarn_sword on a8 can only step to b7, which the Archer on c6
    // covers; a8 itself is not attacked.
    set("i7/8/2A5/8/8/8/8/7K b 0 1");
    ASSERT_EQ(pos.st->checkers, 0u);
    EXPECT_EQ(evaluate(pos, *table), 0);
    // With White to move the position is no stalemate.
    set("i7/8/2A5/8/8/8/8/7K w 0 1");
    EXPECT_GT(evaluate(pos, *table), 0);
}

TEST_F(EvalTest, LoneLeaderValueStaysBelowMate) {
    // Thirteen Warriors and the known win pass 32767: the value must neither
    // wrap negative nor reach the mate range.
    set("k7/8/8/8/8/3WWWWW/WWWWWWWW/7K w 0 1");
    const Value v = evaluate(pos, *table);
    EXPECT_GT(v, KnownWinValue);
    EXPECT_LT(v, MateInMaxPlyValue);
    set("k7/8/8/8/8/3WWWWW/WWWWWWWW/7K b 0 1");
    EXPECT_EQ(evaluate(pos, *table), -v);
}

// A board crowded with one side's pieces holds more material than the 16
// bits of a score half (and the packed sum more than 32 bits): the value
// still favours the side with the material, short of the mate range, and
// the side to move only turns its sign.
TEST_F(EvalTest, CrowdedBoardsKeepTheSideAheadAndStayBelowMate) {
    const struct {
        int type;
        int powerReach;
        const char* fen;
        Value least;  // the smallest value for White to move
        Value most;
    } cases[] = {
        {1, 0, "7k/hhhh4/hhhh4/hhhh4/mmmm4/mmmm4/mmmm3S/mmmmK3 w 0 1", -(MateInMaxPlyValue - 1), -KnownWinValue},
        {3, 0, "7k/hhhh4/hhhh4/hhhh4/mmmm4/mmmm4/mmmm3S/mmmmK3 w 0 1", -(MateInMaxPlyValue - 1), -KnownWinValue},
        {2, 2, "2H5/H3KHH1/2s3sH/s1HssH2/j1HH1H2/4Hs1s/HH2s3/1H2H1H1 w 99 22", KnownWinValue, MateInMaxPlyValue - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        useGameType(c.type);
        rules.powerMagicianExtendedDemotionSqs = c.powerReach;
        rulesChanged();
        set(c.fen);
        const Value v = evaluate(pos, *table);
        EXPECT_GE(v, c.least);
        EXPECT_LE(v, c.most);
        std::string blackToMove = c.fen;
        blackToMove[blackToMove.find(" w ") + 1] = 'b';
        set(blackToMove);
        const Value b = evaluate(pos, *table);
        EXPECT_GE(-b, c.least);
        EXPECT_LE(-b, c.most);
    }
}

TEST_F(EvalTest, LoneLeaderTraceIsSummaryOnly) {
    set("k7/8/8/8/8/8/8/4K1W1 w 0 1");
    const std::string text = trace();
    for (const auto& row : traceScores)
        for (Score s : row)
            EXPECT_EQ(s, 0);
    EXPECT_NE(text.find("Space |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"), std::string::npos) << text;
    const std::string tail = "---------------------+-------------+-------------+---------------\n"
                             "               Total |   ---   --- |   ---   --- |  +0.00  +0.00 \n"
                             "Total evaluation: +83.55(+8355) (v=+16710)";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// --- Piece-type terms, worked out from the tables -------------------------------------

TEST_F(EvalTest, PieceTermsByHand) {
    struct Case {
        const char* fen;
        Color color;
        int term;
        Score expected;
        const char* why;
    };
    const Case cases[] = {
        {"k7/8/w7/8/3M4/2A5/8/7K w 0 1", WHITE, Magician, S(87, 43),
         "d4 35, defended by the Archer, no enemy Magician: 35/2 + 70"},
        {"k7/8/w7/3m4/3M4/2A5/8/7K w 0 1", WHITE, Magician, S(52, 26), "enemy Magician on the board: 35 + 35/2"},
        {"k7/8/w7/3m4/3M4/2A5/8/7K w 0 1", BLACK, Magician, S(35, 17), "d5 mirrors to d4, undefended"},
        {"k7/8/w7/3s4/4J3/8/8/6FW w 0 1", WHITE, Zarn_archer, -S(56, 70),
         "Zarn_archer next to an enemy Sword (two leaders: no check)"},
        {"k7/8/8/3sg3/4W3/8/8/6KW w 0 1", WHITE, Warrior, -S(38, 45),
         "a Sword cannot take a Warrior, the Magician1 can"},
        {"4k3/4a3/4W3/8/8/8/8/K7 b 0 1", WHITE, Warrior, S(15, 39),
         "leg pin of an Archer before a single leader, which the free legs check"},
        {"4k2f/4a3/4W3/8/8/8/8/K7 w 0 1", WHITE, Warrior, 0, "two leaders: one blocker on three legs is no pin"},
        {"4k2f/3aaa2/4W3/8/8/8/8/K7 w 0 1", WHITE, Warrior, 3 * S(15, 39), "two leaders: all three legs blocked"},
    };
    for (const Case& c : cases) {
        set(c.fen);
        traceTerms();
        EXPECT_EQ(traceScores[c.color][c.term], c.expected) << c.fen << ": " << c.why;
    }

    // With swordsCaptureMounts the Zarn_archer pays the higher penalty.
    rules.swordsCaptureMounts = 1;
    rulesChanged();
    set("k7/8/w7/3s4/4J3/8/8/6FW w 0 1");
    traceTerms();
    EXPECT_EQ(traceScores[WHITE][Zarn_archer], -S(84, 116));
}

TEST_F(EvalTest, TradeBonus) {
    set("k7/8/w7/8/3M4/2A5/8/7K w 0 1");
    const int32_t mg = mgValue(pos.st->psqScore);
    // White is 1200 ahead of the root balance and Black lost 700: 60 + 50.
    rootSwordBalance = mg - 1200;
    rootPieceMaterial[BLACK] = pos.st->npm[BLACK] + 700;
    (void)trace();
    EXPECT_EQ(traceScores[WHITE][TraceTradeBonus], S(110, 110));
    EXPECT_EQ(traceScores[BLACK][TraceTradeBonus], 0);

    // Black has lost nothing: no bonus whatever the balance.
    rootPieceMaterial[BLACK] = pos.st->npm[BLACK];
    (void)trace();
    EXPECT_EQ(traceScores[WHITE][TraceTradeBonus], 0);
}

TEST_F(EvalTest, CaptiveSafety) {
    // A White Warrior carries the "rescuegeneral" captive on c2 with two
    // Black Archers and a Black Sword next to it; the Sword cannot take a mount.
    useGameType(3);
    set("k7/8/8/8/8/1aas4/2W5/7K w 0 1");
    pos.siege1CaptiveSquare = 10;
    (void)trace();
    EXPECT_EQ(traceScores[WHITE][TraceCaptiveSafety], S(-100, -100));
    EXPECT_EQ(traceScores[BLACK][TraceCaptiveSafety], 0);
}

TEST_F(EvalTest, SiegeScoresOfTheEvalCommand) {
    struct Case {
        int type;
        std::vector<std::string> parts;  // in order
    };
    const Case cases[] = {
        {1, {}},
        {3, {"scoreSiege1:"}},
        {4, {"scoreSiege2(WHITE)", "scoreSiege2(BLACK)", "final bonus="}},
    };
    for (const Case& c : cases) {
        useGameType(c.type);
        set(GameTypeTable[c.type].setups[0].fen);
        ::testing::internal::CaptureStdout();
        writeSiegeScores(pos, std::cout);
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (c.parts.empty()) {
            EXPECT_EQ(out, "") << c.type;
        }
        size_t at = 0;
        for (const std::string& part : c.parts) {
            at = out.find(part, at);
            ASSERT_NE(at, std::string::npos) << c.type << " " << part << "\n" << out;
        }
    }
}

// --- Whole evaluation ---------------------------------------------------------------

TEST_F(EvalTest, RoundingHalvesUpAndSignForSideToMove) {
    for (const char* fen : {"wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1",
                            "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW b 0 1", "k7/8/w7/3m4/3M4/2A5/8/7K w 0 1",
                            "4k2f/3aaa2/4W3/8/8/8/8/K7 b 0 1"}) {
        set(fen);
        const Value v = evaluate(pos, *table);
        EXPECT_EQ(v % 8, 0) << fen;
        // The trace's total before interpolation gives the same value.
        (void)trace();
        const Score total = traceScores[WHITE][TraceTotal];
        const int p = materialProbe(pos, *table).gamePhase;
        const Value interpolated = (mgValue(total) * p + egValue(total) * (128 - p)) / 128;
        const Value rounded = (interpolated + 4) & ~7;
        EXPECT_EQ(v, pos.sideToMove == WHITE ? rounded : -rounded) << fen;
    }
}

TEST_F(EvalTest, InCheckThereIsNoTrace) {
    set("k7/8/8/8/8/8/4a3/4K3 w 0 1");
    ASSERT_NE(pos.st->checkers, 0u);
    EXPECT_EQ(trace(), "no trace evaluate on check...");
}

TEST_F(EvalTest, TraceLayout) {
    set("4k2f/3aaa2/4W3/8/8/8/8/K7 w 0 1");
    const std::string text = trace();
    const std::string head = "Scores material...White(+3900) Black(+6350)\n"
                             "           Eval term |    White    |    Black    |     Total     \n"
                             "                     |   MG    EG  |   MG    EG  |   MG     EG   \n"
                             "---------------------+-------------+-------------+---------------\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // (45, 117) in units of 200.
    EXPECT_NE(text.find("\n            Warriors |  0.23  0.58 |  0.00  0.00 |  +0.23  +0.58 \n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n  Material imbalance |   ---   --- |   ---   --- |  +0.00  +0.00 \n"), std::string::npos);
    EXPECT_NE(text.find("\nUncertainty margin: White: +0.00, Black: +0.00\nScaling:  14.06% MG,  85.94% * 100.00% EG.\n"
                        "Total evaluation: "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.back(), ')');

    // Row order as printed.
    size_t at = 0;
    for (const char* name : {"Material, PST, Tempo", "Material imbalance", "Swords", "Archers", "Assassins",
                             "Magician1 |", "Magician |", "Magician2", "Warriors", "Bondsmen", "Zarn |", "Zarn Archer",
                             "Zarn Sword", "Mobility", "Zarn safety", "Zarn threat", "Threats", "Trade bonus",
                             "Captive safety", "Space", "Total |"}) {
        const size_t next = text.find(name, at);
        ASSERT_NE(next, std::string::npos) << name;
        at = next;
    }
}

TEST_F(EvalTest, TraceShowsNoStaleTerms) {
    set("k7/8/w7/3m4/3M4/2A5/8/7K w 0 1");
    (void)trace();
    EXPECT_NE(traceScores[BLACK][Magician], 0);
    set("k7/8/w7/8/3M4/2A5/8/7K w 0 1");
    (void)trace();
    EXPECT_EQ(traceScores[BLACK][Magician], 0);
}

// Writes garbage where the next call's stack frame will be.
[[gnu::noinline]] void dirtyStack() {
    volatile unsigned char junk[32768];
    for (size_t i = 0; i < sizeof junk; ++i)
        junk[i] = 0xff;
}

TEST_F(EvalTest, SetsOfUnevaluatedTypesReadAsEmpty) {
    // White is led by a Zarn_sword: its threat term runs over the attacker
    // types up to 11, the Zarn and Zarn_archer among them, whose evaluators
    // never ran. The same position must give the same value whatever the
    // stack held before.
    set("k7/8/w7/2af4/3A4/2W5/8/7I w 0 1");
    const Value clean = evaluate(pos, *table);
    for (int i = 0; i < 3; ++i) {
        dirtyStack();
        EXPECT_EQ(evaluate(pos, *table), clean);
    }
}

TEST_F(EvalTest, EvaluationsAreCounted) {
    set(startFen);
    const uint64_t before = pos.statistics.evaluations;
    (void)evaluate(pos, *table);
    (void)evaluate(pos, *table);
    EXPECT_EQ(pos.statistics.evaluations, before + 2);
}

// --- Mirror symmetry ----------------------------------------------------------------

// Puts the mirror's piece lists into the original's order. The defence of a
// Magician1, Assassin or Archer by pieces of its own type counts only those
// handled before it, so the list order is part of the position's value.
void matchPieceOrder(Position& mirrored, const Position& original) {
    for (Color c : {WHITE, BLACK})
        for (int pt = Sword; pt <= Zarn_sword; ++pt)
            for (int i = 0; i < original.Piececount[c][pt]; ++i) {
                const Square s = original.pieceList[c][pt][i] ^ 56;
                mirrored.pieceList[~c][pt][i] = s;
                mirrored.pieceListIndex[s] = i;
            }
}

// Every per-colour term of the position equals the other colour's term of its
// mirror image, the totals are opposite, and so are the values apart from a
// rounding tie (an unrounded value of 4 mod 8 rounds up either way).
void expectMirrorSymmetry(Position& pos, MaterialTable& table, const std::string& where) {
    // The lone-leader values race to promotion squares that are not mirror
    // images of each other; a trace needs a side not in check.
    const Value v = evaluate(pos, table);
    if (materialProbe(pos, table).evaluator || pos.st->checkers)
        return;
    (void)evalTrace(pos, table);
    Score terms[ColorNb][TraceTermNb];
    std::memcpy(terms, traceScores, sizeof terms);
    const int p = materialProbe(pos, table).gamePhase;

    Position mirrored = pos;
    flip(mirrored);
    matchPieceOrder(mirrored, pos);
    const Value mv = evaluate(mirrored, table);
    (void)evalTrace(mirrored, table);

    for (int i = 1; i < TraceTermNb; ++i) {
        if (i == TraceMaterial || i == TraceImbalance || i == TraceTotal)
            continue;
        EXPECT_EQ(terms[WHITE][i], traceScores[BLACK][i]) << where << " term " << i;
        EXPECT_EQ(terms[BLACK][i], traceScores[WHITE][i]) << where << " term " << i;
    }
    EXPECT_EQ(terms[WHITE][TraceMaterial], -traceScores[WHITE][TraceMaterial]) << where;
    const Score total = terms[WHITE][TraceTotal];
    EXPECT_EQ(total, -traceScores[WHITE][TraceTotal]) << where;
    const Value unrounded = (mgValue(total) * p + egValue(total) * (128 - p)) / 128;
    if (unrounded % 8 != 4 && unrounded % 8 != -4) {
        EXPECT_EQ(v, mv) << where;
    }
}

TEST_F(EvalTest, MirrorSymmetry) {
    for (const char* fen : {"k7/8/w7/3m4/3M4/2A5/8/7K w 0 1", "4k2f/3aaa2/4W3/8/8/8/8/K7 b 0 1",
                            "k7/8/8/3sg3/4W3/8/8/6KW w 0 1", "1k1f4/2h1n3/1a1w2S1/3G4/2M1a3/1AW5/3N1F2/4K2W w 0 1"}) {
        set(fen);
        expectMirrorSymmetry(pos, *table, fen);
    }

    // Positions along fixed pseudo-random games of the three plain types.
    uint64_t seed = 0x9e3779b97f4a7c15ull;
    for (int type : {0, 1, 2}) {
        useGameType(type);
        set(GameTypeTable[type].setups[0].fen);
        std::deque<PositionState> states;
        for (int ply = 0; ply < 60; ++ply) {
            expectMirrorSymmetry(pos, *table, "type " + std::to_string(type) + " ply " + std::to_string(ply));
            LegalMoveList moves(pos);
            if (moves.size() == 0)
                break;
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const Move m = moves.moves[(seed >> 33) % uint64_t(moves.size())].move;
            states.emplace_back();
            do_move(pos, m, states.back());
        }
    }
}

}  // namespace
}  // namespace varlok
