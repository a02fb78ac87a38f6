// Rules that every command must tell alike: a "rescuezarn" dropoff is legal
// exactly when the mover's leader is safe on the board the move leaves or
// the mover is then led by two pieces, in check as out of it, a
// Zarn_archer that exchanges with its side's only Bondsman is judged as the
// Zarn it becomes, and a "rescuegeneral" win square on both colours' lists
// wins for White, in the judge and in the search; a "rescuezarn" captive
// carried onto the square of the other colour's captive, alive or dead,
// leaves one captive there, in the position text and in the repetition
// judged from the position key. Each legality case goes
// through "checklegalitymatedraw", "position ... moves",
// "convertmovestosan", the console's "m", "perft" and the search, in the
// engine and, for the commands it has, in the rules service.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine_runner.h"

namespace varlok::testing {
namespace {

struct LegalityCase {
    const char* board;  // the game type
    const char* fen;
    const char* move;
    const char* after;  // a move of the other side that exists only once the move is made
    bool legal;
    const char* san;
    int legalCount;  // legal moves of the position
    int plies;
    const char* leaves;  // perft of the position to that many plies
};

const std::vector<LegalityCase> DropoffCases = {
    // The Black Zarn takes White's Zarn_sword, the last White Zarn form, as
    // it drops White's captive off: the White Zarn that comes back on a6
    // attacks a8.
    {"rescuezarn", "I7/8/k7/8/8/8/4F3/8 b 0 1 A6 1 - 0 DropoffSquaresWhite { A6 }", "a6a8", "", false, "", 12, 3,
     "4118"},
    // The White Archer takes on c4 as it drops Black's captive off: it
    // stands between the Black Zarn released on b5 and the White Zarn.
    {"rescuezarn", "7f/8/8/1A6/2a5/8/4K3/8 w 0 1 - 0 B5 1 DropoffSquaresBlack { B5 }", "b5c4", "b5b6", true,
     "Axc4", 27, 2, "545"},
    // The same with the piece on c4 a Warrior that gives check.
    {"rescuezarn", "7f/8/8/1A6/2w5/8/4K3/8 w 0 1 - 0 B5 1 DropoffSquaresBlack { B5 }", "b5c4", "b5b6", true,
     "Axc4", 14, 2, "401"},
    // White, led by its Bondsman alone, carries its own captive on its
    // dropoff square a1. The Black Warrior's check from c3 is no mate: the
    // Bondsman takes it and leaves the captive as a Zarn, so White is led
    // by two pieces and may leave the Bondsman attacked by the Archer.
    {"rescuezarn", "7f/8/8/2w5/3a4/8/S6m/FS6 b 0 1 A1 1 - 1 BreachedWhite { H5 }", "c5c3", "a1c3", true, "Wc3+",
     42, 3, "11905"},
    {"rescuezarn", "7f/8/8/8/3a4/2w5/S6m/FS6 w 0 1 A1 1 - 1 BreachedWhite { H5 }", "a1c3", "d4c3", true, "Fxc3", 1,
     3, "572"},
};

// A Zarn_archer beside its side's only Bondsman trades ranks with it: the
// side is then led by one Zarn on the Zarn_archer's square.
const std::vector<LegalityCase> ZarnArcherExchangeCases = {
    // A Black Sword beside the White Zarn_archer on e2 cannot take the Zarn.
    {"magician", "7k/8/8/8/8/5s2/4J3/4F3 w 0 1", "e2e1", "h8g8", true, "K-e1$K", 23, 3, "7800"},
    // A Black Archer there can.
    {"magician", "7k/8/8/8/8/5a2/4J3/4F3 w 0 1", "e2e1", "", false, "", 22, 3, "9187"},
    // Black's Zarn_archer on f3 beside a White Sword, its captive on its
    // dropoff square h1.
    {"rescuezarn", "5F2/8/8/8/8/4fj2/6SM/7a b 0 1 - 1 H1 1 DropoffSquaresBlack { H1 B2 }", "f3e3", "g2f1", true,
     "K-e3$K", 36, 3, "20208"},
};


// The first line of text that starts with prefix, without its line end.
std::string lineStarting(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            return line;
    return "";
}

int wordCount(const std::string& text) {
    std::istringstream in(text);
    int n = 0;
    for (std::string word; in >> word;)
        ++n;
    return n;
}

// A "checklegalitymatedraw" answer for a legality case: legal or not, no
// end, the move among the legal moves before it exactly when legal, and the
// algebraic text.
void expectLegalityAnswer(const std::string& answer, const LegalityCase& c) {
    const std::vector<std::string> fields = answerFields(answer);
    ASSERT_EQ(fields.size(), 10u) << c.fen << "\n" << answer;
    EXPECT_EQ(fields[0], c.legal ? "1 0 " : "0 0 ") << c.fen;
    EXPECT_EQ(wordCount(fields[4]), c.legalCount) << c.fen << "\n" << answer;
    EXPECT_EQ((" " + fields[4]).find(std::string(" ") + c.move + " ") != std::string::npos, c.legal) << c.fen;
    EXPECT_EQ(fields[8], std::string(c.san) + " ") << c.fen << "\n" << answer;
}

// Each case in the engine: the judge, the position command, algebraic
// text, the search, the console and perft.
void expectEngineTellsAlike(const std::vector<LegalityCase>& cases) {
    for (const LegalityCase& c : cases) {
        const std::string fen = c.fen, move = c.move;
        std::vector<SessionStep> steps = OneThreadNoBook;
        steps.push_back({std::string("ucinewgame board ") + c.board, ""});
        steps.push_back({"checklegalitymatedraw " + move + " " + fen, ""});
        steps.push_back({"position fen " + fen + " moves " + move + (c.legal ? std::string(" ") + c.after : ""), ""});
        steps.push_back({"isready", "readyok"});
        steps.push_back({"convertmovestosan " + fen + " moves " + move, ""});
        steps.push_back({"position fen " + fen, ""});
        steps.push_back({"go depth 3 searchmoves " + move, "bestmove"});
        steps.push_back({"sp " + fen, "to move"});
        steps.push_back({"m " + move, {"ok, moved", "Invalid Move"}});
        steps.push_back({"sp " + fen, "to move"});
        steps.push_back({"perft " + std::to_string(c.plies), ""});
        steps.push_back({"isready", "readyok"});
        const SessionResult r = engineSession(steps);
        const std::string out = afterGreeting(r);

        expectLegalityAnswer(lineStarting(out, c.legal ? "1 " : "0 "), c);
        const std::string refused = "?Illegal move..." + move + ", fen file is broken, fix it..\n";
        EXPECT_EQ(out.find(refused) != std::string::npos, !c.legal) << c.fen << "\n" << out;
        EXPECT_EQ(out.find("?Illegal move...") != std::string::npos, !c.legal) << c.fen << "\n" << out;
        if (c.legal) {
            EXPECT_NE(out.find(std::string("\n") + c.san + " \n"), std::string::npos) << c.fen << "\n" << out;
            EXPECT_NE(out.find("\nbestmove " + move + " "), std::string::npos) << c.fen << "\n" << out;
            EXPECT_NE(out.find("\nok, moved " + move + "\n"), std::string::npos) << c.fen << "\n" << out;
        } else {
            EXPECT_NE(out.find("\n ?Illegal move..." + move + "\n\n"), std::string::npos) << c.fen << "\n" << out;
            EXPECT_NE(out.find("\nbestmove (none) ponder (none)\n"), std::string::npos) << c.fen << "\n" << out;
            EXPECT_NE(out.find("\nInvalid Move: " + move + "\n"), std::string::npos) << c.fen << "\n" << out;
        }
        // No diagnostic of a leader taken or of a broken board.
        EXPECT_EQ(out.find("Capture of"), std::string::npos) << c.fen << "\n" << out;
        EXPECT_NE(r.errors.find("\nPerft " + std::to_string(c.plies) + " leaf nodes: " + c.leaves + "\n"),
                  std::string::npos)
            << c.fen << "\n" << r.errors;
    }
}

// Each case in the rules service: the judge and algebraic text.
void expectRulesServiceTellsAlike(const std::vector<LegalityCase>& cases) {
    std::string input;
    for (const LegalityCase& c : cases)
        input += std::string("ucinewgame board ") + c.board + "\nchecklegalitymatedraw " + c.move + " " + c.fen +
                 "\nconvertmovestosan " + c.fen + " moves " + c.move + "\n";
    const RunResult r = runProgram(programCommand("VARLOK_RULES"), input);
    std::istringstream lines(r.out);
    for (const LegalityCase& c : cases) {
        std::string answer, san;
        ASSERT_TRUE(std::getline(lines, answer)) << r.out;
        expectLegalityAnswer(answer, c);
        ASSERT_TRUE(std::getline(lines, san)) << r.out;
        if (c.legal)
            EXPECT_EQ(san, std::string(c.san) + " ") << c.fen;
        else {
            EXPECT_EQ(san, std::string(" ?Illegal move...") + c.move) << c.fen;
            ASSERT_TRUE(std::getline(lines, san)) << r.out;
            EXPECT_EQ(san, "") << c.fen;
        }
    }
    std::string rest;
    EXPECT_FALSE(std::getline(lines, rest)) << r.out;
}

TEST(RescueRules, ADropoffIsLegalExactlyWhenTheLeaderIsSafeAfterwards) { expectEngineTellsAlike(DropoffCases); }

TEST(RulesService, ADropoffIsLegalExactlyWhenTheLeaderIsSafeAfterwards) { expectRulesServiceTellsAlike(DropoffCases); }

TEST(LeaderRules, AZarnArcherExchangeIsJudgedAsTheZarnItBecomes) { expectEngineTellsAlike(ZarnArcherExchangeCases); }

TEST(RulesService, AZarnArcherExchangeIsJudgedAsTheZarnItBecomes) {
    expectRulesServiceTellsAlike(ZarnArcherExchangeCases);
}

// "rescuegeneral" with h8 on both colours' win lists, and the captive carried
// by a Black Warrior on g7: the judge gives h8 to White, so Black's step
// there loses; the search claims no mate for either side, and Black does
// not step there.
const std::string SharedWinSquare =
    " g7 Tower { d4 e4 d5 e5 } Breached { e5 } WinSquaresWhite { h8 } WinSquaresBlack { h8 }";
const std::string WhiteToMove = "k7/6w1/8/8/8/8/8/K7 w 0 1" + SharedWinSquare;
const std::string BlackToMove = "k7/6w1/8/8/8/8/8/K7 b 0 1" + SharedWinSquare;

TEST(RescueRules, AWinSquareOnBothListsIsWhitesInTheSearchToo) {
    std::vector<SessionStep> steps = OneThreadNoBook;
    steps.push_back({"ucinewgame board rescuegeneral", ""});
    steps.push_back({"position fen " + WhiteToMove, ""});
    steps.push_back({"go depth 5", "bestmove"});
    steps.push_back({"position fen " + BlackToMove, ""});
    steps.push_back({"go depth 5", "bestmove"});
    // The console: the engine's move, then Black's step onto h8.
    steps.push_back({"sp " + WhiteToMove, "to move"});
    steps.push_back({"g 5 depth 5", " moves "});
    steps.push_back({"sp " + BlackToMove, "to move"});
    steps.push_back({"m g7h8", "Game is"});
    const std::string out = afterGreeting(engineSession(steps));

    std::vector<std::string> bestmoves;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find(" score mate "), std::string::npos) << line;
        if (line.rfind("bestmove ", 0) == 0)
            bestmoves.push_back(line);
    }
    ASSERT_EQ(bestmoves.size(), 3u) << out;
    EXPECT_NE(bestmoves[1].substr(0, 14), "bestmove g7h8 ") << out;  // the step that loses
    EXPECT_NE(out.find("\n  WHITE moves "), std::string::npos) << out;
    EXPECT_EQ(out.find(" wins in "), std::string::npos) << out;
    EXPECT_NE(out.find("\nGame is over, WHITE wins...\n"), std::string::npos) << out;
}

// "rescuezarn": White's captive died in its tower on h5 and kept that
// square; the tower is breached since. A Warrior on h7 carries Black's
// captive.
const std::string DeadCaptiveTowers =
    " TowerWhite { H5 H6  } BreachedWhite { H5 H6  } TowerBlack { A3 A4  } BreachedBlack { A3  } "
    "DropoffSquaresWhite { A1  } DropoffSquaresBlack { H8  } ";

struct OntoDeadCaptiveCase {
    const char* before;  // board, side, counters and captive fields
    const char* after;   // the same after h7h5
};

const OntoDeadCaptiveCase OntoDeadCaptiveCases[] = {
    // Black carries its own captive onto White's dead one: White's leaves
    // the board.
    {"1s2a3/w2a3w/a1wf4/8/3S1S2/1n1A1J2/8/8 b 10 1 H5  0  H7  1",
     "1s2a3/w2a4/a1wf4/7w/3S1S2/1n1A1J2/8/8 w 11 1 -  0  H5  1"},
    // White carries Black's captive onto its own dead one: Black's dies.
    {"1s2a3/w2a3W/a1wf4/8/3S1S2/1n1A1J2/8/8 w 10 1 H5  0  H7  1",
     "1s2a3/w2a4/a1wf4/7W/3S1S2/1n1A1J2/8/8 b 11 1 H5  0  -  0"},
};

TEST(RescueRules, ACaptiveCarriedOntoADeadCaptiveLeavesOneCaptiveThere) {
    for (const OntoDeadCaptiveCase& c : OntoDeadCaptiveCases) {
        const std::vector<SessionStep> steps = {
            {"ucinewgame board rescuezarn", ""},
            {"msglevel 2", "Message level"},
            {"sp " + std::string(c.before) + DeadCaptiveTowers, "to move"},
            {"m h7h5", {"ok, moved", "Invalid Move"}},
        };
        const std::string out = afterGreeting(engineSession(steps));
        EXPECT_NE(out.find("\nok, moved h7h5\n"), std::string::npos) << out;
        EXPECT_NE(out.find("\nFen: " + std::string(c.after) + DeadCaptiveTowers + "\n"), std::string::npos)
            << c.before << "\n" << out;
    }
}

// Black's Warrior goes h7-h5 with its captive (check) and back, White's
// Zarn_archer f3-e2 and back. Once White's dead captive has left h5, the
// position before the first h7-h5 does not come back: the third time on
// the board is that after the third round, not the second.
const std::string RoundsStart = std::string(OntoDeadCaptiveCases[0].before) + DeadCaptiveTowers;
const std::string Round = "h7h5 f3e2 h5h7 e2f3 ";

std::string roundsInput(int rounds) {
    std::string moves;
    for (int i = 0; i < rounds; ++i)
        moves += Round;
    moves.resize(moves.size() - 6);  // the last round's "e2f3 " is the move judged
    return "checklegalitymatedraw e2f3 " + RoundsStart + " moves " + moves + "\n";
}

void expectRepetitionAfterThreeRounds(const std::string& out) {
    const std::vector<std::string> lines = linesOf(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    const char* const reasons[] = {"", "", "three move repetition"};
    for (size_t i = 0; i < 3; ++i) {
        const std::vector<std::string> fields = answerFields(lines[i]);
        ASSERT_EQ(fields.size(), 10u) << lines[i];
        EXPECT_EQ(fields[0], "1 0 ") << lines[i];
        EXPECT_EQ(fields[1], std::string(reasons[i]) + " ") << "after " << i + 1 << " rounds\n" << lines[i];
    }
}

TEST(RescueRules, ADeadCaptiveThatLeftTheBoardTellsTheRepetition) {
    const std::string input =
        "ucinewgame board rescuezarn\n" + roundsInput(1) + roundsInput(2) + roundsInput(3);
    expectRepetitionAfterThreeRounds(afterGreeting(runEngine(input)));
}

TEST(RulesService, ADeadCaptiveThatLeftTheBoardTellsTheRepetition) {
    const std::string input =
        "ucinewgame board rescuezarn\n" + roundsInput(1) + roundsInput(2) + roundsInput(3);
    expectRepetitionAfterThreeRounds(runProgram(programCommand("VARLOK_RULES"), input).out);
}

}  // namespace
}  // namespace varlok::testing
