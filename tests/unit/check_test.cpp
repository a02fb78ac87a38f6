#include "board/check.h"

#include <gtest/gtest.h>

#include <memory>

#include "rule_settings_guard.h"
#include "slow_moves.h"

namespace varlok {
namespace {

using namespace testref;

class CheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        guard = std::make_unique<testing::RuleSettingsGuard>();
        setGameType(1);
        clear(pos);
        pos.sideToMove = WHITE;
    }
    void TearDown() override { guard.reset(); }

    void put(Color c, PieceType t, const char* square) { putPiece(pos, makePiece(c, t), sq(square)); }

    std::unique_ptr<testing::RuleSettingsGuard> guard;
    Position pos;
};

constexpr Bitboard CentralTowers = (Bitboard(1) << 27) | (Bitboard(1) << 28) | (Bitboard(1) << 35) | (Bitboard(1) << 36);

// Magician demotion reach with the default rules: orthogonal squares at
// distance 1 and 2 and diagonal squares at distance 2.
Bitboard slowMagicianReach(Square s) {
    Bitboard b = 0;
    for (Square t = 0; t < 64; ++t) {
        const int df = absDiff(s % 8, t % 8), dr = absDiff(s / 8, t / 8);
        if (((df == 0 || dr == 0) && dist(s, t) >= 1 && dist(s, t) <= 2) || (df == 2 && dr == 2))
            b |= Bitboard(1) << t;
    }
    return b;
}

// Everything a piece of the type on s attacks, square by square.
Bitboard slowAttackSet(PieceType t, Square s, Bitboard blocked) {
    const int f = s % 8, r = s / 8;
    const Bitboard diagonal = bit(f + 1, r + 1) | bit(f - 1, r + 1) | bit(f + 1, r - 1) | bit(f - 1, r - 1);
    const Bitboard orthogonal = bit(f + 1, r) | bit(f - 1, r) | bit(f, r + 1) | bit(f, r - 1);
    switch (t) {
    case Sword:
    case Zarn_sword: return diagonal;
    case Magician1: return orthogonal;
    case Magician:
    case Magician2: return slowMagicianReach(s);
    case Archer:
    case Zarn_archer: return diagonal | orthogonal;
    case Assassin: return slowAssassin(s, blocked);
    case Warrior: return slowWarrior(s, blocked);
    case Bondsman: return slowBondsman(s, blocked);
    case Zarn: return slowZarn(s, blocked);
    default: return 0;
    }
}

// The attackers of q found the other way round: every piece whose own move
// set, built from its own square, holds q.
Bitboard slowAttackers(const Position& pos, Square q, Bitboard blocked) {
    Bitboard result = 0;
    for (Square s = 0; s < 64; ++s) {
        const Piece pc = pos.boardPieces[s];
        if (pc != NoPiece && (slowAttackSet(typeOf(pc), s, blocked) & (Bitboard(1) << q)))
            result |= Bitboard(1) << s;
    }
    return result;
}

// Random boards: attackers of every square, for every tower setting, and
// the soundness of pins and discovery candidates: a piece outside the set
// never uncovers a line piece's attack on the leader when it leaves.
TEST_F(CheckTest, AttackersPinsAndCandidatesOnRandomBoards) {
    rules.bondsmenLeaders = 0;  // every colour royal with its one Zarn
    TestRng rng;
    for (int i = 0; i < 300; ++i) {
        clear(pos);
        pos.sideToMove = Color(i & 1);
        Bitboard towers = 0;
        if (i % 3 == 1) {
            setGameType(3);
            towers = pos.siege1Towers = CentralTowers & rng.next();
        } else {
            setGameType(1);
        }
        Bitboard free = ~towers;
        auto place = [&](Color c, PieceType t) {
            for (;;) {
                const Square s = Square(rng.next() % 64);
                if (free & (Bitboard(1) << s)) {
                    free &= ~(Bitboard(1) << s);
                    putPiece(pos, makePiece(c, t), s);
                    return;
                }
            }
        };
        place(WHITE, Zarn);
        place(BLACK, Zarn);
        const int extra = 4 + int(rng.next() % 24);
        for (int n = 0; n < extra; ++n)
            place(Color(rng.next() & 1), PieceType(1 + rng.next() % 8));  // Sword..Bondsman

        const Bitboard occ = occupied(pos);
        for (Square q = 0; q < 64; ++q) {
            const Bitboard want = slowAttackers(pos, q, occ | towers);
            ASSERT_EQ(squareAttackersBoth(pos, q, occ, ~Bitboard(0)), want) << q;
            ASSERT_EQ(squareAttackersOnOccupancy(pos, q, occ), want) << q;
            ASSERT_EQ(squareAttackers(pos, q, occ, ~Bitboard(0), BLACK), want & pos.byColor[BLACK]) << q;
        }

        const Color us = pos.sideToMove;
        const Bitboard lineTypes[2] = {
            pos.byColor[WHITE] & (pos.byType[Warrior] | pos.byType[Bondsman] | pos.byType[Zarn] | pos.byType[Assassin]),
            pos.byColor[BLACK] & (pos.byType[Warrior] | pos.byType[Bondsman] | pos.byType[Zarn] | pos.byType[Assassin])};
        auto lineAttacks = [&](Square k, Bitboard occupancy, Color by) {
            Bitboard found = 0;
            for (Bitboard b = lineTypes[by] & occupancy; b;) {
                const Square s = popLsb(b);
                if (slowAttackSet(typeOf(pos.boardPieces[s]), s, occupancy | towers) & (Bitboard(1) << k))
                    found |= Bitboard(1) << s;
            }
            return found;
        };
        const Bitboard pinned = pinnedToLeader(pos);
        const Bitboard candidates = discoveryCandidates(pos);
        const Square ownLeader = leaderSquare(pos, us), enemyLeader = leaderSquare(pos, ~us);
        ASSERT_EQ(pinned & ~pos.byColor[us], 0u);
        ASSERT_EQ(candidates & ~pos.byColor[us], 0u);
        for (Bitboard own = pos.byColor[us]; own;) {
            const Bitboard x = Bitboard(1) << popLsb(own);
            const Bitboard before = lineAttacks(ownLeader, occ, ~us);
            const Bitboard after = lineAttacks(ownLeader, occ & ~x, ~us);
            if (!(pinned & x)) {
                ASSERT_EQ(after & ~before, 0u) << "unreported pin " << lsb(x);
            }
            const Bitboard beforeOwn = lineAttacks(enemyLeader, occ, us) & ~x;
            const Bitboard afterOwn = lineAttacks(enemyLeader, occ & ~x, us) & ~x;
            if (!(candidates & x)) {
                ASSERT_EQ(afterOwn & ~beforeOwn, 0u) << "unreported candidate " << lsb(x);
            }
        }

        // Check squares of the step and walk types: exactly the squares
        // from which such a piece attacks the enemy leader.
        const CheckContext ctx(pos);
        for (PieceType t : {Assassin, Archer, Warrior}) {
            Bitboard want = 0;
            for (Square s = 0; s < 64; ++s)
                if (slowAttackSet(t, s, occ | towers) & (Bitboard(1) << enemyLeader))
                    want |= Bitboard(1) << s;
            ASSERT_EQ(ctx.checkSquares[t], want) << t;
        }
        ASSERT_EQ(ctx.checkSquares[Magician], 0u);
        ASSERT_EQ(ctx.pinned, pinned);
        ASSERT_EQ(ctx.discoveryCandidates, candidates);
    }
}

TEST_F(CheckTest, NonRoyalOpponentGetsNoCheckSquares) {
    rules.bondsmenLeaders = 1;
    put(WHITE, Zarn, "e1");
    put(BLACK, Bondsman, "e8");
    put(BLACK, Bondsman, "a8");
    put(BLACK, Warrior, "e3");  // a Warrior next to a White piece next to the Zarn
    put(WHITE, Sword, "e2");
    const CheckContext ctx(pos);
    EXPECT_EQ(ctx.discoveryCandidates, 0u);
    for (Bitboard b : ctx.checkSquares)
        EXPECT_EQ(b, 0u);
    // White's own leader is still guarded: e2 alone shields the Zarn from the Warrior on e3.
    EXPECT_EQ(ctx.pinned, bbOf({"e2"}));
}

TEST_F(CheckTest, SwordAgainstMountLeader) {
    put(WHITE, Zarn, "a1");
    put(BLACK, Zarn, "e5");
    put(WHITE, Sword, "d4");
    pos.sideToMove = BLACK;
    rules.swordsCaptureMounts = 0;
    EXPECT_FALSE(leaderCheckers(pos, BLACK) & bbOf({"d4"}));
    pos.sideToMove = WHITE;
    EXPECT_EQ(CheckContext(pos).checkSquares[Sword], 0u);

    rules.swordsCaptureMounts = 1;
    pos.sideToMove = BLACK;
    EXPECT_TRUE(leaderCheckers(pos, BLACK) & bbOf({"d4"}));
    pos.sideToMove = WHITE;
    EXPECT_EQ(CheckContext(pos).checkSquares[Sword], bbOf({"d4", "f4", "d6", "f6"}));
}

TEST_F(CheckTest, LeaderRowsOnlyAgainstWeakerLeader) {
    put(WHITE, Zarn, "a1");
    put(BLACK, Zarn_archer, "e5");
    put(WHITE, Sword, "e2");  // own piece three ranks away: the orthogonal ride is filled in
    const CheckContext strong(pos);
    EXPECT_TRUE(strong.checkSquares[Zarn] & bbOf({"e2"}));
    EXPECT_TRUE(strong.checkSquares[Zarn] & StepTargets[RowNeighbours][sq("e5")]);

    clear(pos);
    pos.sideToMove = WHITE;
    put(WHITE, Zarn_archer, "a1");
    put(BLACK, Zarn, "e5");
    const CheckContext weak(pos);
    EXPECT_EQ(weak.checkSquares[Zarn], 0u);
    EXPECT_EQ(weak.checkSquares[Zarn_archer], 0u);
    EXPECT_EQ(weak.checkSquares[Zarn_sword], 0u);
}

TEST_F(CheckTest, TowersBlockRidesUntilBreached) {
    setGameType(3);
    pos.siege1Towers = CentralTowers;
    put(WHITE, Bondsman, "c4");
    const Bitboard occ = occupied(pos);
    // c4 -> f4 crosses d4 and e4.
    EXPECT_FALSE(squareAttackersBoth(pos, sq("f4"), occ, ~Bitboard(0)) & bbOf({"c4"}));
    pos.siege1Towers = CentralTowers & ~bbOf({"d4", "e4"});
    EXPECT_TRUE(squareAttackersBoth(pos, sq("f4"), occ, ~Bitboard(0)) & bbOf({"c4"}));
    // With a ride mask that misses the distance-3 squares the ride is not looked up.
    EXPECT_FALSE(squareAttackersBoth(pos, sq("f4"), occ, 0) & bbOf({"c4"}));
}

TEST_F(CheckTest, LegPieceIsCandidateEvenWithTheOtherLegOpen) {
    put(WHITE, Zarn, "a1");
    put(BLACK, Zarn, "f4");
    put(WHITE, Warrior, "d4");
    put(WHITE, Sword, "e4");  // e3 and e5 stay empty
    EXPECT_EQ(discoveryCandidates(pos), bbOf({"e4"}));
}

TEST_F(CheckTest, LeaderCheckersWithAndWithoutMove) {
    put(WHITE, Zarn, "e1");
    put(BLACK, Zarn, "h8");
    put(BLACK, Warrior, "e4");
    put(BLACK, Magician, "e3");
    put(WHITE, Sword, "e2");
    put(WHITE, Archer, "a5");
    // Without a move: every enemy piece that could ever capture the leader.
    EXPECT_EQ(leaderCheckers(pos, WHITE), bbOf({"e4", "h8"}));
    // Moving e2 away uncovers... nothing: e4 is three ranks off and a Warrior walks two.
    EXPECT_EQ(leaderCheckers(pos, WHITE, moveWord(sq("e2"), sq("d3"))), 0u);
    clear(pos);
    put(WHITE, Zarn, "e1");
    put(BLACK, Zarn, "h8");
    put(BLACK, Bondsman, "e4");
    put(WHITE, Sword, "e2");
    EXPECT_EQ(leaderCheckers(pos, WHITE, moveWord(sq("e2"), sq("d3"))), bbOf({"e4"}));
    // A demotion leaves the magician where it is: nothing is uncovered.
    EXPECT_EQ(leaderCheckers(pos, WHITE, moveWord(sq("e2"), sq("e3"), 0, DEMOTION)), 0u);
}

TEST_F(CheckTest, TwoStepSquaresAndLineBetween) {
    put(WHITE, Sword, "d5");
    EXPECT_EQ(twoStepSquares(pos, sq("d4")), bbOf({"b4", "f4", "d2"}));
    EXPECT_EQ(twoStepSquares(pos, sq("d4"), bbOf({"c4"})), bbOf({"f4", "d6", "d2"}));
    EXPECT_EQ(twoStepSquares(pos, sq("a1")), bbOf({"c1", "a3"}));

    int code = 0;
    EXPECT_EQ(lineBetween(sq("f4"), sq("d4"), code), bbOf({"e3", "e4", "e5"}));
    EXPECT_EQ(code, 3);
    EXPECT_EQ(lineBetween(sq("a1"), sq("d4"), code), bbOf({"b2", "c3"}));
    EXPECT_EQ(code, -2);
}

TEST_F(CheckTest, ThreatsText) {
    put(WHITE, Zarn, "e4");
    put(BLACK, Zarn, "h8");
    EXPECT_EQ(threatsText(pos, 0), "");
    EXPECT_EQ(threatsText(pos, bbOf({"f5", "d5"})), "[ d5 f5 ] threatens [ e4 ]");
}

TEST_F(CheckTest, MagicianSetsAndTowers) {
    setGameType(3);
    pos.siege1Towers = CentralTowers;
    put(WHITE, Magician, "d2");
    put(BLACK, Sword, "d3");
    put(BLACK, Warrior, "b2");
    put(WHITE, Archer, "e2");
    const Bitboard set = pieceAttacks(pos, makePiece(WHITE, Magician), sq("d2"), occupied(pos), false);
    // Demotes the Warrior and breaches d4; the Sword is no target; steps to c2 and d1.
    EXPECT_EQ(set, bbOf({"b2", "d4", "c2", "d1"}));
    EXPECT_EQ(magicianReach(pos, makePiece(WHITE, Magician), sq("d2")), bbOf({"c2", "e2", "d1"}));
    EXPECT_TRUE(isTowerSquare(pos, sq("e5")));
    EXPECT_FALSE(isTowerSquare(pos, sq("e2")));
}

}  // namespace
}  // namespace varlok
