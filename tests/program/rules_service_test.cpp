// The rules service as a front end sees it: silent until asked, the shared
// rules answers exactly as the engine gives them, everything else unknown.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine_runner.h"

using namespace varlok::testing;

namespace {

RunResult runRules(const std::string& input, const std::vector<std::string>& args = {}) {
    return runProgram(programCommand("VARLOK_RULES"), input, args);
}

const char* const RescueZarnText = "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1";

}  // namespace

TEST(RulesService, StartsSilentAndAnswersTheLinesItServes) {
    const RunResult silent = runRules("");
    EXPECT_EQ(silent.out, "");
    EXPECT_EQ(silent.exitCode, 0);

    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"isready\n", "readyok\n"},
        {"uci\n", "Unknown command: uci\n"},
        {"go depth 1\n", "Unknown command: go depth 1\n"},
        {"?\n", "Unknown command: ?\n"},
        {"mt 5\n", "Unknown command: mt 5\n"},
        {"\n", "Type ? for help\n"},
        {"isready\n   \n", "readyok\nType ? for help\n"},
        {"setoption name Hash value 64\nsetoption name Clear Hash\nsetoption name Threads value 3\n", ""},
        {"setoption name Foo value 1\n", "No such option: Foo\n"},
        {"boardtypes\n", "basic magician powermagician rescuegeneral rescuezarn \n"},
        {"stop\nponderhit\nucinewgame\nquit\nisready\n", ""},
    };
    for (const Case& c : cases) {
        const RunResult r = runRules(c.input);
        EXPECT_EQ(r.out, c.expected) << "input: " << c.input;
        EXPECT_EQ(r.exitCode, 0);
    }
}

TEST(RulesService, ArgumentsRunOnce) {
    const RunResult r = runRules("isready\n", {"checklegalitymatedraw", "g2f3", "startpos", "moves"});
    EXPECT_EQ(r.out, engineAnswers("checklegalitymatedraw g2f3 startpos moves\n"));
    EXPECT_EQ(r.out.substr(0, 4), "1 0 ");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(RulesService, GameOptionsOfUcinewgameHoldForLaterAnswers) {
    const std::string session = std::string("checklegalitymatedraw e2e3 ") + RescueZarnText +
                                "\nucinewgame board rescuezarn\nd\nboardtypes\nchecklegalitymatedraw e2e3 " +
                                RescueZarnText + "\nconvertmovestosan fen " + RescueZarnText +
                                " moves e2e3\nucinewgame exchanges 0\nchecklegalitymatedraw e2e1 startpos moves\n";
    const std::string out = runRules(session).out;
    EXPECT_EQ(out, engineAnswers(session));
    // The board of the new game type shows its captives.
    EXPECT_NE(out.find("captive alive (white): 1"), std::string::npos) << out;
    EXPECT_EQ(runRules("d\n").out.find("captive"), std::string::npos);
}

// Once "ucinewgame board X" has set the game type, "startpos" is X's start
// position in both programs, as after "new X": it was the start position
// of the game type before, played under X's rules.
// A game type whose start has no Zarns is refused without bondsmen leaders:
// the type and the rules stay, and so does what "startpos" means.
TEST(RulesService, AStartWithoutLeadersIsRefused) {
    const RunResult r = runRules(
        "ucinewgame board rescuezarn bondsmenLeaders 0\nchecklegalitymatedraw g2f3 startpos moves\n");
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0], "? rescuezarn refused: the game starts without Zarns and needs bondsmen leaders");
    EXPECT_EQ(lines[1] + "\n", engineAnswers("checklegalitymatedraw g2f3 startpos moves\n")) << r.out;
    EXPECT_EQ(lines[1].substr(0, 4), "1 0 ");
}

TEST(RulesService, StartposIsTheStartOfTheGameTypeSet) {
    const std::string asText = std::string("checklegalitymatedraw d2d4 ") + RescueZarnText + "\n";
    const std::string expected = engineAnswers("new rescuezarn\n" + asText);
    const std::string verdict = expected.substr(expected.rfind("\n", expected.size() - 2) + 1);
    ASSERT_EQ(verdict.substr(0, 4), "1 0 ") << expected;

    const std::string session = "ucinewgame board rescuezarn\nchecklegalitymatedraw d2d4 startpos moves\n";
    EXPECT_EQ(runRules(session).out, verdict);
    EXPECT_EQ(engineAnswers(session), verdict);
    // The engine's own position too: the move is played, not refused.
    EXPECT_EQ(engineAnswers("ucinewgame board rescuezarn\nposition startpos moves d2d4\n"), "");
}

TEST(RulesService, DebugLogRecordsTheSession) {
    const std::string dir = makeWorkDir();
    const RunResult r =
        runProgram(programCommand("VARLOK_RULES"), "setoption name Use Debug Log value true\nisready\n", {}, dir);
    EXPECT_EQ(r.out, "readyok\n");
    EXPECT_EQ(readFile(dir + "/io_log.txt"), ">> isready\n<< readyok\n");
}

// In check, a capture onto a base-promotion square is generated without the
// promotion. A position text with the move in its moves is the position the
// move makes: Black has the replies that the move's own answer lists, and
// the algebraic texts run on past it.
TEST(RulesService, AMoveReplayedFromItsTextIsTheMovePlayed) {
    struct Case {
        const char* game;
        const char* position;
        const char* move;
        const char* replies;
        const char* san;
    };
    const Case cases[] = {
        {"", "8/1aJ5/j1A5/8/8/4S3/8/8 w 5 70", "c6b7", "a6a5 a6b5 ", "Axb7+"},
        {"", "JS6/nN6/n2j4/8/8/8/8/8 w 0 1", "b7a7", "a6a4 a6a5 a6b6 a6c6 a6a7 d6c5 d6d5 d6e5 d6c6 d6e6 d6e7 d6d7 ",
         "Nxa7"},
        {"", "JS6/nN6/n2j4/8/8/8/8/8 w 0 1", "b8a7", "a6a4 a6a5 a6b6 a6c6 a6a7 d6c5 d6d5 d6e5 d6c6 d6e6 d6e7 ",
         "Sxa7"},
        {"ucinewgame board magician\n", "J2S4/1a6/isS5/8/8/8/8/8 w 0 1", "c6b7", "a6b5 ", "Sxb7+"},
    };
    for (const Case& c : cases) {
        const std::string position = c.position;
        const std::string asked = std::string(c.game) + "checklegalitymatedraw " + c.move + " " + position +
                                  "\nchecklegalitymatedraw 0000 " + position + " moves " +
                                  c.move + "\nconvertmovestosan " + position + " moves " + c.move + "\n";
        const std::string out = runRules(asked).out;
        std::istringstream lines(out);
        std::string played, replayed, san;
        std::getline(lines, played);
        std::getline(lines, replayed);
        std::getline(lines, san);
        const std::vector<std::string> playedFields = answerFields(played), replayedFields = answerFields(replayed);
        ASSERT_EQ(playedFields.size(), 10u) << out;
        ASSERT_EQ(replayedFields.size(), 10u) << out;
        EXPECT_EQ(playedFields[0], "1 0 ") << c.position << " " << c.move;
        // The replies after the move (legalAfter) are the moves of the
        // replayed position (legalBefore); its threats are those after the move.
        EXPECT_EQ(replayedFields[4], playedFields[5]) << c.position << " " << c.move;
        EXPECT_EQ(replayedFields[2], playedFields[3]) << c.position << " " << c.move;
        EXPECT_EQ(playedFields[5], std::string(c.replies) + " ") << c.position << " " << c.move;
        EXPECT_EQ(san, std::string(c.san) + " ") << c.position << " " << c.move;
    }
}

// A Zarn_sword that takes an Archer under capture promotions becomes a
// Zarn_archer, which checks the White Zarn_sword beside it: the answer shows
// the threat and the "+", White's only reply steps out of reach, and a move
// list that leaves the leader en prise stops at the illegal move. A side led
// by two Bondsmen may not walk one into a tower when the other is then
// attacked, whichever of the two its position text lists first. The engine
// answers alike.
TEST(RulesService, PromotedLeaderChecksAndWalkInsAnswerAsTheRules) {
    const std::string session =
        "ucinewgame board basic capturePromotions 1\n"
        "checklegalitymatedraw b7a6 8/Ii6/A7/8/8/8/7W/8 b 0 1\n"
        "convertmovestosan 8/Ii6/A7/8/8/8/7W/8 b 0 1 moves b7a6 h2h3 a6a7\n"
        "convertmovestosan 8/Ii6/A7/8/8/8/7W/8 b 0 1 moves b7a6 a7b8\n"
        "ucinewgame board rescuegeneral capturePromotions 0\n"
        "checklegalitymatedraw c4d4 8/8/8/6A1/2f4f/8/8/K7 b 0 1\n"
        "checklegalitymatedraw c4d4 8/8/8/7f/2f3A1/8/8/K7 b 0 1 moves h5h4 g4g5\n";
    const std::string blackBondsmen = "c4c1 c4a2 c4b2 c4c2 c4d2 c4e2 c4a3 c4b3 c4c3 c4d3 c4e3 c4a4 c4b4 ";
    const std::string expected =
        "1 0 ^ ^[ a6 ] threatens [ b7 ] ^[ a6 ] threatens [ a7 ] ^b7a6 b7c6 b7a8 b7c8  ^a7b8  ^a6b7 a6a5 a6b5 a6b6 "
        "h2f1 h2g1 h2h1 h2f2 h2g2 h2f3 h2g3 h2h3 h2f4 h2g4 h2h4 a7a6 a7b8 a7b6  ^0 ^-K-xa6=J+ ^\n"
        "-K-xa6=J+  ?Illegal move...h2h3\n\n"
        "-K-xa6=J+ -K-b8=K+ \n"
        "0 0 ^ ^ ^ ^" + blackBondsmen +
        "h4h7 h4h6 c4a5 c4b5 c4c5 h4g6 c4a6 c4b6 c4c6 c4d6 c4c7 h4h1 h4f2 h4g2 h4h2 h4f3 h4g3 h4h3 h4e4 h4f4 h4g4 "
        "h4f5 h4g5 h4h5  ^ ^g5f4 g5g4 g5h4 g5f5 g5h5 g5f6 g5g6 g5h6 a1b1 a1d1  ^0 ^ ^\n"
        "0 0 ^ ^ ^ ^h4h1 h4f2 h4g2 h4h2 h4f3 h4g3 h4h3 h4e4 h4f4 h4g4 h4f5 h4g5 h4h5 h4g6 h4h6 h4h7 " + blackBondsmen +
        "c4c7 c4d6 c4a5 c4b5 c4c5 c4c6 c4a6 c4b6  ^ ^g5f4 g5g4 g5h4 g5f5 g5h5 g5f6 g5g6 g5h6 a1b1 a1d1  ^0 ^ ^\n";
    EXPECT_EQ(runRules(session).out, expected);
    EXPECT_EQ(engineAnswers(session), expected);
}

// A Black Warrior carrying Black's captive leaves Black's dropoff square by
// taking White's Zarn, one of White's two leaders: the Zarn released on d3
// checks the Bondsman left to lead White. The answer shows the threat and
// the "+", White's replies all save the Bondsman, and a move list that
// leaves it en prise stops at the illegal move. The engine answers alike.
TEST(RulesService, AReleasedZarnChecksTheLastLeader) {
    const std::string fen = "8/8/5S1G/5F2/2K4s/1f1w4/8/8 b 7 1 - 0 d3 1 TowerWhite { } BreachedWhite { } "
                            "TowerBlack { a1 a3 c7 } BreachedBlack { a3 } DropoffSquaresWhite { a1 h2 f7 } "
                            "DropoffSquaresBlack { d3 e3 g4 }";
    const std::string session = "ucinewgame board rescuezarn\n"
                                "checklegalitymatedraw d3c4 " + fen + "\n"
                                "convertmovestosan " + fen + " moves d3c4 h6g6 d3f5\n";
    const std::string expected =
        "1 0 ^ ^[ c4 ] threatens [ b3 ] ^[ d3 ] threatens [ f5 ] ^b3b1 b3d1 b3c4 d3c4  ^f5h7 f5h3 f5g4 f5h4 f5g5 "
        "f5h5 f5g7 f5d7 f5e7 f5f7  ^f6e5 f6g5 f6e7 f6g7 h6h5 h6g6 h6h7 f5f2 f5d3 f5e3 f5f3 f5g3 f5h3 f5d4 f5e4 f5f4 "
        "f5g4 f5h4 f5c5 f5d5 f5e5 f5g5 f5h5 f5d6 f5e6 f5g6 f5d7 f5e7 f5f7 f5g7 f5h7 c4c1 c4b2 c4c2 c4d2 c4a3 c4b3 "
        "c4c3 c4d3 c4e3 c4a4 c4b4 c4d4 c4e4 c4f4 c4a5 c4b5 c4c5 c4d5 c4e5 c4a6 c4b6 c4c6 c4d6 c4e6 c4f7  ^0 "
        "^Wxc4+ ^\n"
        "Wxc4+  ?Illegal move...h6g6\n\n";
    EXPECT_EQ(runRules(session).out, expected);
    EXPECT_EQ(engineAnswers(session), expected);
}
