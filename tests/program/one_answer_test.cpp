// Every command that takes a position text answers with its one line, also
// for the positions that once made the programs write reports of an
// inconsistency: a check by a carrier that could take the leader with a
// Dropoff once the turn passes, a living captive that stands on no carrier
// and in no tower, a leader inside a tower, and a position set up before the game type changed.
// "isready" follows each command, so the lines between two "readyok" are
// that command's answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine_runner.h"

namespace varlok::testing {
namespace {

struct PositionCase {
    const char* fen;          // a "rescuezarn" position text
    const char* move;         // a legal move of it
    const char* refusal;      // the reader's message for a text it refuses, or ""
    const char* opponentTakes;  // a Dropoff onto the leader in the opponent's list, or ""
};

const std::vector<PositionCase> Cases = {
    // The White Zarn_archer on c8 carries Black's captive on a dropoff
    // square of Black's and checks the Black leader on b8.
    {"hiJ5/8/8/8/8/F7/8/8 b 0 1 B8 1 C8 1 DropoffSquaresWhite { B8 } DropoffSquaresBlack { C8 }", "b8a7", "",
     "c8b8"},
    // A Black Warrior carries White's captive on e5 and checks the Zarn on e4.
    {"7k/8/8/4w3/4K3/8/8/8 w 0 1 E5 1 - 0 DropoffSquaresWhite { E5 }", "e4b1", "", ""},
    {"8/3g4/F7/1ws5/2k5/2h5/8/8 w 99 1 B5 1 C5 1 DropoffSquaresWhite { C4 B5 } DropoffSquaresBlack { C5 B6 }", "a6a8",
     "", ""},
    // White's living captive on the empty e4.
    {"wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1 e4 1 d5 1", "d2e4",
     "Error: captive on E4 is neither carried nor in a tower", ""},
    // White's Zarn inside its own tower, which the Black Magician could breach.
    {"7k/8/8/7K/8/5m2/8/8 b 0 1 - 1 - 1", "h8g8", "Error: leader on H5 stands in an unbreached tower", ""},
};

// The answers between the "readyok" lines, one list of lines per command.
std::vector<std::vector<std::string>> answersBetweenReadyoks(const std::string& out) {
    std::vector<std::vector<std::string>> answers(1);
    for (const std::string& line : linesOf(out)) {
        if (line == "readyok")
            answers.emplace_back();
        else
            answers.back().push_back(line);
    }
    return answers;
}

// One "checklegalitymatedraw" answer line, after the reader's message when
// it refuses the text.
void expectJudged(const std::vector<std::string>& lines, const PositionCase& c, bool legal) {
    if (*c.refusal) {
        ASSERT_EQ(lines, (std::vector<std::string>{c.refusal, "0 0 ^ ^ ^ ^ ^ ^ ^0 ^ ^"})) << c.fen;
        return;
    }
    ASSERT_EQ(lines.size(), 1u) << c.fen;
    const std::vector<std::string> fields = answerFields(lines[0]);
    ASSERT_EQ(fields.size(), 10u) << c.fen << "\n" << lines[0];
    EXPECT_EQ(fields[0], legal ? "1 0 " : "0 0 ") << c.fen << "\n" << lines[0];
    if (*c.opponentTakes) {
        EXPECT_NE((" " + fields[6]).find(std::string(" ") + c.opponentTakes + " "), std::string::npos)
            << c.fen << "\n" << lines[0];
    }
}

// One "convertmovestosan" answer: the move's text, or the reader's
// message and an empty line.
void expectConverted(const std::vector<std::string>& lines, const PositionCase& c) {
    if (*c.refusal) {
        EXPECT_EQ(lines, (std::vector<std::string>{c.refusal, ""})) << c.fen;
        return;
    }
    ASSERT_EQ(lines.size(), 1u) << c.fen;
    EXPECT_EQ(lines[0].find('?'), std::string::npos) << c.fen << "\n" << lines[0];
}

// The commands of the rules service that take a position text.
std::string rulesInput(const PositionCase& c) {
    const std::string fen = c.fen;
    return "ucinewgame board rescuezarn\nisready\n"
           "checklegalitymatedraw a1a1 " + fen + "\nisready\n"
           "checklegalitymatedraw " + c.move + " " + fen + "\nisready\n"
           "convertmovestosan " + fen + " moves " + c.move + "\nisready\n";
}

TEST(RulesService, EveryPositionCommandAnswersWithItsOneLine) {
    for (const PositionCase& c : Cases) {
        const RunResult r = runProgram(programCommand("VARLOK_RULES"), rulesInput(c));
        const auto answers = answersBetweenReadyoks(r.out);
        ASSERT_EQ(answers.size(), 5u) << c.fen << "\n" << r.out.substr(0, 3000) << endingOf(r);
        EXPECT_TRUE(answers[0].empty()) << c.fen;
        expectJudged(answers[1], c, false);
        expectJudged(answers[2], c, true);
        expectConverted(answers[3], c);
        EXPECT_TRUE(answers[4].empty()) << c.fen;
        EXPECT_EQ(r.exitCode, 0) << c.fen << "\n" << endingOf(r);
    }
}

TEST(OneAnswer, EveryPositionCommandOfTheEngineAnswersWithItsOneLine) {
    for (const PositionCase& c : Cases) {
        const std::string fen = c.fen;
        std::vector<SessionStep> steps = OneThreadNoBook;
        steps.push_back({"ucinewgame board rescuezarn", ""});
        steps.push_back({"isready", "readyok"});
        steps.push_back({"checklegalitymatedraw a1a1 " + fen, ""});
        steps.push_back({"isready", "readyok"});
        steps.push_back({"checklegalitymatedraw " + std::string(c.move) + " " + fen, ""});
        steps.push_back({"isready", "readyok"});
        steps.push_back({"convertmovestosan " + fen + " moves " + c.move, ""});
        steps.push_back({"isready", "readyok"});
        steps.push_back({"position fen " + fen, ""});
        steps.push_back({"isready", "readyok"});
        steps.push_back({"go depth 3", "bestmove"});
        steps.push_back({"isready", "readyok"});
        const SessionResult r = engineSession(steps);
        const auto answers = answersBetweenReadyoks(afterGreeting(r));
        ASSERT_EQ(answers.size(), 7u) << c.fen << "\n" << afterGreeting(r).substr(0, 3000) << endingOf(r);
        EXPECT_TRUE(answers[0].empty()) << c.fen;
        expectJudged(answers[1], c, false);
        expectJudged(answers[2], c, true);
        expectConverted(answers[3], c);
        // "position" answers nothing, or the reader's message.
        EXPECT_EQ(answers[4], *c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{})
            << c.fen;
        // The search: its "info" lines and one "bestmove" line, the last.
        ASSERT_FALSE(answers[5].empty()) << c.fen;
        for (size_t i = 0; i + 1 < answers[5].size(); ++i)
            EXPECT_EQ(answers[5][i].rfind("info ", 0), 0u) << c.fen << "\n" << answers[5][i];
        EXPECT_EQ(answers[5].back().rfind("bestmove ", 0), 0u) << c.fen << "\n" << answers[5].back();
        EXPECT_TRUE(answers[6].empty()) << c.fen;
    }
}

TEST(OneAnswer, PerftCountsOnlyAPositionTheReaderAccepts) {
    const char* perft = std::getenv("VARLOK_PERFT");
    if (!perft || !*perft)
        GTEST_SKIP() << "no varlok-perft in this build";
    for (const PositionCase& c : Cases) {
        const RunResult r = runProgram(perft, "", {"--type", "rescuezarn", "2", c.fen});
        const std::vector<std::string> lines = linesOf(r.out);
        ASSERT_EQ(lines.size(), 1u) << c.fen << "\n" << r.out.substr(0, 3000) << endingOf(r);
        if (*c.refusal)
            EXPECT_EQ(lines[0], c.refusal) << c.fen;
        else
            EXPECT_EQ(lines[0].find("leaves/s"), lines[0].size() - 8) << c.fen << "\n" << lines[0];
    }
}

// After "ucinewgame board X" the loop's position is X's start position:
// the search answers with a move of that position, not of the position set
// up under the game type before.
TEST(OneAnswer, ANewGameTypeStartsFromItsOwnStartPosition) {
    struct TypeChange {
        const char* before;     // the game type of the position set up first
        const char* position;   // that position
        const char* after;      // the new game type
    };
    const std::vector<TypeChange> changes = {
        {"rescuezarn", "position startpos", "rescuegeneral"},
        {"rescuezarn", "position startpos moves g2f3", "basic"},
        {"basic", "position startpos moves d1c2", "rescuezarn"},
    };
    for (const TypeChange& t : changes) {
        std::vector<SessionStep> steps = OneThreadNoBook;
        steps.push_back({std::string("ucinewgame board ") + t.before, ""});
        steps.push_back({t.position, ""});
        steps.push_back({std::string("ucinewgame board ") + t.after, ""});
        steps.push_back({"isready", "readyok"});
        steps.push_back({"go depth 5", "bestmove"});
        steps.push_back({"isready", "readyok"});
        // Without "board" the type and the position stay.
        steps.push_back({"ucinewgame", ""});
        steps.push_back({"go depth 2", "bestmove"});
        steps.push_back({"isready", "readyok"});
        steps.push_back({std::string("checklegalitymatedraw a1a1 startpos moves"), ""});
        steps.push_back({"isready", "readyok"});
        const SessionResult r = engineSession(steps);
        const auto answers = answersBetweenReadyoks(afterGreeting(r));
        ASSERT_EQ(answers.size(), 5u) << t.after << "\n" << afterGreeting(r).substr(0, 3000) << endingOf(r);
        ASSERT_EQ(answers[3].size(), 1u) << t.after;
        const std::string startMoves = " " + answerFields(answers[3][0])[4];
        for (const size_t i : {size_t(1), size_t(2)}) {
            ASSERT_FALSE(answers[i].empty()) << t.after;
            for (size_t j = 0; j + 1 < answers[i].size(); ++j)
                EXPECT_EQ(answers[i][j].rfind("info ", 0), 0u) << t.after << "\n" << answers[i][j];
            const std::string& best = answers[i].back();
            ASSERT_EQ(best.rfind("bestmove ", 0), 0u) << t.after << "\n" << best;
            const std::string move = best.substr(9, best.find(' ', 9) - 9);
            EXPECT_NE(startMoves.find(" " + move + " "), std::string::npos)
                << t.after << ": " << move << " is no move of its start position";
        }
    }
}

// The rules service's board is the new game type's start as well: in
// "rescuezarn" both Zarns start as captives, so no Zarn stands on it.
TEST(RulesService, ANewGameTypeShowsItsOwnStartPosition) {
    const RunResult r = runProgram(programCommand("VARLOK_RULES"),
                                   "convertmovestosan wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1 moves g2f3\n"
                                   "ucinewgame board rescuezarn\nd\n");
    ASSERT_NE(r.out.find("captive square (white): -"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("| k |"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("| K |"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace varlok::testing
