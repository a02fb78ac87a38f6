/*
 * Checks the attack-set routines against the square-by-square reference rules of the test helpers,
 * first on random boards and then on hand-built positions. Each test works on the fixture's
 * position, cleared in SetUp, and switches the global game type with setGameType; SetUp saves the
 * type and TearDown restores it, so later tests see the old setting. Towers come from siege1Towers
 * in game type 3 and from both colours' siege2Towers in game type 4. The reference rules get the
 * towers folded into the occupancy, while a trailing true asks the routines to ignore them.
 */
#include "board/attacks.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "slow_moves.h"

namespace varlok {
namespace {

using namespace testref;

class AttacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedGameType = gameType;
        clear(pos);
    }
    void TearDown() override { setGameType(savedGameType); }

    // Fills the given squares with pieces of varied codes (piece lists hold
    // at most 16 per colour and type, so the codes cycle).
    void fill(Bitboard squares) {
        int i = 0;
        while (squares) {
            const Square s = popLsb(squares);
            // Types run 1 to 11 and the colour flips every eleven squares: the twelfth square (i =
            // 11) gets type 1 of colour 1, and i = 22 returns to colour 0.
            const int type = 1 + (i % 11);
            putPiece(pos, makePiece(Color((i / 11) & 1), type), s);
            ++i;
        }
    }

    void put(Piece pc, const char* square) { putPiece(pos, pc, sq(square)); }

    Position pos;
    int32_t savedGameType = 1;
};

// Bits 27, 28, 35 and 36, with a1 as bit 0: d4, e4, d5 and e5.
constexpr Bitboard CentralTowers = (Bitboard(1) << 27) | (Bitboard(1) << 28) | (Bitboard(1) << 35) | (Bitboard(1) << 36);

// Every routine against the square-by-square rules on random boards, in all
// three tower settings: no towers, "rescuegeneral" towers and "rescuezarn"
// towers, and towers present in a game type that has none.
TEST_F(AttacksTest, SetsMatchSlowRulesOnRandomBoards) {
    TestRng rng;
    for (int i = 0; i < 2000; ++i) {
        clear(pos);
        // Modes cycle 0 to 3: mode 1 is game type 3 with a random subset of the central towers,
        // mode 2 is game type 4 with random towers per colour, and modes 0 and 3 fill the tower
        // fields in game types 1 and 0, where they must count for nothing.
        const int mode = i % 4;
        Bitboard towers = 0;
        if (mode == 1) {
            setGameType(3);
            pos.siege1Towers = CentralTowers & rng.next();
            towers = pos.siege1Towers;
        } else if (mode == 2) {
            setGameType(4);
            pos.siege2Towers[WHITE] = rng.next() & rng.next() & rng.next();
            pos.siege2Towers[BLACK] = rng.next() & rng.next() & rng.next();
            towers = pos.siege2Towers[WHITE] | pos.siege2Towers[BLACK];
        } else {
            setGameType(mode == 0 ? 1 : 0);
            pos.siege1Towers = CentralTowers;  // ignored outside the rescue types
            pos.siege2Towers[WHITE] = rng.next();
        }
        // towers holds what the mode should expose, so modes 0 and 3 expect an empty set despite
        // the filled fields.
        ASSERT_EQ(towerSquares(pos), towers);

        fill(rng.occupancy());
        const Bitboard occ = occupied(pos);
        // Board blockers, pieces plus towers, used by the routines that take no occupancy.
        const Bitboard blocked = occ | towers;
        const Bitboard other = rng.occupancy();  // an arbitrary query occupancy
        // The mask only matters to the skipping variants, which may leave out squares outside it.
        const Bitboard mask = rng.next() & rng.next();

        for (int k = 0; k < 8; ++k) {
            const Square s = Square(rng.next() % 64);
            // Without the last flag the routine adds the towers to the given occupancy; the next
            // line passes true and expects the occupancy alone.
            ASSERT_EQ(warriorAttacks(pos, s, other), slowWarrior(s, other | towers)) << s;
            ASSERT_EQ(warriorAttacks(pos, s, other, true), slowWarrior(s, other)) << s;
            ASSERT_EQ(assassinAttacks(pos, s, other), slowAssassin(s, other | towers)) << s;
            ASSERT_EQ(assassinAttacks(pos, s, other, true), slowAssassin(s, other)) << s;
            ASSERT_EQ(assassinAttacksOnBoard(pos, s), slowAssassin(s, blocked)) << s;
            ASSERT_EQ(bondsmanAttackSet(pos, s), slowBondsman(s, blocked)) << s;
            ASSERT_EQ(zarnAttackSet(pos, s), slowZarn(s, blocked)) << s;
            // With skipping off the mask has no effect and the full set comes back.
            ASSERT_EQ(bondsmanAttacks(pos, s, mask, false), slowBondsman(s, blocked)) << s;
            ASSERT_EQ(zarnAttacks(pos, s, mask, false), slowZarn(s, blocked)) << s;
            // The skipping variants agree on the squares their caller looks at.
            ASSERT_EQ(bondsmanAttacks(pos, s, mask, true) & mask, slowBondsman(s, blocked) & mask) << s;
            ASSERT_EQ(zarnAttacks(pos, s, mask, true) & mask, slowZarn(s, blocked) & mask) << s;
            // The occupancy variants are compared only on the squares of the query occupancy, with
            // the towers added to it.
            ASSERT_EQ(bondsmanAttacksOnOccupancy(pos, s, other) & other, slowBondsman(s, other | towers) & other);
            ASSERT_EQ(zarnAttacksOnOccupancy(pos, s, other) & other, slowZarn(s, other | towers) & other);
            // ...and never report a square the full set lacks.
            ASSERT_EQ(zarnAttacks(pos, s, mask, true) & ~slowZarn(s, blocked), 0u) << s;
        }
    }
}

TEST_F(AttacksTest, EdgeCases) {
    // The eight neighbours of e4.
    const Bitboard e4Ring = bbOf({"d3", "e3", "f3", "d4", "f4", "d5", "e5", "f5"});
    const struct {
        const char* what;
        int game;
        Bitboard towers;  // siege1Towers in game 3
        Bitboard occ;
        int kind;  // 0 Warrior, 1 Assassin, 2 Bondsman, 3 Zarn (sets on occ with towers)
        const char* from;
        Bitboard in;
        // in must all be attacked and out must not be; squares in neither are not checked.
        Bitboard out;
    } cases[] = {
        {"warrior boxed in", 1, 0, e4Ring, 0, "e4", e4Ring, ~e4Ring},
        {"warrior through d5", 1, 0, e4Ring & ~bbOf({"d5"}), 0, "e4", e4Ring | bbOf({"c6", "d6", "e6", "c5", "c4"}),
         bbOf({"c3", "c2", "d2", "e2", "f2", "g2", "g3", "g4", "g5", "g6", "f6"})},
        {"assassin a1", 1, 0, bbOf({"a2"}), 1, "a1", bbOf({"a2", "b1", "c1"}), bbOf({"a3"})},
        {"bondsman blocked at d6", 1, 0, bbOf({"d6"}), 2, "d4", bbOf({"d6"}), bbOf({"d7"})},
        {"bondsman rides to empty d7", 1, 0, 0, 2, "d4", bbOf({"d7", "a4", "g4", "d1"}), 0},
        {"bondsman rides onto occupied d7", 1, 0, bbOf({"d7"}), 2, "d4", bbOf({"d7"}), 0},
        {"bondsman no diagonal ride", 1, 0, 0, 2, "d4", 0, bbOf({"a1", "g7", "a7", "g1"})},
        {"zarn diagonal ride", 1, 0, 0, 3, "d4", bbOf({"a1", "g7", "a7", "g1", "d7"}), 0},
        {"zarn through tower d4", 3, CentralTowers, 0, 3, "d2", bbOf({"d3"}), bbOf({"d5"})},
        {"zarn after breach of d4", 3, CentralTowers & ~bbOf({"d4"}), 0, 3, "d2", bbOf({"d5"}), 0},
        {"warrior leg c4 taken, d4 tower", 3, CentralTowers, bbOf({"c4"}), 0, "c3", 0, bbOf({"d5"})},
        {"warrior same outside rescue", 1, 0, bbOf({"c4"}), 0, "c3", bbOf({"d5"}), 0},
        {"rescuezarn tower h5 blocks", 4, 0, bbOf({"g5"}), 0, "h4", 0, bbOf({"h6"})},
        {"same leg open outside rescue", 1, 0, bbOf({"g5"}), 0, "h4", bbOf({"h6"}), 0},
    };
    for (const auto& c : cases) {
        clear(pos);
        setGameType(c.game);
        pos.siege1Towers = c.towers;
        // The game-4 cases share these fixed per-colour towers, since a case's towers field only
        // sets siege1Towers.
        if (c.game == 4) {
            pos.siege2Towers[WHITE] = bbOf({"h5", "h6"});
            pos.siege2Towers[BLACK] = bbOf({"a3", "a4"});
        }
        const Square s = sq(c.from);
        const Piece mover = makePiece(WHITE, c.kind == 0 ? Warrior : c.kind == 1 ? Assassin
                                                           : c.kind == 2 ? Bondsman : Zarn);
        put(mover, c.from);
        Bitboard rest = c.occ;
        while (rest)
            putPiece(pos, makePiece(BLACK, Sword), popLsb(rest));
        Bitboard set = 0;
        switch (c.kind) {
        case 0: set = warriorAttacks(pos, s, occupied(pos)); break;
        case 1: set = assassinAttacksOnBoard(pos, s); break;
        case 2: set = bondsmanAttackSet(pos, s); break;
        default: set = zarnAttackSet(pos, s); break;
        }
        EXPECT_EQ(set & c.in, c.in) << c.what;
        EXPECT_EQ(set & c.out, 0u) << c.what;
    }
}

TEST_F(AttacksTest, RawFlagIgnoresTowers) {
    setGameType(3);
    pos.siege1Towers = CentralTowers;
    const Square c3 = sq("c3");
    const Bitboard occ = bbOf({"c4"});
    // The route from c3 to d5 runs through the taken c4 or the tower on d4, so d5 is reached only
    // when the raw flag ignores the tower.
    EXPECT_FALSE(warriorAttacks(pos, c3, occ) & bbOf({"d5"}));
    EXPECT_TRUE(warriorAttacks(pos, c3, occ, true) & bbOf({"d5"}));
    // The Assassin's route from d3 to d5 passes d4, a tower here.
    EXPECT_FALSE(assassinAttacks(pos, sq("d3"), 0) & bbOf({"d5"}));
    EXPECT_TRUE(assassinAttacks(pos, sq("d3"), 0, true) & bbOf({"d5"}));
}

TEST_F(AttacksTest, ZarnMaskSkipsOrthogonalRide) {
    put(makePiece(WHITE, Zarn), "f4");
    const Bitboard set = zarnAttacks(pos, sq("f4"), bbOf({"c1"}), true);
    // The diagonal ride is looked up, so all of it is there (c1 and c7).
    EXPECT_EQ(set & StepTargets[RowDiagonal3][sq("f4")], bbOf({"c1", "c7"}));
    // No square three steps straight from f4 is reported, since the mask holds none of them.
    EXPECT_EQ(set & StepTargets[RowOrthogonal3][sq("f4")], 0u);
    // With c4 in the mask the straight ride is looked up: c4, f1 and f7 are all the board squares
    // three steps straight from f4.
    EXPECT_EQ(zarnAttacks(pos, sq("f4"), bbOf({"c4"}), true) & StepTargets[RowLine3][sq("f4")],
              bbOf({"c4", "f1", "f7"}));

    // A blocker on e3 closes the ride to c1.
    put(makePiece(BLACK, Sword), "e3");
    EXPECT_FALSE(zarnAttacks(pos, sq("f4"), bbOf({"c1"}), true) & bbOf({"c1"}));
}

}  // namespace
}  // namespace varlok
