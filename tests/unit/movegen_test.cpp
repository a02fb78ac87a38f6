#include "board/movegen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <sstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/check.h"
#include "board/diagnostics.h"
#include "board/fen.h"
#include "board/givescheck.h"
#include "board/legality.h"
#include "board/makemove.h"
#include "board/values.h"
#include "interface/tool_commands.h"
#include "rule_settings_guard.h"
#include "slow_movegen.h"
#include "squares.h"

namespace varlok {
namespace {

using namespace testref;

std::vector<Move> wordsOf(const ScoredMove* begin, const ScoredMove* end) {
    std::vector<Move> moves;
    for (const ScoredMove* sm = begin; sm != end; ++sm)
        moves.push_back(sm->move);
    return moves;
}

// One of the generators over a whole list: generateCaptures, generateQuiets,
// generateNonEvasions, generateEvasions, generateQuietChecks, generateLegal.
using Generator = ScoredMove* (*)(const Position&, ScoredMove*);

// The words a generator gives for the position, in generation order.
std::vector<Move> movesOf(Generator generate, const Position& pos) {
    ScoredMove list[MoveListCapacity];
    return wordsOf(list, generate(pos, list));
}

std::vector<Move> sorted(std::vector<Move> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::string moveListText(const std::vector<Move>& moves) {
    std::string text;
    for (Move m : moves)
        text += squareText(fromSquare(m)) + squareText(toSquare(m)) + "/" + std::to_string(m >> 12) + " ";
    return text;
}

struct RuleVariant {
    const char* name;
    std::function<void()> apply;
};

const RuleVariant Variants[] = {
    {"defaults", [] {}},
    {"capturePromotions", [] { rules.capturePromotions = 1; }},
    {"swordsCaptureMounts", [] {
         rules.swordsCaptureMounts = 1;
         rules.capturePromotions = 1;
     }},
    {"noBondsmenLeaders", [] { rules.bondsmenLeaders = 0; }},
    {"noExchanges", [] {
         rules.exchanges = 0;
         rules.siegeExchanges = 0;
     }},
    {"noZarnDemotion", [] { rules.magicianDemotesZarn = 0; }},
    {"extendedReach", [] {
         rules.magicianExtendedDemotionSqs = 2;
         rules.powerMagicianExtendedDemotionSqs = 1;
     }},
    {"noBasePromotions", [] { rules.basePromotions = 0; }},
};

class RandomGameTest : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    void SetUp() override { guard = std::make_unique<testing::RuleSettingsGuard>(); }
    void TearDown() override {
        guard.reset();
        applyDemotionSquareRules();
        initLeaderDemotionCaptureType();
    }
    std::unique_ptr<testing::RuleSettingsGuard> guard;
};

// The PROMOTION word of the same squares: a plain step onto a base square
// (as evasions and quiet checks give it) is accepted where the promotion is.
Move promotionTwin(Move m) { return m | (Move(PROMOTION) << 14); }

// Checks one position; returns false (with a message) at the first fault.
::testing::AssertionResult checkNode(Position& pos, bool sweepWords) {
    const std::string where = "\n at " + toFen(pos);
    const std::vector<Move> legal = sorted(movesOf(generateLegal, pos));
    const std::vector<Move> reference = slowLegalMoves(pos);
    if (legal != reference)
        return ::testing::AssertionFailure() << "legal moves differ" << where << "\n engine: " << moveListText(legal)
                                             << "\n reference: " << moveListText(reference);
    // A finished game has no moves; the gatekeepers are not asked there.
    if (leaderSquare(pos, WHITE) == NoSquare || leaderSquare(pos, BLACK) == NoSquare)
        return ::testing::AssertionSuccess();
    if (rescueGeneral && pos.siege1CaptiveSquare != NoSquare && pos.boardPieces[pos.siege1CaptiveSquare] &&
        ((winSquares[WHITE] | winSquares[BLACK]) & (Bitboard(1) << pos.siege1CaptiveSquare)))
        return ::testing::AssertionSuccess();

    // The pseudo-legal list of the position and its split.
    const bool inCheck = pos.st->checkers != 0;
    if (inCheck != slowInCheck(pos))
        return ::testing::AssertionFailure() << "checkers disagree with the reference" << where;
    std::vector<Move> pseudo;
    if (inCheck)
        pseudo = movesOf(generateEvasions, pos);
    else {
        pseudo = movesOf(generateNonEvasions, pos);
        std::vector<Move> split = movesOf(generateCaptures, pos);
        const std::vector<Move> quiets = movesOf(generateQuiets, pos);
        split.insert(split.end(), quiets.begin(), quiets.end());
        if (sorted(split) != sorted(pseudo))
            return ::testing::AssertionFailure() << "captures + quiets differ from the non-evasions" << where
                                                 << "\n split: " << moveListText(sorted(split))
                                                 << "\n non-evasions: " << moveListText(sorted(pseudo));
        const std::vector<Move> checks = movesOf(generateQuietChecks, pos);
        // Quiet checks are plain steps: onto a base square they come without
        // the promotion the non-evasions give the same step.
        const auto generated = [&](Move m) { return std::find(pseudo.begin(), pseudo.end(), m) != pseudo.end(); };
        for (Move m : checks)
            if (!generated(m) && !(moveType(m) == NORMAL && generated(promotionTwin(m))))
                return ::testing::AssertionFailure() << "quiet check " << moveListText({m}) << "is no non-evasion"
                                                     << where;
    }
    pseudo = sorted(pseudo);
    if (std::adjacent_find(pseudo.begin(), pseudo.end()) != pseudo.end())
        return ::testing::AssertionFailure() << "a move is generated twice" << where;

    // Every legal move passes both gates; gives-check never misses a check.
    const Bitboard pinned = pinnedToLeader(pos);
    CheckContext ci(pos);
    for (Move m : legal) {
        if (!isPL(pos, m) || !PLLegal(pos, m, pinned))
            return ::testing::AssertionFailure() << "legal move " << moveListText({m}) << "refused by "
                                                 << (isPL(pos, m) ? "PLLegal" : "isPL") << where;
        const bool gives = moveGivesCheck(pos, m, ci);
        PositionState st;
        do_move(pos, m, st);
        const bool checks = slowInCheck(pos);
        undo_move(pos, m);
        if (checks && !gives)
            return ::testing::AssertionFailure() << "check by " << moveListText({m}) << "not announced" << where;
    }

    // A stored word passes both gates exactly when it is a legal move. Out
    // of check a plain step onto a base square passes where its promotion
    // is legal, as quiet checks give it; in check each pair of squares has
    // one word, and every such position is swept.
    if (sweepWords || inCheck)
        for (Move m = 0; m < 0x10000; ++m)
            if (isPL(pos, m) && PLLegal(pos, m, pinned) && !std::binary_search(legal.begin(), legal.end(), m) &&
                !(!inCheck && moveType(m) == NORMAL &&
                  std::binary_search(legal.begin(), legal.end(), promotionTwin(m))))
                return ::testing::AssertionFailure() << "isPL and PLLegal accept " << moveListText({m}) << "word "
                                                     << m << ", which is no legal move" << where;
    return ::testing::AssertionSuccess();
}

// Random games under each rule variant: at every node the engine's legal
// moves equal the reference's, the capture/quiet split is exact, and the
// gatekeepers agree with the generators.
TEST_P(RandomGameTest, GeneratorsAgreeWithReference) {
    const auto [type, variant] = GetParam();
    Variants[variant].apply();
    TestRng rng;
    rng.state ^= uint64_t(type * 131 + variant * 7919) * 0x9E3779B97F4A7C15ULL + 12345;
    for (int game = 0; game < 4; ++game) {
        Position pos;
        ASSERT_TRUE(setUpGame(pos, type));
        std::vector<PositionState> states(150);
        std::vector<Move> line;
        for (int ply = 0; ply < 150; ++ply) {
            ASSERT_TRUE(checkNode(pos, ply % 17 == 5)) << "game " << game << " ply " << ply;
            ScoredMove list[MoveListCapacity];
            ScoredMove* end = generateLegal(pos, list);
            if (end == list)
                break;
            const Move m = list[rng.next() % uint64_t(end - list)].move;
            do_move(pos, m, states[ply]);
            line.push_back(m);
        }
        while (!line.empty()) {
            undo_move(pos, line.back());
            line.pop_back();
        }
    }
}

// Every game type under every rule variant, except "rescuezarn" without
// Bondsman leaders: its start position has no leader (both Zarns are
// captives), so no game can start.
std::vector<std::tuple<int, int>> playableTypesAndRules() {
    std::vector<std::tuple<int, int>> combos;
    for (int type = 0; type < 5; ++type)
        for (int variant = 0; variant < 8; ++variant)
            if (!(type == 4 && std::string(Variants[variant].name) == "noBondsmenLeaders"))
                combos.emplace_back(type, variant);
    return combos;
}

INSTANTIATE_TEST_SUITE_P(TypesAndRules, RandomGameTest, ::testing::ValuesIn(playableTypesAndRules()),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(GameTypeTable[std::get<0>(info.param)].name) + "_" +
                                    Variants[std::get<1>(info.param)].name;
                         });


// --- Targeted cases -------------------------------------------------------------

class MovegenCase : public ::testing::Test {
protected:
    void SetUp() override { guard = std::make_unique<testing::RuleSettingsGuard>(); }
    void TearDown() override {
        guard.reset();
        applyDemotionSquareRules();
        initLeaderDemotionCaptureType();
    }

    void setUp(int type, const std::string& text) { ASSERT_TRUE(setUpGame(pos, type, text)) << text; }

    std::vector<Move> moves(Generator generate) const { return movesOf(generate, pos); }
    // The words of a list that go from one square to another.
    static std::vector<Move> between(const std::vector<Move>& moves, const char* from, const char* to) {
        std::vector<Move> found;
        for (Move m : moves)
            if (fromSquare(m) == sq(from) && toSquare(m) == sq(to))
                found.push_back(m);
        return found;
    }
    static std::vector<Square> fromSquares(const std::vector<Move>& moves) {
        std::vector<Square> found;
        for (Move m : moves)
            found.push_back(fromSquare(m));
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }

    std::unique_ptr<testing::RuleSettingsGuard> guard;
    Position pos;
};

// Black Zarn h8, White Zarn h1; a White Sword on d4 next to a Black Warrior
// on e5, a Bondsman on c5 and an Archer on e3.
constexpr const char* SwordAmongMounts = "7k/8/8/2f1w3/3S4/4a3/8/7K w 0 1";

TEST_F(MovegenCase, SwordTakesMountsOnlyUnderTheRule) {
    setUp(1, SwordAmongMounts);
    EXPECT_TRUE(between(moves(generateNonEvasions), "d4", "e5").empty());
    EXPECT_TRUE(between(moves(generateNonEvasions), "d4", "c5").empty());
    EXPECT_EQ(between(moves(generateCaptures), "d4", "e3"), std::vector<Move>{moveWord(sq("d4"), sq("e3"))});

    rules.swordsCaptureMounts = 1;
    setUp(1, SwordAmongMounts);
    EXPECT_EQ(between(moves(generateCaptures), "d4", "e5"), std::vector<Move>{moveWord(sq("d4"), sq("e5"))});

    rules.capturePromotions = 1;
    setUp(1, SwordAmongMounts);
    EXPECT_EQ(between(moves(generateCaptures), "d4", "e5"),
              std::vector<Move>{moveWord(sq("d4"), sq("e5"), 0, PROMOTION)});
    EXPECT_EQ(between(moves(generateCaptures), "d4", "e3"),
              std::vector<Move>{moveWord(sq("d4"), sq("e3"), 0, PROMOTION)});
    EXPECT_TRUE(between(moves(generateQuiets), "d4", "e5").empty());
}

// A Sword stepping onto an empty base square promotes: once, as a capture-list
// move. A Magician next to one has both the promotion and the plain step.
TEST_F(MovegenCase, BaseSquareSteps) {
    setUp(1, "7k/8/2S5/8/8/8/8/K7 w 0 1");
    const Move promotion = moveWord(sq("c6"), sq("b7"), 0, PROMOTION);
    EXPECT_EQ(between(moves(generateNonEvasions), "c6", "b7"), std::vector<Move>{promotion});
    EXPECT_EQ(between(moves(generateCaptures), "c6", "b7"), std::vector<Move>{promotion});
    EXPECT_TRUE(between(moves(generateQuiets), "c6", "b7").empty());

    setUp(1, "7k/8/1M6/8/8/8/8/K7 w 0 1");
    EXPECT_EQ(between(moves(generateNonEvasions), "b6", "b7"),
              (std::vector<Move>{moveWord(sq("b6"), sq("b7"), 0, PROMOTION), moveWord(sq("b6"), sq("b7"))}));
    EXPECT_EQ(between(moves(generateCaptures), "b6", "b7"),
              std::vector<Move>{moveWord(sq("b6"), sq("b7"), 0, PROMOTION)});
    EXPECT_EQ(between(moves(generateQuiets), "b6", "b7"), std::vector<Move>{moveWord(sq("b6"), sq("b7"))});
}

// "rescuegeneral": a Magician breaches a tower in its reach (a quiet move)
// and never steps onto it; a Sword may walk in.
TEST_F(MovegenCase, TowersInRescueGeneral) {
    setUp(3, "7k/8/8/8/2M5/3S4/8/K7 w 0 1");
    EXPECT_EQ(between(moves(generateQuiets), "c4", "d4"), std::vector<Move>{moveWord(sq("c4"), sq("d4"), 0, DEMOTION)});
    EXPECT_TRUE(between(moves(generateCaptures), "c4", "d4").empty());
    EXPECT_EQ(between(moves(generateQuiets), "d3", "e4"), std::vector<Move>{moveWord(sq("d3"), sq("e4"))});
}

// "rescuegeneral" with d4 breached and the captive still inside: a step onto
// the breached square is a capture-list Pickup; once the captive is carried,
// the same step is quiet, while a magician's step onto a breached square
// stays in the capture list.
TEST_F(MovegenCase, PickupsInRescueGeneral) {
    const std::string pending =
        "7k/8/8/8/8/2S1M3/8/K7 w 0 1 - Tower { D4 E4 D5 E5 } Breached { D4 } WinSquaresWhite { A4 } "
        "WinSquaresBlack { H5 }";
    setUp(3, pending);
    ASSERT_TRUE(pos.siege1Breached);
    const Move pickup = moveWord(sq("c3"), sq("d4"), Pickup, NORMAL);
    EXPECT_EQ(between(moves(generateCaptures), "c3", "d4"), std::vector<Move>{pickup});
    EXPECT_TRUE(between(moves(generateQuiets), "c3", "d4").empty());
    EXPECT_EQ(between(moves(generateCaptures), "e3", "d4").size(), 0u);  // diagonal: not in the Magician's one-step set

    const std::string carried =
        "7k/8/8/7w/8/2S1M3/8/K7 w 0 1 H5 Tower { D4 E4 D5 E5 } Breached { D4 } WinSquaresWhite { A4 } "
        "WinSquaresBlack { H5 }";
    setUp(3, carried);
    ASSERT_EQ(pos.siege1CaptiveSquare, sq("h5"));
    EXPECT_EQ(between(moves(generateQuiets), "c3", "d4"), std::vector<Move>{moveWord(sq("c3"), sq("d4"))});
    setUp(3, "7k/8/8/7w/8/3M4/8/K7 w 0 1 H5 Tower { D4 E4 D5 E5 } Breached { D4 } WinSquaresWhite { A4 } "
             "WinSquaresBlack { H5 }");
    EXPECT_EQ(between(moves(generateCaptures), "d3", "d4"), std::vector<Move>{moveWord(sq("d3"), sq("d4"))});
}

// A Sword checking the leader (a Zarn_archer: Swords take no Zarn): the
// leader's moves and the captures of the Sword by other pieces.
// A carrier hands its captive to an own neighbour only when siege
// exchanges are allowed, and never from one of its own dropoff squares
// (every move from there drops the captive off): the quiet checks offer no
// other hand-over than the move generators. Each position and every reply
// to it is checked against the reference.
TEST_F(MovegenCase, QuietChecksHandOverOnlyWhereTheRulesAllow) {
    struct Case {
        bool siegeExchanges;
        const char* fen;
        const char* handOver;  // the hand-over's squares, when it is a quiet check
    };
    const Case cases[] = {
        {false, "8/8/8/8/8/6k1/1F6/W7 w 0 1 b2 1 - 0", nullptr},
        {false, "8/8/8/8/8/6k1/1F6/W7 b 0 1 b2 1 - 0", nullptr},
        {true, "8/7F/8/8/8/6k1/1W6/A7 w 0 1 b2 1 - 0", "b2a1"},
        {true, "k7/8/8/8/8/8/8/WA5F w 0 1 a1 1 - 0 DropoffSquaresWhite { a1 b1 }", nullptr},
    };
    for (const Case& c : cases) {
        rules.siegeExchanges = c.siegeExchanges;
        setUp(4, c.fen);
        ASSERT_TRUE(checkNode(pos, true)) << c.fen;
        if (c.handOver) {
            const std::string from(c.handOver, 2), to(c.handOver + 2);
            EXPECT_EQ(between(moves(generateQuietChecks), from.c_str(), to.c_str()).size(), 1u) << c.fen;
        }
        for (const Move m : moves(generateLegal)) {
            PositionState st;
            do_move(pos, m, st);
            EXPECT_TRUE(checkNode(pos, false)) << c.fen << " after " << moveListText({m});
            undo_move(pos, m);
        }
    }
}

TEST_F(MovegenCase, SwordCheckIsAnsweredByLeaderMovesAndCaptures) {
    setUp(1, "7k/8/8/8/8/2A5/1s6/J7 w 0 1");
    ASSERT_EQ(pos.st->checkers, bbOf({"b2"}));
    EXPECT_EQ(fromSquares(moves(generateEvasions)), (std::vector<Square>{sq("a1"), sq("c3")}));
    EXPECT_EQ(between(moves(generateLegal), "c3", "b2").size(), 1u);
}

// A Warrior checking over two leg squares: with both free nothing blocks;
// with one occupied the other is the block square, but not for the piece
// standing on the occupied one.
TEST_F(MovegenCase, WarriorLegCheck) {
    // White Zarn a1, Black Warrior c2: legs b1 and b2.
    setUp(1, "7k/8/8/8/8/3A4/2w5/K7 w 0 1");
    ASSERT_EQ(pos.st->checkers, bbOf({"c2"}));
    for (Move m : moves(generateEvasions))
        EXPECT_TRUE(fromSquare(m) == sq("a1") || toSquare(m) == sq("c2")) << squareText(fromSquare(m));

    setUp(1, "7k/8/8/8/8/3A4/1Aw5/K7 w 0 1");
    ASSERT_EQ(pos.st->checkers, bbOf({"c2"}));
    const std::vector<Move> ev = moves(generateEvasions);
    EXPECT_TRUE(between(ev, "b2", "b1").empty());
    EXPECT_EQ(between(ev, "b2", "c2").size(), 1u);
    setUp(1, "7k/8/8/8/8/8/1Aw5/K2A4 w 0 1");
    EXPECT_EQ(between(moves(generateEvasions), "d1", "c1").size(), 0u);  // c1 is no leg square of c2 and a1
    setUp(1, "7k/8/8/8/8/8/1Aw5/K1A5 w 0 1");
    EXPECT_EQ(between(moves(generateEvasions), "c1", "b1").size(), 1u);
}

// Missing leader, or the "rescuegeneral" captive on a win square: no moves.
TEST_F(MovegenCase, FinishedGamesHaveNoLegalMoves) {
    setUp(1, "7k/8/8/8/8/8/8/K7 w 0 1");
    ASSERT_FALSE(moves(generateLegal).empty());
    removePiece(pos, sq("h8"));
    EXPECT_TRUE(moves(generateLegal).empty());

    setUp(3, "7k/8/8/8/W7/8/8/K7 b 0 1 A4 Tower { D4 E4 D5 E5 } Breached { D4 } WinSquaresWhite { A4 } "
             "WinSquaresBlack { H5 }");
    ASSERT_EQ(pos.siege1CaptiveSquare, sq("a4"));
    EXPECT_TRUE(moves(generateLegal).empty());
}

// The legal list keeps the generation order; a rejected move's place is
// taken by the last generated move.
TEST_F(MovegenCase, LegalListKeepsOrderAndFillsGaps) {
    // The Warrior on c3 reaches the Zarn on a1 over b2 only: the Archer there
    // may not leave it.
    setUp(1, "7k/8/8/8/8/2w5/1A6/K7 w 0 1");
    const std::vector<Move> all = moves(generateNonEvasions);
    const std::vector<Move> kept = moves(generateLegal);
    std::vector<Move> expected = all;
    const Bitboard pinned = pinnedToLeader(pos);
    ASSERT_EQ(pinned, bbOf({"b2"}));
    for (size_t i = 0; i < expected.size();) {
        if (PLLegal(pos, expected[i], pinned))
            ++i;
        else {
            expected[i] = expected.back();
            expected.pop_back();
        }
    }
    EXPECT_EQ(kept, expected);
    EXPECT_LT(kept.size(), all.size());
}

// A crowded position keeps every move: the lists hold all of them, so the
// leader's moves at the end of the walk are not cut off.
TEST_F(MovegenCase, CrowdedPositionKeepsEveryMove) {
    // Warriors two squares apart, Magicians between them with exchanges to offer.
    setUp(1, "7k/W1W1W3/1M1M4/W1W1W1W1/1M1M1M2/W1W1W1W1/1M1M1M2/K1W1W1W1 w 0 1");
    ASSERT_GT(slowCandidates(pos).size(), size_t(192));
    EXPECT_EQ(sorted(moves(generateLegal)), slowLegalMoves(pos));
    EXPECT_EQ(sorted(moves(generateNonEvasions)), sorted(slowCandidates(pos)));
    // Twenty-two Warriors around the Black leader: 201 moves, the last ones
    // the White leader's.
    setUp(0, "2H1H1HH/H2H4/2kH4/2HH2H1/6HH/2H5/H5H1/6KH w 0 1");
    const std::vector<Move> all = moves(generateLegal);
    EXPECT_EQ(sorted(all), slowLegalMoves(pos));
    EXPECT_GT(all.size(), size_t(192));
    EXPECT_NE(std::find(all.begin(), all.end(), moveWord(sq("g1"), sq("f1"))), all.end());

    // An explicit limit is still respected when appending after other moves.
    ScoredMove list[MoveListCapacity];
    ScoredMove* mid = list + MoveListCapacity - 10;
    EXPECT_EQ(generateQuiets(pos, mid, list + MoveListCapacity) - list, MoveListCapacity);
}

// --- Dropoffs over random placements -----------------------------------------------

// The position with the turn passed, as the opponent's list sees it: the
// other side to move, its checkers found again.
void passTurn(Position& passed, const Position& pos) {
    copyPosition(passed, pos);
    passed.initialState = *pos.st;
    passed.st = &passed.initialState;
    passed.sideToMove = ~pos.sideToMove;
    passed.st->key ^= sideKey;
    setCheckers(passed);
}

// The reference's legal moves. It makes every candidate, also a capture of
// a royal leader, which the move maker reports: that report is not read.
std::vector<Move> silentSlowLegalMoves(Position& pos) {
    std::ostringstream dropped;
    std::streambuf* const shown = std::cout.rdbuf(dropped.rdbuf());
    std::vector<Move> moves = slowLegalMoves(pos);
    std::cout.rdbuf(shown);
    return moves;
}

// What the dropoff placements met, so that a run which misses the cases it
// is meant for fails.
struct DropoffsSeen {
    int positions = 0;
    int inCheck = 0;            // the mover stands in check
    int ledByBondsman = 0;      // the mover is led by its single Bondsman
    int ledByTwo = 0;           // the mover is led by two pieces
    int enemyLedByTwo = 0;      // the enemy is led by two pieces
    int ownCaptive = 0;         // the mover carries its own captive on one of its dropoff squares
    int enemyCaptive = 0;       // the mover carries the enemy's captive on one of the enemy's dropoff squares
    int capturesLegal = 0;      // dropoff captures that leave the mover's leader safe
    int capturesRefused = 0;    // dropoff captures that do not
    int lastZarnFormTaken = 0;  // dropoff captures of the enemy's last Zarn form, which release its captive
    int lastZarnFormRefused = 0;  // of those, the ones the released Zarn makes illegal
    int carrierBlocks = 0;      // legal captures whose carrier stands between the released Zarn and our leader
    int checkerTaken = 0;       // legal dropoff captures of the checker
    int releasedZarnAttacks = 0;  // dropoffs refused because the released enemy Zarn attacks our leader
    int ownZarnReleased = 0;    // legal dropoffs that bring the mover's own Zarn back
    int twoLeadersInCheck = 0;  // legal dropoffs in check that leave the mover led by two pieces
    int twoLeadersAttacked = 0;  // of those, the ones that leave the leader that was in check attacked
};

// What follows the board of a carrier placement: the side to move, then
// the captive fields. The carried captive is White's or Black's; the other
// one waits in its towers or is dead. The carrier's square, and one more at
// random, are dropoff squares of the carried captive's colour.
std::string carrierPlacementTail(TestRng& rng, bool whiteToMove, Square carrier) {
    const auto below = [&rng](int n) { return int(rng.next() % uint64_t(n)); };
    std::string tail = whiteToMove ? " w 0 1 " : " b 0 1 ";
    const bool whiteCarried = below(2);
    const std::string carried = squareText(carrier) + " 1";
    const std::string other = below(2) ? "- 1" : "- 0";
    tail += whiteCarried ? carried + " " + other : other + " " + carried;
    const std::string dropoffs = "{ " + squareText(carrier) + " " + squareText(Square(below(64))) + " }";
    tail += whiteCarried ? " DropoffSquaresWhite " + dropoffs : " DropoffSquaresBlack " + dropoffs;
    return tail;
}

// A "rescuezarn" position around a carrier of the side to move that stands
// on a dropoff square of its captive's colour: enemy pieces beside it,
// often with the mover's leader two or three squares further along the
// line through one of them, sides led by a Zarn form, a Bondsman or two
// pieces, and now and then an enemy Zarn form beside the carrier while the
// enemy carries no other. Empty when the random choices clash.
std::string dropoffPlacement(TestRng& rng) {
    char board[64] = {};
    const Bitboard towers = bbOf({"a3", "a4", "h5", "h6"});
    const auto below = [&rng](int n) { return int(rng.next() % uint64_t(n)); };
    const auto place = [&](char letter, int file, int rank) {
        if (!onBoard(file, rank))
            return false;
        const Square s = makeSquare(file, rank);
        if (board[s] || (towers & (Bitboard(1) << s)))
            return false;
        board[s] = letter;
        return true;
    };
    const bool white = below(2);
    const auto own = [white](char c) { return white ? c : char(c + 32); };
    const auto theirs = [white](char c) { return white ? char(c + 32) : c; };
    const auto leaderLetter = [&below](int mode) { return mode == 1 ? 'F' : "KJI"[below(3)]; };

    // The carrier, a leader now and then.
    const int cf = below(8), cr = below(8);
    if (!place(own("SNAWAWMHFKJI"[below(12)]), cf, cr))
        return {};
    const Square carrier = makeSquare(cf, cr);

    // Enemy pieces beside it; the first gives the line to our leader.
    int df = 0, dr = 0;
    for (int n = 1 + below(3); n > 0; --n) {
        const int f = cf + below(3) - 1, r = cr + below(3) - 1;
        const char letter = below(4) ? "SNAWWFMH"[below(8)] : "KJI"[below(3)];
        if (place(theirs(letter), f, r) && !df && !dr) {
            df = f - cf;
            dr = r - cr;
        }
    }

    // Leaders: 0 a Zarn form, 1 a Bondsman alone, 2 two pieces.
    const int ourMode = below(3), theirMode = below(3);
    const char ourLeader = own(leaderLetter(ourMode));
    const int steps = 2 + below(2);
    if (!((df || dr) && below(3) && place(ourLeader, cf + steps * df, cr + steps * dr)))
        while (!place(ourLeader, below(8), below(8))) {
        }
    if (ourMode == 2)
        while (!place(own(below(2) ? 'F' : leaderLetter(0)), below(8), below(8))) {
        }
    while (!place(theirs(leaderLetter(theirMode)), below(8), below(8))) {
    }
    if (theirMode == 2)
        while (!place(theirs('F'), below(8), below(8))) {
        }
    // A few more pieces anywhere.
    for (int n = below(3); n > 0; --n)
        place(below(2) ? own("SNAWFM"[below(6)]) : theirs("SNAWFM"[below(6)]), below(8), below(8));

    return testing::boardText(board) + carrierPlacementTail(rng, white, carrier);
}

// Random placements around a carrier on a dropoff square: every legal
// move leaves the mover's single leader unattacked, every dropoff capture
// that leaves that leader safe or the mover led by two pieces is legal (in
// check, when it replies to the check), and the engine's moves are the
// reference's in every respect checkNode knows.
TEST(DropoffPlacements, LegalExactlyWhenTheLeaderIsSafeAfterwards) {
    testing::RuleSettingsGuard guard;
    TestRng rng;
    rng.state ^= 0xD50FF;
    DropoffsSeen seen;
    Position pos;
    std::string fen;
    // Under the default rules, then with capture promotions and Swords
    // that take mounts (a carrier may then promote as it drops off).
    for (int tries = 0, kept = 0; tries < 200000 && kept < 5000; ++tries) {
        const bool capturing = kept >= 2500;
        rules.capturePromotions = capturing;
        rules.swordsCaptureMounts = capturing;
        fen = dropoffPlacement(rng);
        // The position reader says why it rejects a text.
        std::ostringstream rejected;
        std::streambuf* const shown = std::cout.rdbuf(rejected.rdbuf());
        const bool setUp = !fen.empty() && setUpGame(pos, 4, fen);
        std::cout.rdbuf(shown);
        if (!setUp)
            continue;
        const Color us = pos.sideToMove, them = ~us;
        // Positions of a real game only: both sides led, the waiting side
        // not in check, and no side with three Bondsmen (whose exchanges
        // with the leader write a diagnostic line).
        if (leaderSquare(pos, WHITE) == NoSquare || leaderSquare(pos, BLACK) == NoSquare ||
            (isSingleLeader(pos, them) && slowLeaderAttacked(pos, them)) || pos.Piececount[WHITE][Bondsman] > 2 ||
            pos.Piececount[BLACK][Bondsman] > 2)
            continue;
        const Square from = pos.siege2CaptiveSquare[WHITE] != NoSquare ? pos.siege2CaptiveSquare[WHITE]
                                                                       : pos.siege2CaptiveSquare[BLACK];
        const Color carried = pos.siege2CaptiveSquare[WHITE] == from ? WHITE : BLACK;
        ++kept;
        ++seen.positions;
        const bool inCheck = pos.st->checkers != 0;
        seen.inCheck += inCheck;
        seen.ledByBondsman += isSingleLeader(pos, us) && zarnType(pos, us) == Bondsman;
        seen.ledByTwo += hasTwoLeaders(pos, us);
        seen.enemyLedByTwo += hasTwoLeaders(pos, them);
        seen.ownCaptive += carried == us;
        seen.enemyCaptive += carried == them;

        ASSERT_TRUE(checkNode(pos, false)) << fen;
        const std::vector<Move> legal = sorted(movesOf(generateLegal, pos));
        // The opponent's list: the moves of the position with the turn passed.
        {
            Position passed;
            passTurn(passed, pos);
            ASSERT_EQ(sorted(movesOf(generateLegal, passed)), silentSlowLegalMoves(passed)) << fen;
        }

        // No legal move leaves the mover's single leader attacked.
        for (const Move m : legal) {
            PositionState st;
            do_move(pos, m, st);
            const bool attacked =
                isSingleLeader(pos, us) && (leaderSquare(pos, us) == NoSquare || slowLeaderAttacked(pos, us));
            undo_move(pos, m);
            ASSERT_FALSE(attacked) << fen << " move " << moveListText({m});
        }

        // Each dropoff the rules give is legal exactly when the mover is
        // then led by two pieces or its single leader is safe, in check as
        // out of it; in check it must also be one of the replies.
        const std::vector<Move> replies = inCheck ? sorted(movesOf(generateEvasions, pos)) : std::vector<Move>{};
        const Square leader = leaderSquare(pos, us);
        for (const Move m : slowCandidates(pos)) {
            if (captiveAction(m) != Dropoff || slowOverfills(pos, m))
                continue;
            const Square to = toSquare(m);
            const Piece target = pos.boardPieces[to];
            const bool capture = target != NoPiece && colorOf(target) == them;
            const PieceType tt = typeOf(target);
            const bool lastZarnForm =
                capture && (tt == Zarn || tt == Zarn_archer || tt == Zarn_sword) && zarnFormCount(pos, them) == 1;
            const bool releases = zarnFormCount(pos, carried) - int(capture && carried == them && lastZarnForm) == 0;
            const bool checker = capture && (pos.st->checkers & (Bitboard(1) << to));

            PositionState st;
            do_move(pos, m, st);
            const bool twoLeaders = !isSingleLeader(pos, us);
            const bool safe = twoLeaders || (leaderSquare(pos, us) != NoSquare && !slowLeaderAttacked(pos, us));
            const Square checked = fromSquare(m) == leader ? to : leader;
            const bool leaderKeptSafe = pos.boardPieces[checked] != NoPiece && colorOf(pos.boardPieces[checked]) == us &&
                                        !slowSquareAttacked(pos, us, checked);
            // Where the released enemy Zarn stands towards our single leader.
            bool zarnAttacks = false, carrierBlocks = false;
            const Square k = leaderSquare(pos, us);
            if (releases && carried == them && k != NoSquare && isSingleLeader(pos, us)) {
                const Bitboard blocked = occupied(pos) | unbreachedTowers(pos);
                zarnAttacks = slowReaches(Zarn, fromSquare(m), k, blocked);
                carrierBlocks = capture && !zarnAttacks &&
                                slowReaches(Zarn, fromSquare(m), k, blocked & ~(Bitboard(1) << to));
            }
            undo_move(pos, m);

            const bool isLegal = std::binary_search(legal.begin(), legal.end(), m);
            const std::string where = fen + " move " + moveListText({m});
            // In check only the replies to it are candidates: the leader's
            // flights and the checker taken or blocked.
            const bool candidate = !inCheck || std::binary_search(replies.begin(), replies.end(), m);
            if (capture) {
                ASSERT_EQ(isLegal, safe && candidate) << where;
            }
            // Taking the only checker is a reply, and with two leaders
            // afterwards a legal one whatever then attacks them.
            if (inCheck && twoLeaders && checker && !moreThanOne(pos.st->checkers)) {
                ASSERT_TRUE(isLegal) << where;
            }
            seen.twoLeadersInCheck += inCheck && twoLeaders && isLegal;
            seen.twoLeadersAttacked += inCheck && twoLeaders && isLegal && !leaderKeptSafe;
            if (!isLegal && safe)
                continue;  // a non-capture the reference keeps: checkNode compared the lists
            seen.capturesLegal += capture && isLegal;
            seen.capturesRefused += capture && !isLegal;
            seen.lastZarnFormTaken += lastZarnForm && releases;
            seen.lastZarnFormRefused += lastZarnForm && releases && !isLegal;
            seen.carrierBlocks += carrierBlocks && isLegal;
            seen.checkerTaken += checker && isLegal;
            seen.releasedZarnAttacks += zarnAttacks && !isLegal;
            seen.ownZarnReleased += releases && carried == us && isLegal;
        }
    }
    std::cout << "positions " << seen.positions << " in check " << seen.inCheck << " led by a Bondsman "
              << seen.ledByBondsman << " led by two " << seen.ledByTwo << " enemy led by two " << seen.enemyLedByTwo
              << " own captive " << seen.ownCaptive << " enemy captive " << seen.enemyCaptive
              << "\n dropoff captures legal " << seen.capturesLegal << " refused " << seen.capturesRefused
              << " last Zarn form taken " << seen.lastZarnFormTaken << " (refused " << seen.lastZarnFormRefused
              << ") carrier blocks " << seen.carrierBlocks << " checker taken " << seen.checkerTaken
              << " released Zarn attacks " << seen.releasedZarnAttacks << " own Zarn released "
              << seen.ownZarnReleased << " led by two after a check " << seen.twoLeadersInCheck << " (leader left attacked "
              << seen.twoLeadersAttacked << ")\n";
    EXPECT_EQ(seen.positions, 5000);
    for (const int count : {seen.inCheck, seen.ledByBondsman, seen.ledByTwo, seen.enemyLedByTwo, seen.ownCaptive,
                            seen.enemyCaptive, seen.capturesLegal, seen.capturesRefused, seen.lastZarnFormTaken,
                            seen.lastZarnFormRefused, seen.carrierBlocks, seen.checkerTaken, seen.releasedZarnAttacks,
                            seen.ownZarnReleased, seen.twoLeadersInCheck, seen.twoLeadersAttacked})
        EXPECT_GT(count, 5);
}

// A "rescuezarn" position whose side to move is in check from an enemy
// carrier on a dropoff square of its captive's colour, so that with the
// turn passed the carrier could take the leader with a Dropoff. The carrier
// is of any kind that gives check (a Zarn form is then the enemy's
// leader); the side in check is led by a Zarn form or by its Bondsman
// alone. The carrier's square goes into `carrier`, its kind into `kind`.
// Empty when the random choices clash.
std::string checkingCarrierPlacement(TestRng& rng, Square& carrier, char& kind) {
    char board[64] = {};
    const Bitboard towers = bbOf({"a3", "a4", "h5", "h6"});
    const auto below = [&rng](int n) { return int(rng.next() % uint64_t(n)); };
    const auto place = [&](char letter, Square s) {
        if (s < 0 || s >= SquareNb || board[s] || (towers & (Bitboard(1) << s)))
            return false;
        board[s] = letter;
        return true;
    };
    const bool white = below(2);
    const auto own = [white](char c) { return white ? c : char(c + 32); };
    const auto theirs = [white](char c) { return white ? char(c + 32) : c; };

    // Our leader, and the carrier within two squares of it.
    const Square k = Square(below(64));
    if (!place(own(below(2) ? 'F' : "KJI"[below(3)]), k))
        return {};
    kind = "SNAWFKJI"[below(8)];
    const int f = k % 8 + below(5) - 2, r = k / 8 + below(5) - 2;
    if (!onBoard(f, r) || !place(theirs(kind), makeSquare(f, r)))
        return {};
    carrier = makeSquare(f, r);
    // The enemy's leader unless the carrier is a Zarn form: a Zarn form,
    // its Bondsman alone, or two Bondsmen.
    if (kind != 'K' && kind != 'J' && kind != 'I') {
        const int mode = below(3);
        while (!place(theirs(mode == 0 ? "KJI"[below(3)] : 'F'), Square(below(64)))) {
        }
        if (mode == 2)
            while (!place(theirs('F'), Square(below(64)))) {
            }
    }
    // A few more pieces, some of them beside our leader.
    for (int n = below(4); n > 0; --n) {
        const Square s = below(2) ? Square(below(64)) : Square(k + (below(3) - 1) * 8 + below(3) - 1);
        place(below(2) ? own("SNAWMH"[below(6)]) : theirs("SNAWMH"[below(6)]), s);
    }

    return testing::boardText(board) + carrierPlacementTail(rng, white, carrier);
}

// With the turn passed, the opponent's list of "checklegalitymatedraw"
// holds the reference's moves for the position with the other side to
// move: as many, and the same captures of the leader, Dropoffs among them.
TEST(DropoffPlacements, TheOpponentsListOfACheckFromADropoffSquareIsTheReferences) {
    testing::RuleSettingsGuard guard;
    TestRng rng;
    rng.state ^= 0xC4EC;
    std::map<char, int> kept, dropoffCaptures;
    int bondsmanLed = 0, zarnLed = 0, refusedCaptures = 0;
    Position pos;
    for (int tries = 0, n = 0; tries < 400000 && n < 3000; ++tries) {
        Square carrier = NoSquare;
        char kind = 0;
        const std::string fen = checkingCarrierPlacement(rng, carrier, kind);
        std::ostringstream rejected;
        std::streambuf* const shown = std::cout.rdbuf(rejected.rdbuf());
        const bool setUp = !fen.empty() && setUpGame(pos, 4, fen);
        std::cout.rdbuf(shown);
        if (!setUp)
            continue;
        const Color us = pos.sideToMove, them = ~us;
        // In check from the carrier, the other side's leader safe (the
        // command refuses the text otherwise), at most two Bondsmen a side.
        if (!(pos.st->checkers & (Bitboard(1) << carrier)) || !isSingleLeader(pos, us) ||
            leaderSquare(pos, them) == NoSquare || (isSingleLeader(pos, them) && slowLeaderAttacked(pos, them)) ||
            pos.Piececount[WHITE][Bondsman] > 2 || pos.Piececount[BLACK][Bondsman] > 2)
            continue;
        ++n;
        ++kept[kind];
        const Square k = leaderSquare(pos, us);
        (typeOf(pos.boardPieces[k]) == Bondsman ? bondsmanLed : zarnLed)++;

        // The answer is made without a report of a leader taken.
        const uint64_t reports = diagnosticReportCount();
        const LegalityAnswer answer = checkMoveLegalityMateDraw("a1a1", fen);
        ASSERT_EQ(diagnosticReportCount(), reports) << fen;
        std::vector<std::string> listed, listedCaptures;
        std::istringstream words(answer.opponentBefore);
        for (std::string w; words >> w;) {
            listed.push_back(w);
            if (w.substr(2) == squareText(k))
                listedCaptures.push_back(w);
        }

        Position passed;
        passTurn(passed, pos);
        const std::vector<Move> reference = silentSlowLegalMoves(passed);
        std::vector<std::string> captures;
        for (const Move m : reference)
            if (toSquare(m) == k) {
                captures.push_back(squareText(fromSquare(m)) + squareText(k));
                dropoffCaptures[kind] += captiveAction(m) == Dropoff;
            }
        for (const Move m : slowCandidates(passed))
            refusedCaptures += toSquare(m) == k && captiveAction(m) == Dropoff &&
                               !std::binary_search(reference.begin(), reference.end(), m);
        std::sort(listedCaptures.begin(), listedCaptures.end());
        std::sort(captures.begin(), captures.end());
        ASSERT_EQ(listed.size(), reference.size()) << fen << "\n" << answer.opponentBefore;
        ASSERT_EQ(listedCaptures, captures) << fen;
    }
    std::cout << "zarn led " << zarnLed << " bondsman led " << bondsmanLed << " refused dropoff captures "
              << refusedCaptures << "\n";
    // A Zarn_sword gives no check that its victim does not return: it is
    // tried, and never kept.
    for (const char kind : std::string("SNAWFKJ")) {
        std::cout << kind << ": positions " << kept[kind] << " dropoff captures " << dropoffCaptures[kind] << "\n";
        EXPECT_GT(kept[kind], 20) << kind;
        EXPECT_GT(dropoffCaptures[kind], 5) << kind;
    }
    EXPECT_GT(bondsmanLed, 100);
    EXPECT_GT(zarnLed, 100);
    EXPECT_GT(refusedCaptures, 5);
}

// The list capacity covers every position. A move goes from its piece's
// square to a square of that piece type's empty-board moves or demotion
// reach, or to an own neighbour (an exchange or a hand-over). Onto a square
// the side does not own, each piece has one move per square, except a
// Magician stepping onto an empty base square, which may promote or not. So
// a side has at most one move per pair of squares joined by some reach (the
// piece stands on one, the square it does not own is the other), one more
// per Magician step onto a base square, and its moves onto own pieces:
// eight exchanges per Magician, eight for the leader, eight hand-overs per
// captive (a leader may both exchange with and hand over to a neighbour).
TEST(MoveListCapacityBound, HoldsEveryMoveOfAnyPosition) {
    testing::RuleSettingsGuard guard;
    int worst = 0;
    for (int reach = 0; reach <= 2; ++reach)
        for (int powerReach = 0; powerReach <= 2; ++powerReach) {
            rules.magicianExtendedDemotionSqs = reach;
            rules.powerMagicianExtendedDemotionSqs = powerReach;
            applyDemotionSquareRules();
            int pairs = 0;
            for (Square a = 0; a < SquareNb; ++a)
                for (Square b = a + 1; b < SquareNb; ++b) {
                    const auto reaches = [](Square from, Square to) {
                        const Bitboard target = Bitboard(1) << to;
                        for (int t = Sword; t <= Zarn_sword; ++t)
                            if ((EmptyBoardMoves[t][from] | StepTargets[t][from]) & target)
                                return true;
                        return (StepTargets[RowNeighbours][from] & target) != 0;
                    };
                    pairs += reaches(a, b) || reaches(b, a);
                }
            // Each base square has four orthogonal neighbours a Magician may step from.
            const int baseSteps = 4 * std::max(popCount(BasePromotionSquares[WHITE]),
                                               popCount(BasePromotionSquares[BLACK]));
            const int ontoOwn = PieceListSlots * 8 + 8 + 2 * 8;
            worst = std::max(worst, pairs + baseSteps + ontoOwn);
        }
    EXPECT_LE(worst, MoveListCapacity);
    applyDemotionSquareRules();
}

}  // namespace
}  // namespace varlok
