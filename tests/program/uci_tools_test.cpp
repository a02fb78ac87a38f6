// The rules-oracle commands ("checklegalitymatedraw", "convertmovestosan",
// "boardtypes") and the UCI "position" command as a front end sees them:
// whole answer lines of the real engine. Every expected move list was worked
// out from the movement rules, in generation order (piece types Sword,
// Assassin, Archer, Magician, Warrior, Bondsman, leader; pieces in the order
// the position text puts them; squares ascending), with a rejected move's
// place taken by the last move of the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_runner.h"

using namespace varlok::testing;

namespace {

std::string run(const std::string& input) { return engineAnswers(input); }

// One answer line of "checklegalitymatedraw".
struct Answer {
    bool legal;
    bool over;
    std::string drawReason, threatsBefore, threatsAfter, legalBefore, legalAfter, opponentBefore;
    int phase;
    std::string san;

    std::string line() const {
        std::string s = std::string(legal ? "1 " : "0 ") + (over ? "1 " : "0 ");
        for (const std::string* f : {&drawReason, &threatsBefore, &threatsAfter, &legalBefore, &legalAfter,
                                     &opponentBefore})
            s += "^" + *f + " ";
        return s + "^" + std::to_string(phase) + " ^" + san + " ^\n";
    }
};

// The answer to a position text that cannot be set up.
const char* const RejectedAnswer = "0 0 ^ ^ ^ ^ ^ ^ ^0 ^ ^\n";

const char* const StartText = "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1";

// Both sides of the start position are led by a Zarn and a Bondsman, so
// neither is royal: every pseudo-legal move is legal, also the Zarn's ride
// g2d5 next to Black's Zarn.
const char* const StartWhite =
    "f2e3 g3e3 g3f3 g4f3 g4f4 g4f5 g4g5 g4h5 h4g5 h4h5 d2c1 d2c2 d2c3 d2d3 d2e3 d1c1 d1c2 "
    "e2e1 e2f1 e2e3 g2e3 g2f3 g2e4 g2f4 g2d5 ";
const char* const StartBlack =
    "c7d6 b6c6 b6d6 e8f7 e8f8 e7d6 e7e6 e7f6 e7f7 e7f8 a5a4 a5b4 b5a4 b5b4 b5c4 b5c5 b5c6 "
    "d7c8 d7d8 d7d6 b7e4 b7c5 b7d5 b7c6 b7d6 ";
// White after g2f3: the freed g2 opens steps for the Assassin, four Warriors
// and the Bondsman, and the Magician may now also exchange with the Zarn.
const char* const WhiteAfterKf3 =
    "f2e3 g3g2 g4f4 g4f5 g4g5 g4h5 h4g5 h4h5 d2c1 d2c2 d2c3 d2d3 d2e3 d1c1 d1c2 "
    "e2e1 e2f1 e2f3 e2e3 h3g2 h2g2 f1g2 h1g2 g1g2 "
    "f3g2 f3c3 f3d3 f3e3 f3d4 f3e4 f3f4 f3d5 f3e5 f3f5 f3g5 f3c6 f3f6 ";

// A lone Black Zarn on a8 on an otherwise empty corner.
const char* const ZarnA8 = "a8a5 a8d5 a8a6 a8b6 a8c6 a8a7 a8b7 a8c7 a8b8 a8c8 a8d8 ";
// White Sword g1 and Zarn h1: the Sword blocks the Zarn's ride to e1.
const char* const SwordG1ZarnH1 = "g1f2 g1h2 h1f1 h1f2 h1g2 h1h2 h1f3 h1g3 h1h3 h1e4 h1h4 ";

const char* const StartBoard =
    "\n"
    " +---+---+---+---+---+---+---+---+\n"
    "8| w | f | w | w | a | . |   | . |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "7| w | k | s | m | a | . |   | . |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "6| w | n |   | . |   | . |   | . |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "5| a | a |   | . |   | . |   | . |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "4|   | . |   | . |   | . | A | A |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "3|   | . |   | . |   | . | N | W |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "2|   | . |   | A | M | S | K | W |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "1|   | . |   | A | W | W | F | W |\n"
    " +---+---+---+---+---+---+---+---+\n"
    "---a---b---c---d---e---f---g---h--\n"
    "WHITE to move\n"
    "\n";

}  // namespace

TEST(ToolCommands, BoardTypesListsTheFiveGameTypes) {
    EXPECT_EQ(run("boardtypes\n"), "basic magician powermagician rescuegeneral rescuezarn \n");
    EXPECT_EQ(run("boardtypes extra words\n"), "basic magician powermagician rescuegeneral rescuezarn \n");
}

TEST(ToolCommands, CheckLegalityMateDrawAnswers) {
    struct Case {
        std::string line;
        Answer answer;
    };
    const Case cases[] = {
        // The start position: a quiet leader move, then a move no piece can make.
        {"checklegalitymatedraw g2f3 startpos moves",
         {true, false, "", "", "", StartWhite, StartBlack, StartBlack, 128, "Kf3"}},
        {"checklegalitymatedraw g2g5 startpos moves",
         {false, false, "", "", "", StartWhite, "", StartBlack, 128, ""}},
        {"checklegalitymatedraw g2f3 " + std::string(StartText),
         {true, false, "", "", "", StartWhite, StartBlack, StartBlack, 128, "Kf3"}},
        // "startpos moves" plays the moves first: Black to move after g2f3.
        {"checklegalitymatedraw e7e6 startpos moves g2f3",
         {true, false, "", "", "", StartBlack, WhiteAfterKf3, WhiteAfterKf3, 128, "Ae6"}},
        {"checklegalitymatedraw g2f3 startpos moves g2f3",
         {false, false, "", "", "", StartBlack, "", WhiteAfterKf3, 128, ""}},
        // The Archer steps onto a base square, becomes a Warrior and mates the
        // Zarn_sword, which may not capture a mount.
        {"checklegalitymatedraw b6b7 i7/8/1A1K4/8/8/8/8/8 w 0 1",
         {true, true, "", "", "[ b7 ] threatens [ a8 ]",
          "b6a7 b6b7 b6a5 b6b5 b6c5 b6a6 b6c6 b6c7 d6a3 d6d3 d6g3 d6b4 d6c4 d6d4 d6e4 d6f4 d6b5 d6c5 d6d5 "
          "d6e5 d6f5 d6c6 d6e6 d6f6 d6g6 d6b7 d6c7 d6d7 d6e7 d6f7 d6b8 d6c8 d6d8 d6e8 d6f8 ",
          "", "", 0, "Ab7=W#"}},
        // Two bare Zarns: every move is drawn by material.
        {"checklegalitymatedraw h1g1 k7/8/8/8/8/8/8/7K w 0 1",
         {true, false, "not enough material for anyone to win", "", "",
          "h1e1 h1f1 h1g1 h1f2 h1g2 h1h2 h1f3 h1g3 h1h3 h1e4 h1h4 ", ZarnA8, ZarnA8, 0, "Kg1"}},
        // The hundredth ply without a capture, and the ply before it.
        {"checklegalitymatedraw g1f2 k7/8/8/8/8/8/8/6SK w 99 60",
         {true, false, "100 moves and no captures", "", "", SwordG1ZarnH1, ZarnA8, ZarnA8, 0, "Sf2"}},
        {"checklegalitymatedraw g1f2 k7/8/8/8/8/8/8/6SK w 98 60",
         {true, false, "", "", "", SwordG1ZarnH1, ZarnA8, ZarnA8, 0, "Sf2"}},
        // The start position comes back for the third time, and for the second.
        {"checklegalitymatedraw b8a8 k7/8/8/8/8/8/8/6SK w 0 1 moves h1h2 a8b8 h2h1 b8a8 h1h2 a8b8 h2h1",
         {true, false, "three move repetition", "", "",
          "b8b5 b8e5 b8a6 b8b6 b8c6 b8d6 b8a7 b8b7 b8c7 b8d7 b8a8 b8c8 b8d8 b8e8 ", SwordG1ZarnH1,
          SwordG1ZarnH1, 0, "Ka8"}},
        {"checklegalitymatedraw b8a8 k7/8/8/8/8/8/8/6SK w 0 1 moves h1h2 a8b8 h2h1",
         {true, false, "", "", "",
          "b8b5 b8e5 b8a6 b8b6 b8c6 b8d6 b8a7 b8b7 b8c7 b8d7 b8a8 b8c8 b8d8 b8e8 ", SwordG1ZarnH1,
          SwordG1ZarnH1, 0, "Ka8"}},
        // In check by an Archer: the Zarn's moves first, then the Sword's capture,
        // the refused flights g2, g3 and h3 filled from the end of the list.
        // Black's Archer would promote on its base squares g1, h1 and g2.
        {"checklegalitymatedraw g1h2 k7/8/8/8/8/8/7a/6SK w 0 1",
         {true, false, "", "[ h2 ] threatens [ h1 ]", "", "h1f1 h1f2 g1h2 h1h2 h1f3 h1e4 ", ZarnA8,
          "h2g1 h2h1 h2g2 h2g3 h2h3 " + std::string(ZarnA8), 0, "Sxh2"}},
        // The captive fields of a rescue text mean nothing in "magician": no
        // towers block, no win mark. After a3a4 the Archer guards a5, whose
        // place in Black's list goes to a8d8.
        {"checklegalitymatedraw a3a4 k7/8/8/8/8/A7/8/7K w 0 1 a3 Tower { D4 E4 D5 E5 } Breached { D4 }",
         {true, false, "", "", "", "a3a2 a3b2 a3b3 a3a4 a3b4 h1e1 h1f1 h1g1 h1f2 h1g2 h1h2 h1f3 h1g3 h1h3 h1e4 h1h4 ",
          "a8d8 a8d5 a8a6 a8b6 a8c6 a8a7 a8b7 a8c7 a8b8 a8c8 ", ZarnA8, 0, "Aa4"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.line + "\n"), c.answer.line()) << c.line;
}

TEST(ToolCommands, CheckLegalityMateDrawRejectsBadPositions) {
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"checklegalitymatedraw a1a2 8/8/8/8/8/8/8/8 w 0 1", "No white zarn on board\n"},
        {"checklegalitymatedraw", "No white zarn on board\n"},
        {"checklegalitymatedraw h1g1 kk6/8/8/8/8/8/8/7K w 0 1", "Two or more black zarns on board\n"},
        // Black's leader can be taken although White is to move.
        {"checklegalitymatedraw b7a8 i7/1A6/3K4/8/8/8/8/8 w 0 1", "BLACK leader capture error\n"},
        {"checklegalitymatedraw h1g1 k7/8/2W5/8/8/8/8/7K w 0 1", "BLACK leader capture error\n"},
        {"checklegalitymatedraw a8b8 k7/8/8/8/8/8/6a1/7K b 0 1", "WHITE leader capture error\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(std::string(c.line) + "\n"), std::string(c.expected) + RejectedAnswer) << c.line;
}

TEST(ToolCommands, AnAttackedLeaderIsRefusedByEveryReader) {
    // A position in which the side to move could take the other leader would
    // let a search capture it; "position" and "convertmovestosan" refuse it
    // with the reader's line as "checklegalitymatedraw" does.
    EXPECT_EQ(run("checklegalitymatedraw b7a8 i7/1A6/3K4/8/8/8/8/8 w 0 1\n"
                  "position fen i7/1A6/3K4/8/8/8/8/8 w 0 1\n"
                  "convertmovestosan i7/1A6/3K4/8/8/8/8/8 w 0 1\n"
                  "checklegalitymatedraw h1g1 k7/8/8/8/8/8/8/7K w 0 1\n"),
              std::string("BLACK leader capture error\n") + RejectedAnswer + "BLACK leader capture error\n" +
                  "BLACK leader capture error\n\n" +
                  (Answer{true, false, "not enough material for anyone to win", "", "",
                          "h1e1 h1f1 h1g1 h1f2 h1g2 h1h2 h1f3 h1g3 h1h3 h1e4 h1h4 ", ZarnA8, ZarnA8, 0, "Kg1"})
                      .line());
    // Swords and magicians never take a Zarn: such a text is read.
    EXPECT_EQ(run("position fen k7/1S6/1M6/8/8/8/8/7K w 0 1\nconvertmovestosan k7/1S6/1M6/8/8/8/8/7K w 0 1\n"),
              "<none>\n");
}

TEST(ToolCommands, ConvertMovesToSan) {
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"convertmovestosan k7/8/8/8/8/8/8/7K w 0 1", "<none>\n"},
        {"convertmovestosan k7/8/8/8/8/8/8/7K w 0 1 moves", "<none>\n"},
        // An exchange ($ and the Magician's new type), a jump, a move that needs
        // the rank digit (the Archer on d1 reaches c2 too), a plain step.
        {"convertmovestosan wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1 moves e2e1 b6d6 d2c2 e7e6",
         "Me1$H Nd6 A2c2 Ae6 \n"},
        {"convertmovestosan i7/8/1A1K4/8/8/8/8/8 w 0 1 moves b6b7", "Ab7=W# \n"},
        {"convertmovestosan k7/8/8/8/8/8/7a/6SK w 0 1 moves g1h2", "Sxh2 \n"},
        // An illegal move ends the list with its own line and an empty one.
        {"convertmovestosan k7/8/8/8/8/8/8/7K w 0 1 moves h1g1 a8b7 g1g1", "Kg1 Kb7  ?Illegal move...g1g1\n\n"},
        {"convertmovestosan k7/8/8/8/8/8/8/7K w 0 1 moves h1g1 a8a8", "Kg1  ?Illegal move...a8a8\n\n"},
        {"convertmovestosan i7/8/1A1K4/8/8/8/8/8 b 0 1 moves a8b7", " ?Illegal move...a8b7\n\n"},
        // A word that is no move ends the list quietly after the reader's line.
        {"convertmovestosan k7/8/8/8/8/8/8/7K w 0 1 moves h1g1 xx", "?Illegal move xx\nKg1 \n"},
        {"convertmovestosan k7/8/8/8/8/8/8/7K w 0 1 moves h1g1 c3c4", "Kg1 \n"},
        {"convertmovestosan 8/8/8/8/8/8/8/8 w 0 1", "No white zarn on board\n\n"},
        {"convertmovestosan", "No white zarn on board\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(std::string(c.line) + "\n"), c.expected) << c.line;
}

TEST(PositionCommand, AnswersOnlyBadMoves) {
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"position startpos", ""},
        {"position startpos moves", ""},
        {"position startpos moves g2f3 b7e4 e2e3", ""},
        {"position startpos g2f3", ""},  // the word after startpos is skipped
        {"position fen k7/8/8/8/8/8/8/7K w 0 1", ""},
        {"position fen k7/8/8/8/8/8/8/7K w 0 1 moves h1g1 a8b7", ""},
        {"position foo", ""},
        {"position", ""},
        {"position startpos moves g2g2", "?Illegal move...g2g2, fen file is broken, fix it..\n"},
        {"position startpos moves b7b6", "?Illegal move...b7b6, fen file is broken, fix it..\n"},
        {"position startpos moves g2g5", "?Illegal move...g2g5, fen file is broken, fix it..\n"},
        {"position startpos moves g2f3 g3e3", "?Illegal move...g3e3, fen file is broken, fix it..\n"},
        // Legal in shape, but the Zarn_sword would step next to the Archer.
        {"position fen i7/8/1A1K4/8/8/8/8/8 b 0 1 moves a8b7", "?Illegal move...a8b7, fen file is broken, fix it..\n"},
        {"position startpos moves a1a2", "?Illegal move a1a2\n"},
        {"position startpos moves g2f3 xyzw", "?Illegal move xyzw\n"},
        {"position startpos moves e2", "?Illegal move e2\n?Illegal move e2\n"},
        {"position fen 8/8/8/8/8/8/8/8 w 0 1", "No white zarn on board\n"},
        {"position fen 9/8/8/8/8/8/8/8 w 0 1", "Too many squares specified on rank 8, max is 8 squares per row\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(std::string(c.line) + "\n"), c.expected) << c.line;
}

TEST(PositionCommand, BoardShowsTheGameRecordNotThePositionCommand) {
    EXPECT_EQ(run("d\n"), StartBoard);
    EXPECT_EQ(run("position startpos moves g2f3\nd\n"), StartBoard);
    EXPECT_EQ(run("position fen k7/8/8/8/8/8/8/7K w 0 1\nd\n"), StartBoard);
    EXPECT_EQ(run("convertmovestosan k7/8/8/8/8/8/8/7K w 0 1 moves h1g1\nd\n"), std::string("Kg1 \n") + StartBoard);
}

TEST(PositionCommand, ToolCommandsWorkAfterAPositionCommand) {
    // checklegalitymatedraw reads its own position, not the one "position" set.
    EXPECT_EQ(run("position fen k7/8/8/8/8/8/8/7K w 0 1 moves h1g1\n"
                  "checklegalitymatedraw g2f3 startpos moves\n"),
              (Answer{true, false, "", "", "", StartWhite, StartBlack, StartBlack, 128, "Kf3"}).line());
}

// A "rescuegeneral" position with win squares of its own (b4 and g5), in
// which White's best line is a mate in 3 that needs them.
const std::string OwnWinSquares =
    "w1ws1a2/wk2a1h1/w2n4/a4A1A/4w1W1/6N1/2A2SKW/3A1WFW w 0 1 E4 Tower { D4 E4 D5 E5  } Breached { D4 E4  } "
    "WinSquaresWhite { B4  } WinSquaresBlack { G5  }";

// The last depth-5 line and what follows from "bestmove" on, without the
// clock's figures.
std::string searchResult(const std::string& out) {
    const size_t at = out.rfind("info depth 5 ");
    if (at == std::string::npos)
        return "no depth 5 in:\n" + out;
    const std::string line = out.substr(at, out.find('\n', at) - at);
    return withoutNumbersAfter(line, {" nps ", " time "}) + "\n" + out.substr(out.find("bestmove", at));
}

TEST(PositionCommand, ToolCommandsLeaveTheGamesSiegeSettingsAlone) {
    // The tool commands set up positions of their own, with the default
    // towers and win squares; the searched position keeps its own, before,
    // during and after a search.
    const std::vector<SessionStep> setUp = {{"setoption name Threads value 1", ""},
                                            {"setoption name OwnBook value false", ""},
                                            {"ucinewgame board rescuegeneral", ""},
                                            {"position fen " + OwnWinSquares, ""}};
    const std::string check = "checklegalitymatedraw h1h2 k7/8/8/8/8/8/8/7K w 0 1";
    std::vector<SessionStep> alone = setUp;
    alone.push_back({"go depth 5", "bestmove"});
    std::vector<SessionStep> withTools = setUp;
    for (const SessionStep& step : std::vector<SessionStep>{{check, "^"},
                                                            {"go infinite", "info depth 1 "},
                                                            {check, "^"},
                                                            {"d", "to move"},
                                                            {"stop", "bestmove"},
                                                            {"ucinewgame", ""},
                                                            {"position fen " + OwnWinSquares, ""},
                                                            {check, "^"},
                                                            {"go depth 5", "bestmove"}})
        withTools.push_back(step);

    const SessionResult expected = engineSession(alone);
    ASSERT_NE(expected.out.find("score mate 3 "), std::string::npos) << expected.out;
    const SessionResult r = engineSession(withTools);
    const std::string out = r.out.substr(r.out.find("bestmove") + 1);
    EXPECT_EQ(searchResult(out), searchResult(expected.out));
    EXPECT_EQ(r.exitCode, 0) << r.errors;
}
