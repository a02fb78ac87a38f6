/*
 * Checks the text forms of moves, scores and times against fixed strings. Each test sets a game
 * type and FEN through the fixture's setUp, gets a move from findLegalMove, parseMove or moveWord,
 * and compares the output of moveToSan, moveText, scoreText, logScoreText, timeText or pvLogLine
 * with literal text. Where the formatter works on a position, the test also checks afterwards that
 * the state pointer, key or board are unchanged, so formatting may never leave a move on the
 * board. SwordValueMg scales centipawn output; tests set it to 200 and the fixture puts the old
 * value back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"
#include "game_setup.h"
#include "rule_settings_guard.h"
#include "squares.h"

namespace varlok {
namespace {

using testing::sq;

// The same text as the default startFen checked in the piece tests; used wherever many piece types
// must stand on the board at once.
constexpr const char* MagicianStart = "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1";

class Notation : public ::testing::Test {
protected:
    // Undoes the two global changes a test may make: SwordValueMg, which the score and log-line
    // tests set to 200, and the rule guard, which lives from fixture construction until here.
    void TearDown() override {
        SwordValueMg = savedSword;
        guard.reset();
    }

    // Sets the game type and the position with its rule-dependent tables.
    void setUp(Position& pos, int type, const std::string& fen) {
        // The fen is streamed into the failure message so a failing row of a table loop can be
        // told apart.
        ASSERT_TRUE(testing::setUpGame(pos, type, fen)) << fen;
    }

    // Built in place when the fixture is constructed, so it exists before any setUp call changes
    // the game type or rules.
    std::optional<testing::RuleSettingsGuard> guard{std::in_place};
    // Read at fixture construction, so it holds the value from before the test body changed it.
    int32_t savedSword = SwordValueMg;
};

TEST_F(Notation, AlgebraicTexts) {
    struct Case {
        int type;
        const char* fen;
        const char* move;
        const char* san;
    };
    // Each row gives the game type, the FEN, the coordinate text fed to findLegalMove, and the
    // algebraic text expected back.
    const Case cases[] = {
        // Base promotion of an Archer on b7.
        {1, "7k/8/1A6/8/8/8/8/K7 w 0 1", "b6b7", "Ab7=W"},
        // A Magician demotes a Warrior to an Archer; the Zarn takes it.
        {1, "7k/8/8/8/8/2w5/2M5/K7 w 0 1", "c2c3", "Mxc3<A"},
        {1, "7k/8/8/8/8/2w5/2M5/K7 w 0 1", "a1c3", "Kxc3"},
        // Two Magicians demote the same Warrior from afar: each names its file.
        {1, "k7/8/8/8/8/2w5/8/M3M2K w 0 1", "a1c3", "Maxc3<A"},
        {1, "k7/8/8/8/8/2w5/8/M3M2K w 0 1", "e1c3", "Mexc3<A"},
        // Breach of an intact tower.
        {3, "7k/8/8/8/8/3M4/8/K7 w 0 1", "d3d4", "Md4<%"},
        // A Magician exchanging with a Warrior becomes a Magician2; no "x".
        {1, MagicianStart, "e2e1", "Me1$H"},
        // Archers on one file: the rank; on one rank: the file.
        {1, MagicianStart, "d2c1", "A2c1"},
        {1, MagicianStart, "g4g5", "Agg5"},
        {1, MagicianStart, "d2d3", "Ad3"},
        // The carrier hands the captive to its neighbour; onto a4 it wins.
        {3, "7k/8/8/8/8/8/1WW5/K7 w 0 1 b2", "b2c2", "Wc2^"},
        {3, "7k/8/8/8/8/8/1WW5/K7 w 0 1 b2", "b2a4", "Wba4#"},
        {3, "7k/8/8/8/8/8/1WW5/K7 w 0 1 b2", "b2b4", "Wbb4"},
        // Check and mate.
        {1, "k7/8/8/1W6/8/8/8/K5W1 w 0 1", "b5b6", "Wb6+"},
        {1, "1s2aa2/2f1a3/3w2N1/4W3/1K1aA3/5FA1/wwA2S2/3AWW2 w 18 1", "b4c6", "Kc6#"},
    };
    for (const Case& c : cases) {
        Position pos;
        setUp(pos, c.type, c.fen);
        std::string text = c.move;
        // findLegalMove takes the text by reference and may rewrite it, so the row's literal is
        // copied into a string first.
        const Move m = findLegalMove(pos, text);
        ASSERT_NE(m, NoMove) << c.fen << " " << c.move;
        // The key is kept to show that moveToSan leaves the position as it found it, including for
        // rows whose text ends in '+' or '#'.
        const Key key = pos.st->key;
        EXPECT_EQ(moveToSan(pos, m), c.san) << c.fen << " " << c.move;
        EXPECT_EQ(pos.st->key, key);
        // The state pointer must be back on the root state, so any state pushed while building the
        // text has been popped.
        EXPECT_EQ(pos.st, &pos.initialState);
    }
    Position pos;
    setUp(pos, 1, MagicianStart);
    // Here special moves print in parentheses, whereas moveText writes NullMove as 0000.
    EXPECT_EQ(moveToSan(pos, NoMove), "(none)");
    EXPECT_EQ(moveToSan(pos, NullMove), "(null)");
}

TEST_F(Notation, CoordinateTexts) {
    Position pos;
    setUp(pos, 1, "7k/8/8/8/8/2w5/2M5/K7 w 0 1");
    const Move demotion = moveWord(sq("c2"), sq("c3"), NoCaptiveAction, DEMOTION);
    EXPECT_EQ(moveText(NoMove), "(none)");
    EXPECT_EQ(moveText(NullMove), "0000");
    EXPECT_EQ(moveText(demotion), "c2c3");
    // Without a position only the squares are written; with one, the demoted type's letter
    // follows, and the third argument adds 'x' only when the target square holds a piece, so the
    // move to empty b2 gets none.
    EXPECT_EQ(moveText(demotion, &pos, false), "c2c3a");
    EXPECT_EQ(moveText(demotion, &pos, true), "c2xc3a");
    EXPECT_EQ(moveText(moveWord(sq("c2"), sq("b2")), &pos, true), "c2b2");

    // A breach appends the letter of type 0, a blank.
    setUp(pos, 3, "7k/8/8/8/8/3M4/8/K7 w 0 1");
    EXPECT_EQ(moveText(moveWord(sq("d3"), sq("d4"), NoCaptiveAction, DEMOTION), &pos, false), "d3d4 ");

    // A promotion appends the new type's letter.
    setUp(pos, 1, "7k/8/1A6/8/8/8/8/K7 w 0 1");
    EXPECT_EQ(moveText(moveWord(sq("b6"), sq("b7"), NoCaptiveAction, PROMOTION), &pos, false), "b6b7w");
}

TEST_F(Notation, ParseSquareAndMove) {
    // Letters are read in either case and only the first two characters count, so 'E4' and 'e4x'
    // both give 28: file e is 4, rank 4 is row 3, and 3*8+4 = 28.
    EXPECT_EQ(parseSquare("E4"), 28);
    EXPECT_EQ(parseSquare("e4x"), 28);
    EXPECT_EQ(parseSquare("a1"), 0);
    EXPECT_EQ(parseSquare("h8"), 63);
    // A file past h, a rank of 0 or 9, digits before letters, and texts shorter than two
    // characters all give NoSquare.
    for (const char* bad : {"e9", "e", "", "i1", "4e", "e0"})
        EXPECT_EQ(parseSquare(bad), NoSquare) << bad;

    Position pos;
    setUp(pos, 1, "7k/8/8/8/8/2w5/2M5/K7 w 0 1");
    std::string text = "a2";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(parseMove(pos, text), NoMove);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "?Illegal move a2\n");

    // Unreadable texts give 0 without a message.
    ::testing::internal::CaptureStdout();
    for (const char* quiet : {"a3a4", "z2c3", "c2c9"}) {
        text = quiet;
        EXPECT_EQ(parseMove(pos, text), NoMove) << quiet;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    // The rules decide the move type; a fifth character is lower-cased.
    text = "C2C3A";
    EXPECT_EQ(parseMove(pos, text), moveWord(sq("c2"), sq("c3"), NoCaptiveAction, DEMOTION));
    EXPECT_EQ(text, "C2C3a");
    text = "c2b2";
    // A move to an empty square gets the default flags of moveWord, with no demotion.
    EXPECT_EQ(parseMove(pos, text), moveWord(sq("c2"), sq("b2")));
}

TEST_F(Notation, FindLegalMoveReadsTheSquares) {
    Position pos;
    setUp(pos, 1, MagicianStart);
    std::string text;
    // The squares in either case; a type letter or capture mark after them
    // plays no part.
    for (const char* named : {"d2d3", "d2d3x", "D2D3", "d2D3a"}) {
        text = named;
        EXPECT_EQ(findLegalMove(pos, text), moveWord(sq("d2"), sq("d3"))) << named;
    }
    // The misses are a target no piece reaches, a single square, an empty text, unreadable
    // squares, and an empty from-square: d3 holds nothing in this position.
    for (const char* miss : {"d2d7", "d2", "", "z2d3", "d2d9", "d3d4"}) {
        text = miss;
        EXPECT_EQ(findLegalMove(pos, text), NoMove) << miss;
    }
    text = "d2d3X";
    (void)findLegalMove(pos, text);
    // Besides searching, findLegalMove lowers the fifth character of its argument in place, as
    // parseMove does.
    EXPECT_EQ(text, "d2d3x");
}

TEST_F(Notation, ScoreTexts) {
    // With a middlegame Sword value of 200, centipawns are value*100/200: 100 gives 50 and -150
    // gives -75.
    SwordValueMg = 200;
    int n = 0;
    // Scores this near the top read as mate in moves, and the optional out-parameter receives the
    // signed count: 29999 gives 1, -29998 gives -1.
    EXPECT_EQ(scoreText(29999, -InfiniteValue, InfiniteValue, &n), "mate 1");
    EXPECT_EQ(n, 1);
    EXPECT_EQ(scoreText(-29998, -InfiniteValue, InfiniteValue, &n), "mate -1");
    EXPECT_EQ(n, -1);
    // 29900 still reads as mate, in 50 moves; one point lower, 29899 is scaled like any score:
    // 29899*100/200 = 14949.5, cut to 14949.
    EXPECT_EQ(scoreText(29900, -InfiniteValue, InfiniteValue), "mate 50");
    EXPECT_EQ(scoreText(100, -InfiniteValue, InfiniteValue, &n), "cs 50");
    EXPECT_EQ(n, 50);
    EXPECT_EQ(scoreText(29899, -InfiniteValue, InfiniteValue), "cs 14949");
    EXPECT_EQ(scoreText(-150, -InfiniteValue, InfiniteValue), "cs -75");
    // A score at beta is a lower bound and one at alpha an upper bound; 20 lies strictly inside
    // 0..50 and is printed with no bound.
    EXPECT_EQ(scoreText(50, 0, 50), "cs 25 lowerbound");
    EXPECT_EQ(scoreText(0, 0, 50), "cs 0 upperbound");
    EXPECT_EQ(scoreText(20, 0, 50), "cs 10");

    // The log form prints pawns with two decimals and an explicit sign, 150/200 = 0.75; mates
    // become '#' with the move count.
    EXPECT_EQ(logScoreText(150), "+0.75");
    EXPECT_EQ(logScoreText(-150), "-0.75");
    EXPECT_EQ(logScoreText(0), "+0.00");
    EXPECT_EQ(logScoreText(29999), "#1");
    EXPECT_EQ(logScoreText(-29998), "-#1");

    // Milliseconds are cut to whole seconds, so 59999 shows 00:59; from an hour on, the hours
    // lead: 3723000 ms is 1 h 2 min 3 s.
    EXPECT_EQ(timeText(0), "00:00");
    EXPECT_EQ(timeText(59999), "00:59");
    EXPECT_EQ(timeText(65000), "01:05");
    EXPECT_EQ(timeText(3723000), "1:02:03");
}

TEST_F(Notation, SearchLogLineWrapsAndLeavesThePosition) {
    Position pos;
    setUp(pos, 1, MagicianStart);
    SwordValueMg = 200;

    // A line of 24 plies: each time the first legal move.
    std::vector<Move> line;
    // One state per ply, held in the vector so that each stays in place while the later moves are
    // on the board.
    std::vector<PositionState> states(24);
    for (int i = 0; i < 24; ++i) {
        const LegalMoveList moves(pos);
        ASSERT_GT(moves.size(), 0);
        line.push_back(moves.moves[0].move);
        do_move(pos, line.back(), states[size_t(i)]);
    }
    // All 24 plies are taken back in reverse order before pvLogLine runs, so the line starts from
    // the set-up position.
    for (int i = 23; i >= 0; --i)
        undo_move(pos, line[size_t(i)]);
    // NoMove ends the line; line.data() + 24 later points straight at it and so passes an empty
    // line.
    line.push_back(NoMove);

    pos.nodeCount = 123;
    // A copy taken so the state pointer, key and board can be compared after pvLogLine has read
    // the whole line.
    const Position before = pos;
    const std::string text = pvLogLine(pos, 5, 150, 65000, line.data());
    EXPECT_EQ(pos.st, before.st);
    EXPECT_EQ(pos.st->key, before.st->key);
    EXPECT_EQ(std::memcmp(pos.boardPieces, before.boardPieces, sizeof pos.boardPieces), 0);

    // Depth 5, score 150 as +0.75, 65000 ms as 01:05 and 123 nodes, each in a fixed-width column.
    const std::string prefix = " 5   +0.75   01:05     123  ";
    ASSERT_EQ(text.substr(0, prefix.size()), prefix);
    std::istringstream lines(text);
    std::string row;
    int rows = 0;
    while (std::getline(lines, row)) {
        EXPECT_LE(row.size(), 81u) << row;  // 80 columns and the trailing blank
        // Every row after the first is indented by the prefix width and starts with a move, so
        // wrapped moves line up under the first.
        if (rows++ > 0) {
            EXPECT_EQ(row.substr(0, prefix.size()), std::string(prefix.size(), ' '));
            EXPECT_NE(row[prefix.size()], ' ');
        }
    }
    EXPECT_GT(rows, 1);

    // Node counts are shortened: 1234567 becomes 1234K, with the thousands cut off, and 2000000000
    // becomes 2000M; -29998 shows as -#1.
    pos.nodeCount = 1234567;
    EXPECT_EQ(pvLogLine(pos, 12, -29998, 0, line.data() + 24), "12     -#1   00:00   1234K  ");
    pos.nodeCount = 2000000000;
    EXPECT_EQ(pvLogLine(pos, 3, 0, 0, line.data() + 24), " 3   +0.00   00:00   2000M  ");
}

}  // namespace
}  // namespace varlok
