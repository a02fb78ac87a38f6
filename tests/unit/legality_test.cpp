#include "board/legality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/check.h"
#include "board/fen.h"
#include "board/givescheck.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movewords.h"
#include "board/perft.h"
#include "board/values.h"
#include "rule_settings_guard.h"
#include "slow_movegen.h"

namespace varlok {
namespace {

using namespace testref;

Move normal(const char* from, const char* to) { return moveWord(sq(from), sq(to)); }
Move demotion(const char* from, const char* to) { return moveWord(sq(from), sq(to), 0, DEMOTION); }
Move exchange(const char* from, const char* to) { return moveWord(sq(from), sq(to), 0, EXCHANGE); }

std::vector<Move> sorted(std::vector<Move> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<Move> wordsOfLegal(const Position& pos) {
    ScoredMove list[MoveListCapacity];
    std::vector<Move> moves;
    for (ScoredMove* end = generateLegal(pos, list), *m = list; m != end; ++m)
        moves.push_back(m->move);
    return moves;
}

// The legal move from one square to another (NoMove when there is none).
Move legalMove(const Position& pos, const char* from, const char* to) {
    for (const Move m : wordsOfLegal(pos))
        if (fromSquare(m) == sq(from) && toSquare(m) == sq(to))
            return m;
    return NoMove;
}

class LegalityTest : public ::testing::Test {
protected:
    void SetUp() override { guard = std::make_unique<testing::RuleSettingsGuard>(); }
    void TearDown() override { guard.reset(); }

    void setUp(int type, const std::string& text) { ASSERT_TRUE(setUpGame(pos, type, text)) << text; }
    bool legal(Move m) { return PLLegal(pos, m, pinnedToLeader(pos)); }
    bool gives(Move m) {
        CheckContext ci(pos);
        return moveGivesCheck(pos, m, ci);
    }
    // The perft counts, by plies from 1, of the engine and of the reference.
    void expectLeafCounts(const char* fen, const std::vector<uint64_t>& leaves) {
        for (size_t plies = 1; plies <= leaves.size(); ++plies) {
            EXPECT_EQ(perft(pos, Depth(2 * plies)), leaves[plies - 1]) << fen << " plies " << plies;
            EXPECT_EQ(slowPerft(pos, int(plies)), leaves[plies - 1]) << fen << " plies " << plies;
        }
    }

    std::unique_ptr<testing::RuleSettingsGuard> guard;
    Position pos;
};

// A Zarn_archer in double check by a Warrior and a Sword: taking the
// Warrior leaves the Sword's check.
TEST_F(LegalityTest, DoubleCheckNeedsTheLeaderToMove) {
    setUp(1, "7k/8/8/8/8/8/1sw1A3/J7 w 0 1");
    ASSERT_EQ(pos.st->checkers, bbOf({"b2", "c2"}));
    EXPECT_TRUE(isPL(pos, normal("e2", "d2")) == false);  // no answer to two checks
    const Move takeWarrior = normal("e2", "c2");
    EXPECT_FALSE(isPL(pos, moveWord(sq("e2"), sq("e3"))));
    EXPECT_FALSE(legal(takeWarrior));
}

// The pin test recomputes each line piece's reach under the occupancy
// after the move: leaving one of two filled leg squares of a Warrior or a
// Bondsman opens its path; taking the piece is fine.
TEST_F(LegalityTest, LegSquarePins) {
    for (const char* text : {"7k/8/8/8/8/8/1Aw5/KS6 w 0 1", "7k/8/8/8/8/8/1Af5/KS6 w 0 1"}) {
        setUp(1, text);
        ASSERT_EQ(pos.st->checkers, 0u) << text;
        ASSERT_TRUE(pinnedToLeader(pos) & bbOf({"b2"})) << text;
        EXPECT_FALSE(legal(normal("b2", "b3"))) << text;
        EXPECT_FALSE(legal(normal("b2", "a2"))) << text;
        EXPECT_TRUE(legal(normal("b2", "c2"))) << text;
        EXPECT_FALSE(legal(normal("b1", "c1"))) << text;
    }
}

// Demoting a checking Warrior into an Archer next to our leader keeps the
// check; two squares away the Archer no longer reaches it.
TEST_F(LegalityTest, DemotionsOfCheckers) {
    setUp(1, "7k/8/8/4M3/8/8/4w3/4K3 w 0 1");
    ASSERT_EQ(pos.st->checkers, bbOf({"e2"}));
    EXPECT_TRUE(isPL(pos, demotion("e5", "e2")) == false);  // e2 lies beyond the Magician's reach
    setUp(1, "7k/8/8/8/4M3/8/4w3/4K3 w 0 1");
    EXPECT_TRUE(isPL(pos, demotion("e4", "e2")));
    EXPECT_FALSE(legal(demotion("e4", "e2")));
    setUp(1, "7k/8/8/4M3/8/4w3/8/4K3 w 0 1");
    ASSERT_EQ(pos.st->checkers, bbOf({"e3"}));
    EXPECT_TRUE(isPL(pos, demotion("e5", "e3")));
    EXPECT_TRUE(legal(demotion("e5", "e3")));
}

// "rescuegeneral": breaching the last tower between an enemy Bondsman and
// our leader opens its ride; another blocker keeps it closed.
TEST_F(LegalityTest, BreachOpeningARide) {
    const std::string extras = " - Tower { D4 E4 D5 E5 } Breached { E4 } WinSquaresWhite { A4 } WinSquaresBlack { H5 }";
    setUp(3, "7k/8/8/8/2f2K2/8/3M4/8 w 0 1" + extras);
    EXPECT_TRUE(isPL(pos, demotion("d2", "d4")));
    EXPECT_FALSE(legal(demotion("d2", "d4")));
    setUp(3, "7k/8/8/8/2f1AK2/8/3M4/8 w 0 1" + extras);
    EXPECT_TRUE(legal(demotion("d2", "d4")));
}

// Pieces that do not move keep blocking: a pinned Magician may demote, and
// a leader's exchange is judged on its own square, not on the partner's.
TEST_F(LegalityTest, MoversThatStay) {
    // The Bondsman on a4 rides to d4 over b4 and c4: the Magician on b4 is pinned.
    setUp(1, "7k/8/1a6/8/fM1K4/8/8/8 w 0 1");
    ASSERT_EQ(pinnedToLeader(pos), bbOf({"b4"}));
    EXPECT_TRUE(isPL(pos, demotion("b4", "b6")));
    EXPECT_TRUE(legal(demotion("b4", "b6")));
    EXPECT_FALSE(legal(normal("b4", "b5")));

    // The Warrior on e2 stands attacked by the Archer on e3; the Zarn_archer
    // on e1 does not.
    setUp(1, "7k/8/8/8/8/4a3/4W3/4J3 w 0 1");
    ASSERT_EQ(pos.st->checkers, 0u);
    EXPECT_TRUE(isPL(pos, exchange("e1", "e2")));
    EXPECT_TRUE(legal(exchange("e1", "e2")));
}

// A leader that promotes is judged by its new type: a Zarn fears no Sword.
TEST_F(LegalityTest, PromotedLeaderIsAMount) {
    setUp(1, "7k/8/8/2s5/2J5/8/8/8 w 0 1");
    EXPECT_FALSE(legal(normal("c4", "b4")));  // a Zarn_archer next to a Sword
    EXPECT_TRUE(legal(normal("c4", "b5")));
    setUp(1, "2s4k/8/2J5/8/8/8/8/8 w 0 1");
    EXPECT_TRUE(legal(moveWord(sq("c6"), sq("b7"), 0, PROMOTION)));  // a Zarn on b7
}

// isPL takes only the words the generators would give here.
TEST_F(LegalityTest, IsPLRefusesForeignWords) {
    setUp(1, "7k/8/8/8/3Ma3/8/2AWW3/6K1 w 0 1");
    EXPECT_FALSE(isPL(pos, normal("d4", "e4")));    // a Magician demotes, it does not take
    EXPECT_TRUE(isPL(pos, demotion("d4", "e4")));
    EXPECT_FALSE(isPL(pos, exchange("d4", "e2")));  // partners stand side by side
    EXPECT_FALSE(isPL(pos, exchange("d4", "d2")));
    EXPECT_FALSE(isPL(pos, normal("e4", "e5")));    // not our piece
    EXPECT_FALSE(isPL(pos, normal("c2", "c2")));
    EXPECT_FALSE(isPL(pos, NullMove));
    EXPECT_TRUE(isPL(pos, normal("c2", "c3")));
    EXPECT_FALSE(isPL(pos, moveWord(sq("c2"), sq("c3"), Pickup, NORMAL)));  // no captive here

    // In check a quiet move must block, and nobody exchanges.
    setUp(1, "7k/8/8/8/4M3/8/4w3/3WJ3 w 0 1");
    ASSERT_TRUE(pos.st->checkers);
    EXPECT_FALSE(isPL(pos, normal("e4", "e3")));
    EXPECT_FALSE(isPL(pos, exchange("e1", "d1")));
    EXPECT_TRUE(isPL(pos, demotion("e4", "e2")));
}

// A piece standing on an unbreached tower square is inside the tower: no
// exchange and no hand-over reaches it, in either rescue game type.
TEST_F(LegalityTest, NothingReachesAPieceInsideATower) {
    setUp(3, "k7/8/8/2MW4/8/8/8/7K w 0 1");
    EXPECT_TRUE(isExchange(pos, sq("c5"), sq("d5")));
    EXPECT_FALSE(isPL(pos, exchange("c5", "d5")));
    setUp(4, "k7/8/8/8/8/WM6/8/7K w 0 1");
    EXPECT_FALSE(isPL(pos, exchange("b3", "a3")));
    // The carrier of the "rescuegeneral" captive next to an own piece on d4.
    setUp(3, "k7/8/8/8/2WW4/8/8/7K w 0 1 c4");
    EXPECT_FALSE(isPL(pos, moveWord(sq("c4"), sq("d4"), Transfer, NORMAL)));
    ScoredMove list[MoveListCapacity];
    for (const ScoredMove* m = list, *end = generateNonEvasions(pos, list); m != end; ++m)
        EXPECT_NE(toSquare(m->move), sq("d4")) << squareText(fromSquare(m->move));
}

// No move makes a 17th piece of one colour and type: a demotion, an
// exchange or a promotion onto a full list is refused, the same move with
// room is legal.
TEST_F(LegalityTest, NoSeventeenthPieceOfAType) {
    struct Case {
        int type;
        const char* full;
        const char* room;
        Move move;
    };
    const Case cases[] = {
        // The Archer demoted to a 17th Black Sword.
        {0, "ssssssss/ssssssss/k7/8/8/2a5/2M5/K7 w 0 1", "ssssssss/sssssss1/k7/8/8/2a5/2M5/K7 w 0 1",
         demotion("c2", "c3")},
        // The Warrior exchanged into a 17th Archer.
        {1, "k7/8/8/8/8/AAAAAAAA/AAAAAAAA/MW5K w 0 1", "k7/8/8/8/8/AAAAAAAA/AAAAAAA1/MW5K w 0 1",
         exchange("a1", "b1")},
        // The Archer promoted to a 17th Warrior on its base square.
        {1, "k7/8/1A6/8/8/7W/WWWWWWWW/WWWWWWWK w 0 1", "k7/8/1A6/8/8/8/WWWWWWWW/WWWWWWWK w 0 1",
         moveWord(sq("b6"), sq("b7"), 0, PROMOTION)},
    };
    for (const Case& c : cases) {
        setUp(c.type, c.full);
        ASSERT_TRUE(isPL(pos, c.move)) << c.full;
        EXPECT_FALSE(legal(c.move)) << c.full;
        EXPECT_EQ(slowLegalMoves(pos), sorted(wordsOfLegal(pos))) << c.full;
        setUp(c.type, c.room);
        EXPECT_TRUE(legal(c.move)) << c.room;
    }
}

// A leader that promotes into another form checks with the new form: a
// Zarn_sword taking an Archer becomes a Zarn_archer, which reaches the
// orthogonal neighbours a Zarn_sword leader cannot answer from. The
// checkers after the move are those of the same position read from text,
// and the replies are the reference's.
TEST_F(LegalityTest, APromotedLeaderChecksWithItsNewForm) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
        bool swordsCaptureMounts;
    };
    const Case cases[] = {
        {"8/Ii6/A7/8/8/8/7W/8 b 0 1", "b7", "a6", false},   // Zarn_sword takes an Archer
        {"8/8/8/8/8/a7/iI6/8 w 0 1", "b2", "a3", false},    // the same as an answer to check
        {"8/8/8/8/3i4/1w6/J7/8 w 0 1", "a2", "b3", false},  // Zarn_archer takes a mount
        {"8/8/8/8/8/4i3/2w5/1I6 w 0 1", "b1", "c2", true},  // Zarn_sword takes a mount
    };
    for (const Case& c : cases) {
        rules.capturePromotions = 1;
        rules.swordsCaptureMounts = c.swordsCaptureMounts;
        setUp(0, c.fen);
        const Move m = legalMove(pos, c.from, c.to);
        ASSERT_EQ(moveType(m), PROMOTION) << c.fen;
        EXPECT_TRUE(gives(m)) << c.fen;
        PositionState st;
        do_move(pos, m, st);
        Position fromText;
        ASSERT_TRUE(setUpGame(fromText, 0, toFen(pos))) << toFen(pos);
        ASSERT_NE(fromText.st->checkers, 0u) << toFen(pos);
        EXPECT_EQ(pos.st->checkers, fromText.st->checkers) << c.fen;
        EXPECT_EQ(sorted(wordsOfLegal(pos)), slowLegalMoves(pos)) << c.fen;
        undo_move(pos, m);
    }
}

// A side led by two pieces may walk one of them into a tower only when the
// leader it keeps is safe, or when it is still led by two pieces; the
// answer does not depend on the order in which the pieces were listed.
TEST_F(LegalityTest, AWalkInKeepsTheLastLeaderSafeInAnyListOrder) {
    struct Case {
        const char* fen;
        std::vector<std::pair<const char*, const char*>> before;  // moves that reorder the lists
        const char* from;
        const char* to;
        bool legal;
    };
    const Case cases[] = {
        // Two Bondsmen: the one left on h4 stands in the Archer's reach.
        {"8/8/8/6A1/2f4f/8/8/K7 b 0 1", {}, "c4", "d4", false},
        {"8/8/8/7f/2f3A1/8/8/K7 b 0 1", {{"h5", "h4"}, {"g4", "g5"}}, "c4", "d4", false},
        // The higher-numbered one rides in; the one left on c4 is attacked.
        {"8/8/8/1A6/2f4f/8/8/K7 b 0 1", {}, "h4", "e4", false},
        // The Bondsman walks in, the attacked Zarn_sword is left alone.
        {"8/8/8/6A1/2f4i/8/8/K7 b 0 1", {}, "c4", "d4", false},
        // The Zarn_sword walks in, the attacked Bondsman is left alone.
        {"8/8/8/6A1/7f/2i5/8/K7 b 0 1", {}, "c3", "d4", false},
        // A Bondsman and the Zarn stay: two leaders, neither in check.
        {"7f/8/8/6A1/2f4k/8/8/K7 b 0 1", {}, "c4", "d4", true},
        // The Bondsman left on h8 is safe.
        {"7f/8/8/6A1/2f5/8/8/K7 b 0 1", {}, "c4", "d4", true},
    };
    for (const Case& c : cases) {
        setUp(3, c.fen);
        std::vector<PositionState> states(c.before.size());
        std::vector<Move> played;
        for (const auto& [from, to] : c.before) {
            const Move m = legalMove(pos, from, to);
            ASSERT_NE(m, NoMove) << c.fen << " " << from << to;
            do_move(pos, m, states[played.size()]);
            played.push_back(m);
        }
        const Move walkIn = moveWord(sq(c.from), sq(c.to));
        ASSERT_TRUE(isPL(pos, walkIn)) << c.fen;
        EXPECT_EQ(legal(walkIn), c.legal) << c.fen << " after " << played.size() << " moves";
        EXPECT_EQ(sorted(wordsOfLegal(pos)), slowLegalMoves(pos)) << c.fen << " after " << played.size() << " moves";
        while (!played.empty()) {
            undo_move(pos, played.back());
            played.pop_back();
        }
    }
}

// A side led by two pieces that loses the rank of the piece on its leader
// square by an exchange keeps every other piece free to stand attacked
// while it is still led by two; taking the leader-square Bondsman of a side
// with three Bondsmen checks nobody. Neither is a fault to report.
TEST_F(LegalityTest, SidesStillLedByTwoNeedNoGuard) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        // The Magician trades with the Zarn; two Bondsmen still lead, h1 attacked.
        {"k7/8/8/8/8/2F5/6a1/MK5F w 0 1", "a1", "b1"},
        // Three Bondsmen: the one on the leader square trades its rank.
        {"k7/8/8/8/8/8/8/FMF4F w 0 1", "b1", "a1"},
        // Three Black Bondsmen: the one on the leader square is taken.
        {"f1f4f/A7/8/8/8/8/8/K7 w 0 1", "a7", "a8"},
    };
    for (const Case& c : cases) {
        setUp(1, c.fen);
        ::testing::internal::CaptureStdout();
        const Move m = legalMove(pos, c.from, c.to);
        const bool checks = m != NoMove && gives(m);
        const std::vector<Move> legalMoves = sorted(wordsOfLegal(pos));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.fen;
        EXPECT_NE(m, NoMove) << c.fen;
        EXPECT_FALSE(checks) << c.fen;
        EXPECT_EQ(legalMoves, slowLegalMoves(pos)) << c.fen;
    }
}

// "rescuezarn" dropoffs are judged on the board they leave. Taking the
// enemy's last Zarn form brings its captive back as a Zarn two squares from
// our Zarn: illegal. A carrier that takes a piece stands on the line between
// the Zarn it releases and our leader: legal, also when the piece it takes
// is the checker. Leaf counts are the reference's, by plies.
TEST_F(LegalityTest, DropoffsAreJudgedOnTheBoardTheyLeave) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
        bool legal;
        std::vector<uint64_t> leaves;
    };
    const Case cases[] = {
        {"I7/8/k7/8/8/8/4F3/8 b 0 1 A6 1 - 0 DropoffSquaresWhite { A6 }", "a6", "a8", false, {12, 275, 4118}},
        {"7f/8/8/1A6/2a5/8/4K3/8 w 0 1 - 0 B5 1 DropoffSquaresBlack { B5 }", "b5", "c4", true, {27, 545}},
        {"7f/8/8/1A6/2w5/8/4K3/8 w 0 1 - 0 B5 1 DropoffSquaresBlack { B5 }", "b5", "c4", true, {14, 401}},
    };
    for (const Case& c : cases) {
        setUp(4, c.fen);
        const Move m = makeNormalMove(pos, sq(c.from), sq(c.to));
        ASSERT_EQ(captiveAction(m), Dropoff) << c.fen;
        ASSERT_TRUE(isPL(pos, m)) << c.fen;
        EXPECT_EQ(legal(m), c.legal) << c.fen;
        EXPECT_EQ(legalMove(pos, c.from, c.to) != NoMove, c.legal) << c.fen;
        EXPECT_EQ(sorted(wordsOfLegal(pos)), slowLegalMoves(pos)) << c.fen;
        expectLeafCounts(c.fen, c.leaves);
    }
}

// A Zarn_archer that exchanges with its side's only Bondsman becomes the
// single leader, a Zarn, on its own square: it is judged as that Zarn. A
// Sword beside it cannot take a Zarn (unless Swords take mounts); an Archer
// can. The last case is a "rescuezarn" placement with Black to move. Leaf
// counts are the reference's, by plies.
TEST_F(LegalityTest, AZarnArcherGrowingIntoTheLeaderIsJudgedAsAZarn) {
    struct Case {
        int type;
        bool swordsCaptureMounts;
        const char* fen;
        const char* from;
        const char* to;
        bool legal;
        std::vector<uint64_t> leaves;
    };
    const Case cases[] = {
        {1, false, "7k/8/8/8/8/5s2/4J3/4F3 w 0 1", "e2", "e1", true, {23, 325, 7800}},
        {1, true, "7k/8/8/8/8/5s2/4J3/4F3 w 0 1", "e2", "e1", false, {}},
        {1, false, "7k/8/8/8/8/5a2/4J3/4F3 w 0 1", "e2", "e1", false, {22, 393, 9187}},
        {4, false, "5F2/8/8/8/8/4fj2/6SM/7a b 0 1 - 1 h1 1 DropoffSquaresBlack { h1 b2 }", "f3", "e3", true,
         {36, 632, 20208}},
    };
    for (const Case& c : cases) {
        rules.swordsCaptureMounts = c.swordsCaptureMounts;
        setUp(c.type, c.fen);
        const Move m = exchange(c.from, c.to);
        ASSERT_TRUE(hasTwoLeaders(pos, pos.sideToMove)) << c.fen;
        ASSERT_TRUE(isPL(pos, m)) << c.fen;
        EXPECT_EQ(legal(m), c.legal) << c.fen;
        EXPECT_EQ(legalMove(pos, c.from, c.to), c.legal ? m : NoMove) << c.fen;
        EXPECT_EQ(sorted(wordsOfLegal(pos)), slowLegalMoves(pos)) << c.fen;
        if (c.legal) {
            PositionState st;
            do_move(pos, m, st);
            EXPECT_EQ(leaderSquare(pos, ~pos.sideToMove), sq(c.from)) << c.fen;
            EXPECT_EQ(typeOf(pos.boardPieces[sq(c.from)]), Zarn) << c.fen;
            EXPECT_TRUE(isSingleLeader(pos, ~pos.sideToMove)) << c.fen;
            undo_move(pos, m);
        }
        expectLeafCounts(c.fen, c.leaves);
    }
}

// In check only the leader promotes on a base square (a7, a8, b7, b8 for
// White); another piece that takes the checker there, or blocks there,
// steps as it is unless the capture itself promotes it. Of the plain and
// the promotion word of the squares, isPL (with PLLegal) takes exactly the
// one the legal list gives.
TEST_F(LegalityTest, InCheckIsPLTakesOnlyTheWordTheEvasionsGive) {
    struct Case {
        bool capturePromotions;
        const char* fen;
        const char* from;
        const char* to;
        MoveType type;  // of the legal move
    };
    const Case cases[] = {
        // A Sword takes the checking Archer on b7.
        {false, "7k/1a6/S1K5/8/8/8/8/8 w 0 1", "a6", "b7", NORMAL},
        // The same capture promotes by itself: to a Warrior, as on any base square.
        {true, "7k/1a6/S1K5/8/8/8/8/8 w 0 1", "a6", "b7", PROMOTION},
        // An Assassin on b6 checks the Zarn on b8 over b7; the Archer blocks there.
        {false, "1K5k/8/1nA5/8/8/8/8/8 w 0 1", "c6", "b7", NORMAL},
        // The leader itself, a Zarn_archer in check from a Sword, steps onto b7.
        {false, "7k/8/J7/1s6/8/8/8/8 w 0 1", "a6", "b7", PROMOTION},
    };
    for (const Case& c : cases) {
        rules.capturePromotions = c.capturePromotions;
        setUp(1, c.fen);
        ASSERT_NE(pos.st->checkers, 0u) << c.fen;
        const Move given = legalMove(pos, c.from, c.to);
        ASSERT_NE(given, NoMove) << c.fen;
        EXPECT_EQ(moveType(given), c.type) << c.fen;
        for (const MoveType type : {NORMAL, PROMOTION}) {
            const Move word = moveWord(sq(c.from), sq(c.to), 0, type);
            EXPECT_EQ(isPL(pos, word) && legal(word), word == given) << c.fen << " type " << type;
        }
        EXPECT_EQ(sorted(wordsOfLegal(pos)), slowLegalMoves(pos)) << c.fen;
    }
}

TEST_F(LegalityTest, BondsmanSquares) {
    setUp(1, "k7/8/8/8/8/8/8/F1F4F w 0 1");
    EXPECT_EQ(bondsmanSquare(pos, WHITE, sq("a1")), NoSquare);
    setUp(1, "k7/8/8/8/8/8/8/F6F w 0 1");
    EXPECT_EQ(bondsmanSquare(pos, WHITE, sq("a1")), sq("h1"));
    EXPECT_EQ(bondsmanSquare(pos, WHITE, sq("c3")), sq("a1"));
    Square leader = sq("a1");
    EXPECT_TRUE(capturesLeadingBondsman(pos, normal("h1", "a1"), WHITE, leader));
    EXPECT_EQ(leader, sq("h1"));
}

// --- Gives-check test -------------------------------------------------------------

// A Bondsman riding to a square three files from the enemy Zarn checks; the
// context keeps the ride for the next Bondsman move to that square.
TEST_F(LegalityTest, RideChecksWidenTheContext) {
    setUp(1, "3k4/F7/F7/8/8/8/8/7K w 0 1");
    CheckContext ci(pos);
    ASSERT_FALSE(ci.checkSquares[Bondsman] & bbOf({"a8"}));
    EXPECT_TRUE(moveGivesCheck(pos, normal("a6", "a8"), ci));
    EXPECT_TRUE(ci.checkSquares[Bondsman] & bbOf({"a8"}));
    EXPECT_TRUE(moveGivesCheck(pos, normal("a7", "a8"), ci));
}

TEST_F(LegalityTest, ChecksByStepsTowersAndDemotions) {
    // A Warrior walking into the tower next to the enemy Zarn leaves the board.
    setUp(3, "8/8/8/2k5/8/4W3/8/7K w 0 1");
    EXPECT_FALSE(gives(normal("e3", "d4")));
    EXPECT_TRUE(gives(normal("e3", "d3")));

    // The demoted Zarn is no mount: the Sword next to it reaches it.
    setUp(1, "4M3/8/4k3/3S4/8/8/8/7K w 0 1");
    EXPECT_TRUE(gives(demotion("e8", "e6")));
    setUp(1, "4M3/8/4k3/8/8/8/8/7K w 0 1");
    EXPECT_FALSE(gives(demotion("e8", "e6")));
}

// An opponent led by two Bondsmen is checked only when it loses one of them
// and the other is then attacked.
TEST_F(LegalityTest, ChecksAgainstTwoLeaders) {
    setUp(1, "f6f/8/1A6/8/8/8/8/K7 w 0 1");
    EXPECT_FALSE(gives(normal("b6", "b7")));
    EXPECT_FALSE(gives(normal("b6", "a7")));
    setUp(1, "f1A4f/8/8/8/8/8/8/K7 w 0 1");
    EXPECT_FALSE(gives(normal("c8", "b8")));
    setUp(1, "fA5f/1W6/8/8/8/8/8/K7 w 0 1");
    EXPECT_FALSE(gives(normal("b8", "c8")));
    setUp(1, "f5Af/8/8/8/8/8/8/K7 w 0 1");
    EXPECT_FALSE(gives(normal("g8", "f8")));
}

}  // namespace
}  // namespace varlok
