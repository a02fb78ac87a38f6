#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/piece.h"
#include "board/see.h"
#include "board/values.h"
#include "game_setup.h"
#include "rule_settings_guard.h"
#include "search/random_opening.h"
#include "squares.h"

namespace varlok {
namespace {

using testing::sq;

class RandomOpening : public ::testing::Test {
protected:
    void TearDown() override { guard.reset(); }

    void setUp(Position& pos, int type, const std::string& fen) {
        ASSERT_TRUE(testing::setUpGame(pos, type, fen)) << fen;
    }

    static std::vector<Move> candidates(Position& pos, int type, const StartSetup& setup) {
        Move out[MoveListCapacity];
        const int n =
            collectOpeningMoves(pos, out, GameTypeTable[type].openingExcludedType, GameTypeTable[type].id, setup.fen);
        return std::vector<Move>(out, out + n);
    }

    // Draws with many seeds; checks that the position is left alone and
    // returns the moves and ponder moves seen.
    static void draw(const Position& pos, int type, const StartSetup& setup, bool verify, std::set<Move>& moves,
                     std::set<Move>& ponders) {
        const std::string fenBefore = toFen(pos);
        const Key keyBefore = pos.st->key;
        for (unsigned seed = 1; seed <= 64; ++seed) {
            std::srand(seed);
            Move ponder = 12345;
            const Move m = randomOpeningMove(pos, ponder, GameTypeTable[type], setup, verify);
            moves.insert(m);
            if (m != NoMove)
                ponders.insert(ponder);
            else
                EXPECT_EQ(ponder, NoMove);
        }
        EXPECT_EQ(toFen(pos), fenBefore);
        EXPECT_EQ(pos.st->key, keyBefore);
    }

    std::optional<testing::RuleSettingsGuard> guard{std::in_place};
};

// The start positions of every game type: each drawn move is a legal, safe
// candidate of the type's rule, different seeds give different moves, and
// the ponder move is a candidate of the reply.
TEST_F(RandomOpening, StartPositionsOfEveryGameType) {
    for (int type = 0; type < GameTypeCount; ++type) {
        for (const StartSetup& setup : GameTypeTable[type].setups) {
            if (setup.squares == 0)
                break;
            SCOPED_TRACE(setup.fen);
            Position pos;
            setUp(pos, type, setup.fen);
            const std::vector<Move> cands = candidates(pos, type, setup);
            ASSERT_FALSE(cands.empty());

            const LegalMoveList legal(pos);
            std::set<Square> fromSquares;
            for (const Move m : cands) {
                EXPECT_TRUE(legal.contains(m)) << moveText(m);
                EXPECT_TRUE(isSafeOpeningMove(pos, m)) << moveText(m);
                EXPECT_NE(fromSquare(m), leaderSquare(pos, WHITE)) << moveText(m);
                EXPECT_GE(see(pos, m), 0) << moveText(m);
                const PieceType pt = typeOf(pos.boardPieces[fromSquare(m)]);
                if (type == 0) {
                    EXPECT_NE(pt, Bondsman) << moveText(m);
                }
                if (type == 4) {
                    EXPECT_TRUE(isPreferredFirstMove(m)) << moveText(m);
                }
                fromSquares.insert(fromSquare(m));
            }
            if (type == 3) {
                // With the "h" set-up the pieces on d2 and e2 may go, else only e2.
                const bool withH = std::string(setup.fen).find('h') != std::string::npos;
                const std::set<Square> allowed =
                    withH ? std::set<Square>{sq("d2"), sq("e2")} : std::set<Square>{sq("e2")};
                EXPECT_EQ(fromSquares, allowed);
            }
            if (type == 4) {
                // All five preferred moves are safe at the start.
                EXPECT_EQ(cands.size(), 5u);
            }

            std::set<Move> moves, ponders;
            draw(pos, type, setup, true, moves, ponders);
            EXPECT_EQ(moves.count(NoMove), 0u);
            for (const Move m : moves)
                EXPECT_NE(std::find(cands.begin(), cands.end(), m), cands.end()) << moveText(m);
            EXPECT_GE(moves.size(), std::min<size_t>(cands.size(), 3));

            // Ponder moves: Black candidates of some reply position.
            for (const Move p : ponders) {
                if (p == NoMove)
                    continue;
                EXPECT_EQ(colorOf(pos.boardPieces[fromSquare(p)]), BLACK) << moveText(p);
            }
            if (type == 4) {
                EXPECT_EQ(ponders, std::set<Move>{NoMove});  // Black gets no random move there
            }
        }
    }
}

// "basic" excludes its Bondsman; "magician", whose e2 holds a Magician,
// does not exclude the e2 piece.
TEST_F(RandomOpening, ExcludedTypeIsNeverMoved) {
    Position pos;
    for (const int type : {0, 1}) {
        setUp(pos, type, GameTypeTable[type].setups[0].fen);
        bool e2Moves = false;
        for (const Move m : candidates(pos, type, GameTypeTable[type].setups[0]))
            e2Moves |= fromSquare(m) == sq("e2");
        EXPECT_EQ(e2Moves, type == 1);
        EXPECT_EQ(typeOf(pos.boardPieces[sq("e2")]), type == 0 ? Bondsman : Magician);
    }
}

// One White move after the start: a random Black reply, except in
// "rescuezarn", where Black searches.
TEST_F(RandomOpening, RepliesToOneWhiteMove) {
    for (int type = 0; type < GameTypeCount; ++type) {
        const StartSetup& setup = GameTypeTable[type].setups[0];
        SCOPED_TRACE(setup.fen);
        Position pos;
        setUp(pos, type, setup.fen);
        for (const Move first : candidates(pos, type, setup)) {
            PositionState st;
            do_move(pos, first, st);
            std::set<Move> moves, ponders;
            draw(pos, type, setup, true, moves, ponders);
            if (type == 4) {
                EXPECT_EQ(moves, std::set<Move>{NoMove}) << moveText(first);
            } else {
                EXPECT_EQ(moves.count(NoMove), 0u) << moveText(first);
                const LegalMoveList legal(pos);
                for (const Move m : moves) {
                    EXPECT_TRUE(legal.contains(m)) << moveText(m);
                    EXPECT_EQ(colorOf(pos.boardPieces[fromSquare(m)]), BLACK) << moveText(m);
                    if (type == 3) {
                        EXPECT_TRUE(fromSquare(m) == sq("d7") || fromSquare(m) == sq("e7")) << moveText(m);
                    }
                }
            }
            undo_move(pos, first);
        }
    }
}

// Boards that are neither the start board nor one White move after it.
TEST_F(RandomOpening, OtherBoardsGetNoMove) {
    // The "magician" start board is
    // wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW; the g4 Archer may go to f5.
    const struct {
        const char* fen;
        bool recognised;
    } cases[] = {
        {"wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1", true},    // the start
        {"wfwwa3/wksma3/wn6/aa3A2/7A/6NW/3AMSKW/3AWWFW b 0 1", true},  // g4-f5 played
        {"wfwwa3/wksma3/wn6/aa3A2/7A/6NW/3AMSKW/3AWWFW w 0 1", false}, // the same board, White to move
        {"wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW b 0 1", false},  // the start board, Black to move
        {"wfwwa3/wksma3/wn6/aa3W2/7A/6NW/3AMSKW/3AWWFW b 0 1", false}, // the piece changed its type
        {"wfwwa3/wksma3/wn6/1a1A2/7A/6NW/3AMSKW/3AWWFW b 0 1", false}, // a Black piece gone as well
        {"wfwwa3/wksma3/wn6/1aa5/6AA/6NW/3AMSKW/3AWWFW b 0 1", false}, // a Black piece moved
        {"wfwwa3/wksma3/wn6/aa6/6AA/6NW/3ASMKW/3AWWFW w 0 1", false},  // two White pieces swapped
        {"wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 5 1", true},   // only the board counts
    };
    for (const auto& c : cases) {
        Position pos;
        setUp(pos, 1, c.fen);
        std::set<Move> moves, ponders;
        draw(pos, 1, GameTypeTable[1].setups[0], true, moves, ponders);
        EXPECT_EQ(moves.count(NoMove) == 0, c.recognised) << c.fen;
        // Unchecked, any position gets a candidate.
        moves.clear();
        draw(pos, 1, GameTypeTable[1].setups[0], false, moves, ponders);
        EXPECT_EQ(moves.count(NoMove), 0u) << c.fen;
    }
}

// "rescuegeneral": a breached tower, or a captive on the board, makes the
// start board no start position.
TEST_F(RandomOpening, RescueGeneralNeedsUntouchedTowers) {
    const StartSetup& setup = GameTypeTable[3].setups[0];
    Position pos;
    setUp(pos, 3, setup.fen);
    ASSERT_TRUE(towerUntouched(pos));
    Move ponder;
    EXPECT_NE(randomOpeningMove(pos, ponder, GameTypeTable[3], setup, true), NoMove);

    Position breached;
    copyPosition(breached, pos);
    breached.siege1Breached = Bitboard(1) << sq("d4");
    breached.siege1Towers &= ~breached.siege1Breached;
    EXPECT_FALSE(towerUntouched(breached));
    EXPECT_EQ(randomOpeningMove(breached, ponder, GameTypeTable[3], setup, true), NoMove);
    EXPECT_NE(randomOpeningMove(breached, ponder, GameTypeTable[3], setup, false), NoMove);

    // Outside "rescuegeneral" the towers are never untouched.
    setUp(pos, 1, GameTypeTable[1].setups[0].fen);
    EXPECT_FALSE(towerUntouched(pos));
}

TEST_F(RandomOpening, UnsafeMovesAreNoCandidates) {
    Position pos;
    // The Zarn may not go; the Warrior's capture of the lone Archer is safe;
    // the Archer's capture on d5 lands on a square the Assassin attacks.
    setUp(pos, 1, "k7/3n4/8/3w3a/3A3W/8/8/K7 w 0 1");
    const struct {
        const char* from;
        const char* to;
        bool safe;
    } cases[] = {{"a1", "a2", false}, {"h4", "h5", true}, {"d4", "d5", false}};
    const LegalMoveList legal(pos);
    for (const auto& c : cases) {
        const Move m = makeMove(pos, sq(c.from), sq(c.to));
        ASSERT_TRUE(legal.contains(m)) << c.from << c.to;
        EXPECT_EQ(isSafeOpeningMove(pos, m), c.safe) << c.from << c.to;
    }

    // "rescuegeneral": only magicians may move onto a tower (the Magician's
    // breach of e5 is safe, the Warrior's walk-ins are not).
    setUp(pos, 3, "k7/8/8/8/2W5/2M5/8/K7 w 0 1");
    int walkIns = 0, safeBreaches = 0;
    for (const ScoredMove& sm : LegalMoveList(pos)) {
        if (!movesOntoTower(pos, sm.move))
            continue;
        const bool safe = isSafeOpeningMove(pos, sm.move);
        if (typeOf(pos.boardPieces[fromSquare(sm.move)]) == Magician) {
            safeBreaches += safe;
        } else {
            ++walkIns;
            EXPECT_FALSE(safe) << moveText(sm.move);
        }
    }
    EXPECT_GT(walkIns, 0);
    EXPECT_GT(safeBreaches, 0);
}

// The move choice's entry: at most one move since the set-up, and every
// set-up of the game type tried in order.
TEST_F(RandomOpening, MoveChoiceEntry) {
    Position pos;
    Move ponder;
    // The second "rescuegeneral" set-up is found after the first fails.
    setUp(pos, 3, GameTypeTable[3].setups[1].fen);
    std::srand(7);
    const Move m = randomOpeningMove(pos, ponder);
    EXPECT_EQ(fromSquare(m), sq("e2")) << moveText(m);

    // Back at the start board after four moves: no longer the start.
    setUp(pos, 1, GameTypeTable[1].setups[0].fen);
    const Move line[] = {makeMove(pos, sq("g4"), sq("f5")), moveWord(sq("a5"), sq("a4")),
                         moveWord(sq("f5"), sq("g4")), moveWord(sq("a4"), sq("a5"))};
    PositionState states[4];
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(LegalMoveList(pos).contains(line[i])) << i;
        do_move(pos, line[i], states[i]);
    }
    ASSERT_EQ(fenBoardField(toFen(pos)), fenBoardField(GameTypeTable[1].setups[0].fen));
    EXPECT_EQ(randomOpeningMove(pos, ponder), NoMove);
    EXPECT_EQ(ponder, NoMove);
    EXPECT_NE(randomOpeningMove(pos, ponder, GameTypeTable[1], GameTypeTable[1].setups[0], true), NoMove);
}

// A search restricted to some root moves ("searchmoves") plays a random
// opening move only from among them; with no candidate among them the
// search decides.
TEST_F(RandomOpening, ARestrictedRootDrawsOnlyFromItsMoves) {
    Position pos;
    setUp(pos, 1, GameTypeTable[1].setups[0].fen);
    const std::vector<Move> all = candidates(pos, 1, GameTypeTable[1].setups[0]);
    ASSERT_GT(all.size(), 4u);
    const std::vector<Move> allowed = {all[all.size() - 1], all[all.size() / 2]};
    std::set<Move> seen;
    for (unsigned seed = 1; seed <= 32; ++seed) {
        std::srand(seed);
        Move ponder = NoMove;
        seen.insert(randomOpeningMove(pos, ponder, allowed));
        EXPECT_NE(ponder, NoMove);
    }
    EXPECT_EQ(seen, std::set<Move>(allowed.begin(), allowed.end()));

    // The leader's moves are never candidates.
    std::vector<Move> leaderMoves;
    for (const ScoredMove& sm : LegalMoveList(pos))
        if (fromSquare(sm.move) == leaderSquare(pos, WHITE))
            leaderMoves.push_back(sm.move);
    ASSERT_FALSE(leaderMoves.empty());
    Move ponder = 12345;
    EXPECT_EQ(randomOpeningMove(pos, ponder, leaderMoves), NoMove);
    EXPECT_EQ(ponder, NoMove);
}

TEST(FenBoardField, TextUpToTheFirstBlank) {
    EXPECT_EQ(fenBoardField("8/8 w 0 1"), "8/8");
    EXPECT_EQ(fenBoardField("8/8"), "8/8");
    EXPECT_EQ(fenBoardField(""), "");
}

}  // namespace
}  // namespace varlok
