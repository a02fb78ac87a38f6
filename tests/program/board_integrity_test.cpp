// Moves that once corrupted the board or were lost, as a front end meets
// them: exchanges with a piece inside a tower, moves that would make a 17th
// piece of one colour and type, crowded positions with more moves than a
// short list holds, a carrier dropping its own captive off, and magician
// moves that need the from-square in their algebraic text. The engine and
// the rules service give the same answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine_runner.h"

using namespace varlok::testing;

namespace {

std::string rulesAnswers(const std::string& input) { return runProgram(programCommand("VARLOK_RULES"), input).out; }

// The engine's answer lines; the rules service of the same build, when
// there is one, must give the same.
std::string answers(const std::string& input) {
    const std::string engine = engineAnswers(input);
    if (const char* rules = std::getenv("VARLOK_RULES"); rules && *rules) {
        EXPECT_EQ(rulesAnswers(input), engine) << input;
    }
    return engine;
}

}  // namespace

TEST(BoardIntegrity, ToolAnswers) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        // A Warrior standing on the unbreached d5 tower is inside it: the
        // Magician next to it has no exchange with it (its other moves stay).
        {"ucinewgame board rescuegeneral\nchecklegalitymatedraw c5d5 k7/8/8/2MW4/8/8/8/7K w 0 1\n",
         "0 0 ^ ^ ^ ^c5e5 c5c4 c5b5 c5c6 d5b3 d5c3 d5d3 d5b4 d5c4 d5d4 d5e4 d5b5 d5e5 d5f5 d5b6 d5c6 d5d6 "
         "d5e6 d5f6 d5b7 d5c7 d5d7 d5e7 d5f7 h1e1 h1f1 h1g1 h1f2 h1g2 h1h2 h1f3 h1g3 h1h3 h1h4  ^ ^a8a5 "
         "a8a6 a8d8 a8c8 a8a7 a8b8  ^0 ^ ^\n"},
        // The same on Black's a3 tower of "rescuezarn".
        {"ucinewgame board rescuezarn\nchecklegalitymatedraw b3a3 k7/8/8/8/8/WM6/8/7K w 0 1\n",
         "0 0 ^ ^ ^ ^b3b2 b3c3 b3b4 a3a1 a3b1 a3c1 a3a2 a3b2 a3c2 a3c3 a3a4 a3b4 a3c4 a3a5 a3b5 a3c5 h1e1 "
         "h1f1 h1g1 h1f2 h1g2 h1h2 h1f3 h1g3 h1h3 h1e4 h1h4  ^ ^a8d8 a8d5 a8a6 a8b6 a8c6 a8a7 a8b7 a8c7 "
         "a8b8 a8c8  ^0 ^ ^\n"},
        // The a1 Warrior carries White's own captive on White's dropoff
        // square; White has a Zarn form (c1), so no Zarn is released and the
        // seven Dropoff moves are as legal as the leader's.
        {"ucinewgame board rescuezarn\nchecklegalitymatedraw a1a2 4f3/8/8/8/8/8/8/W1J5 w 0 1 A1 1 - 1\n",
         "1 0 ^ ^ ^ ^a1b1 a1a2 a1b2 a1c2 a1a3 a1b3 a1c3 c1b1 c1d1 c1b2 c1c2 c1d2  ^e8e5 e8c6 e8d6 e8e6 e8f6 "
         "e8g6 e8c7 e8d7 e8e7 e8f7 e8g7 e8b8 e8c8 e8d8 e8f8 e8g8 e8h8  ^e8e5 e8c6 e8d6 e8e6 e8f6 e8g6 e8c7 "
         "e8d7 e8e7 e8f7 e8g7 e8b8 e8c8 e8d8 e8f8 e8g8 e8h8  ^0 ^Wa2 ^\n"},
        // Black has 16 Swords: demoting its Archer would make a 17th.
        {"checklegalitymatedraw c2c3 ssssssss/ssssssss/k7/8/8/2a5/2M5/K7 w 0 1\n",
         "0 0 ^ ^ ^ ^a1c3 c2c1 c2b2 c2d2 a1b1 a1c1 a1d1 a1a2  ^ ^a7b6 b7c6 c7b6 c7d6 d7c6 d7e6 e7d6 e7f6 "
         "f7e6 f7g6 g7f6 g7h6 h7g6 c3b2 c3c2 c3d2 c3b3 c3d3 c3b4 c3c4 c3d4 a6d6 a6d3 a6c6 a6b4 a6c4 a6a5 "
         "a6b5 a6c5 a6b6  ^0 ^ ^\n"},
        // Two magicians demote the same Warrior: each text names its file.
        {"ucinewgame board magician\nconvertmovestosan k7/8/8/8/8/2w5/8/M3M2K w 0 1 moves a1c3\n"
         "convertmovestosan k7/8/8/8/8/2w5/8/M3M2K w 0 1 moves e1c3\n",
         "Maxc3<A \nMexc3<A \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answers(c.input), c.expected) << c.input;
}

// White has 16 Warriors: the Archer's base promotions on a7 and b7 would
// make a 17th and are refused, its other steps are not; with 15 Warriors
// the promotion is legal.
TEST(BoardIntegrity, NoSeventeenthPieceByPromotion) {
    const std::string crowded =
        answers("ucinewgame board magician\nchecklegalitymatedraw b6b7 k7/8/1A6/8/8/7W/WWWWWWWW/WWWWWWWK w 0 1\n");
    EXPECT_EQ(crowded.substr(0, 4), "0 0 ") << crowded;
    EXPECT_NE(crowded.find(" ^h2h4 h2g4 b6a5 b6b5 b6c5 b6a6 b6c6 b6c7 h3f3 "), std::string::npos) << crowded;
    const std::string room =
        answers("ucinewgame board magician\nchecklegalitymatedraw b6b7 k7/8/1A6/8/8/8/WWWWWWWW/WWWWWWWK w 0 1\n");
    EXPECT_EQ(room.substr(0, 4), "1 0 ") << room;
    EXPECT_NE(room.find(" ^b6a7 b6b7 b6a5 "), std::string::npos) << room;
    EXPECT_NE(room.find("^Ab7=W+ ^"), std::string::npos) << room;
}

// Twenty-two Warriors give White 201 legal moves; the leader's come last
// and are all kept.
TEST(BoardIntegrity, CrowdedPositionKeepsTheLeadersMoves) {
    const std::string text = "2H1H1HH/H2H4/2kH4/2HH2H1/6HH/2H5/H5H1/6KH w 0 1";
    const std::string line = answers("checklegalitymatedraw g1f1 " + text + "\n");
    EXPECT_EQ(line.substr(0, 4), "1 0 ") << line;
    EXPECT_NE(line.find(" h1h2 h1g3 h1h3 g1d1 g1e1 g1f1 g1e2 g1f2 g1h2 g1e3 g1f3 g1g3 g1h3 g1d4  ^"), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 12), "^128 ^Kf1 ^\n") << line;
    EXPECT_EQ(answers("convertmovestosan " + text + " moves g1f1\n"), "Kf1 \n");

    const std::string console = engineAnswers("sp " + text + "\nm g1f1\n");
    EXPECT_NE(console.find("ok, moved g1f1\n"), std::string::npos) << console;
}

// At the console the exchange with the Warrior inside the tower is refused
// and the game record keeps only the move that was made.
TEST(BoardIntegrity, ConsoleRefusesTheExchangeIntoATower) {
    const std::string dir = makeWorkDir();
    const RunResult r = runProgram(programCommand(),
                                   "new rescuegeneral\nsp k7/8/8/2MW4/8/8/8/7K w 0 1\nm c5d5\nm c5e5\nquit\n", {}, dir);
    const std::string out = afterGreeting(r);
    EXPECT_NE(out.find("Invalid Move: c5d5\n[ M ] cannot move like that\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ok, moved c5e5\n"), std::string::npos) << out;
    const std::string backup = readFile(dir + "/backup.txt");
    EXPECT_EQ(backup.substr(0, 27), "k7/8/8/2MW4/8/8/8/7K w 0 1 ") << backup;
    EXPECT_NE(backup.find(" startpos moves c5e5"), std::string::npos) << backup;
}
