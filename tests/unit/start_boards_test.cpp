// The board as "d" shows it for the start position of every game type.
#include <gtest/gtest.h>

#include <string>

#include "board/bitboard.h"
#include "board/display.h"
#include "board/values.h"
#include "game_setup.h"
#include "rule_settings_guard.h"

namespace varlok {
namespace {

// Checks that the console drawing of each game type's first setup position matches a stored text
// exactly. Each StartBoard pairs a game-type number with the expected drawing. The test sets up
// that game from the first setup's position text in GameTypeTable, draws it with boardText(pos,
// true) and compares the two strings. The global message mask is changed for the loop and put back
// afterwards, and a RuleSettingsGuard spans the whole run.
struct StartBoard {
    // Used directly as an index into GameTypeTable, both for the setup text and for the name in a
    // failure message, so it must be a valid index there.
    int type;
    // Compared byte for byte, so the newline right after R"( and the one ending the status line
    // are part of the expected text.
    const char* board;
};

// The entries differ in their last line: types 3 and 4 also list captive-square state, so the
// comparison checks those fields as well as the grid.
const StartBoard StartBoards[] = {
    {0,  // basic
     R"(
 +---+---+---+---+---+---+---+---+
8| w | w | w | w | a | . |   | . |
 +---+---+---+---+---+---+---+---+
7| w | k | s | f | a | . |   | . |
 +---+---+---+---+---+---+---+---+
6| w | n |   | . |   | . |   | . |
 +---+---+---+---+---+---+---+---+
5| a | a |   | . |   | . |   | . |
 +---+---+---+---+---+---+---+---+
4|   | . |   | . |   | . | A | A |
 +---+---+---+---+---+---+---+---+
3|   | . |   | . |   | . | N | W |
 +---+---+---+---+---+---+---+---+
2|   | . |   | A | F | S | K | W |
 +---+---+---+---+---+---+---+---+
1|   | . |   | A | W | W | W | W |
 +---+---+---+---+---+---+---+---+
---a---b---c---d---e---f---g---h--
WHITE to move
)"},
    {1,  // magician
     R"(
 +---+---+---+---+---+---+---+---+
8| w | f | w | w | a | . |   | . |
 +---+---+---+---+---+---+---+---+
7| w | k | s | m | a | . |   | . |
 +---+---+---+---+---+---+---+---+
6| w | n |   | . |   | . |   | . |
 +---+---+---+---+---+---+---+---+
5| a | a |   | . |   | . |   | . |
 +---+---+---+---+---+---+---+---+
4|   | . |   | . |   | . | A | A |
 +---+---+---+---+---+---+---+---+
3|   | . |   | . |   | . | N | W |
 +---+---+---+---+---+---+---+---+
2|   | . |   | A | M | S | K | W |
 +---+---+---+---+---+---+---+---+
1|   | . |   | A | W | W | F | W |
 +---+---+---+---+---+---+---+---+
---a---b---c---d---e---f---g---h--
WHITE to move
)"},
    {2,  // powermagician
     R"(
 +---+---+---+---+---+---+---+---+
8| w | f | w | w | a | . |   | . |
 +---+---+---+---+---+---+---+---+
7| w | k | s | m+| a | . |   | . |
 +---+---+---+---+---+---+---+---+
6| w | n |   | . |   | . |   | . |
 +---+---+---+---+---+---+---+---+
5| a | a |   | . |   | . |   | . |
 +---+---+---+---+---+---+---+---+
4|   | . |   | . |   | . | A | A |
 +---+---+---+---+---+---+---+---+
3|   | . |   | . |   | . | N | W |
 +---+---+---+---+---+---+---+---+
2|   | . |   | A | M+| S | K | W |
 +---+---+---+---+---+---+---+---+
1|   | . |   | A | W | W | F | W |
 +---+---+---+---+---+---+---+---+
---a---b---c---d---e---f---g---h--
WHITE to move
)"},
    {3,  // rescuegeneral
     R"(
 +---+---+---+---+---+---+---+---+
8| w | f | w | m+| a | . |   | . |
 +---+---+---+---+---+---+---+---+
7| w | k | s | w | a | . |   | . |
 +---+---+---+---+---+---+---+---+
6| w | n |   | . |   | . |   | . |
 +---+---+---+---+---+---+---+---+
5| a | a |   | # | # | . |   | . |
 +---+---+---+---+---+---+---+---+
4|   | . |   | # | # | . | A | A |
 +---+---+---+---+---+---+---+---+
3|   | . |   | . |   | . | N | W |
 +---+---+---+---+---+---+---+---+
2|   | . |   | A | W | S | K | W |
 +---+---+---+---+---+---+---+---+
1|   | . |   | A | M+| W | F | W |
 +---+---+---+---+---+---+---+---+
---a---b---c---d---e---f---g---h--
WHITE to move, captive square: -, last square: -, state=0
)"},
    {4,  // rescuezarn
     R"(
 +---+---+---+---+---+---+---+---+
8| w | f | w | w | a | . |   | . |
 +---+---+---+---+---+---+---+---+
7| w | . | s | a | m+| . |   | . |
 +---+---+---+---+---+---+---+---+
6| w | n |   | . |   | . |   | # |
 +---+---+---+---+---+---+---+---+
5| a | a |   | . |   | . |   | # |
 +---+---+---+---+---+---+---+---+
4| * | . |   | . |   | . | A | A |
 +---+---+---+---+---+---+---+---+
3| * | . |   | . |   | . | N | W |
 +---+---+---+---+---+---+---+---+
2|   | . |   | M+| A | S |   | W |
 +---+---+---+---+---+---+---+---+
1|   | . |   | A | W | W | F | W |
 +---+---+---+---+---+---+---+---+
---a---b---c---d---e---f---g---h--
WHITE to move, captive square (white): -, last square (white): -, captive alive (white): 1, captive square (black): -, last square (black): -, captive alive (black): 1
)"},
};

TEST(StartBoards, DrawnExactlyAsTheConsoleShowsThem) {
    // Lives until the test ends, so its destructor runs only after every entry in the loop has
    // been set up and drawn.
    const testing::RuleSettingsGuard guard;
    // msgMask is global state; it is saved here so the value set for the loop does not outlive the
    // test.
    const uint32_t savedMask = msgMask;
    msgMask = 5;  // message level 0: no position-text line, no move list
    for (const StartBoard& c : StartBoards) {
        Position pos;
        // ASSERT ends the test at the first game that fails to set up, since drawing a position
        // that was never set up would say nothing.
        ASSERT_TRUE(testing::setUpGame(pos, c.type, GameTypeTable[c.type].setups[0].fen));
        // On a mismatch, the game type's name goes into the failure output, so the entry that
        // differs can be identified.
        EXPECT_EQ(boardText(pos, true), c.board) << GameTypeTable[c.type].name;
    }
    msgMask = savedMask;
}

}  // namespace
}  // namespace varlok
