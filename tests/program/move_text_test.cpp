// A move text names one move in every command that takes one, as a front
// end and a person meet it: the engine's own moves replay through "position
// ... moves", "convertmovestosan", the console and its backup file; a text
// that two legal moves share names the same one of them in
// "checklegalitymatedraw", "convertmovestosan", "searchmoves" and the
// console's "m", in the engine and in the rules service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine_runner.h"

namespace varlok::testing {
namespace {

// A carrier hands the captive to a Warrior it may not exchange with: the
// engine's best move, and a win at once in the first position.
const std::string HandOverWin = "7k/8/8/8/WI6/8/8/7F w 0 1 b4 Tower { d4 e4 d5 e5 } Breached { d4 }";
const std::string HandOver = "8/F3k3/I3s3/WA6/8/8/1n6/8 w 0 1 a6 Tower { d4 e4 d5 e5 } Breached { d4 }";

// What the console answers to "m": the move made, or why not.
const WaitTexts MoveAnswered = {"ok, moved", "Invalid Move", "?Illegal", "Game is"};

// The answer lines without the search's "info" lines.
std::string withoutInfo(const std::string& text) {
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("info ", 0) != 0)
            kept += line + "\n";
    return kept;
}

// The board drawings of a console answer, each from its first grid line to
// its state line.
std::vector<std::string> boardsOf(const std::string& text) {
    std::vector<std::string> boards;
    const std::string gridStart = " +---";
    const std::string fileLine = "---a---b---c---d---e---f---g---h--\n";
    for (size_t at = text.find(gridStart); at != std::string::npos; at = text.find(gridStart, at)) {
        const size_t files = text.find(fileLine, at);
        if (files == std::string::npos)
            break;
        const size_t end = text.find('\n', files + fileLine.size());
        boards.push_back(text.substr(at, end - at + 1));
        at = end;
    }
    return boards;
}

// The rank line of a board drawing, "6|-KS| . |..." for rank 6.
std::string rankOf(const std::string& board, int rank) {
    const size_t at = board.find(std::to_string(rank) + "|");
    return at == std::string::npos ? "" : board.substr(at, board.find('\n', at) - at);
}

// The algebraic field of a "checklegalitymatedraw" answer with its legal and
// game-over flags: "1 0 Mh2=H". The line ends "^phase ^san ^", and the
// algebraic text has no blank (a hand-over's has a "^" of its own).
std::string legalityAndSan(std::string answer) {
    if (answer.size() < 6 || answer.compare(answer.size() - 2, 2, " ^") != 0)
        return "no answer: " + answer;
    answer.resize(answer.size() - 2);
    return answer.substr(0, 4) + answer.substr(answer.rfind(" ^") + 2);
}

// The engine plays a hand-over whose squares also name an exchange it may
// not make; "position ... moves" with that move, the answer of
// "convertmovestosan" and the next search all go on from it.
TEST(MoveTexts, TheEnginesOwnHandOverReplays) {
    std::vector<SessionStep> steps = OneThreadNoBook;
    for (const std::string* fen : {&HandOverWin, &HandOver}) {
        const std::string move = fen == &HandOverWin ? "b4a4" : "a6a5";
        steps.push_back({"ucinewgame board rescuegeneral", ""});
        steps.push_back({"position fen " + *fen, ""});
        steps.push_back({"go depth 4", "bestmove"});
        steps.push_back({"position fen " + *fen + " moves " + move, ""});
        steps.push_back({"go depth 1", "bestmove"});
        steps.push_back({"convertmovestosan " + *fen + " moves " + move, ""});
    }
    const SessionResult r = engineSession(steps);
    EXPECT_EQ(withoutInfo(afterGreeting(r)),
              // A won game has no move left.
              "bestmove b4a4 ponder (none)\n"
              "bestmove (none) ponder (none)\n"
              "-K-a4^# \n"
              "bestmove a6a5 ponder e6d5\n"
              "bestmove e6d5 ponder a5a4\n"
              "-K-a5^ \n");
}

// The console plays the same hand-over, by "m" and by "g": the game goes on
// from it, "dms" names it, and the backup file replays it.
TEST(MoveTexts, TheConsoleGoesOnFromAHandOver) {
    const std::vector<SessionStep> steps = {
        {"setoption name Threads value 1", ""},
        {"new rescuegeneral", ""},
        {"sp " + HandOver, ""},
        {"m a6a5", MoveAnswered},
        {"d", ""},
        {"dms", "isSiege1Exchange"},
        {"open backup.txt", ""},
        {"m e6d5", MoveAnswered},
        {"sp " + HandOver, ""},
        // Depth 3, with a time limit no busy machine reaches.
        {"skill 3", ""},
        {"g 180", {"WHITE wins", "?Illegal"}},
        {"d", ""},
    };
    const SessionResult r = engineSession(steps);
    const std::string out = afterGreeting(r);
    EXPECT_EQ(out.find("Illegal"), std::string::npos) << out;
    const std::vector<std::string> boards = boardsOf(out);
    // new, sp, m, d, open, m, sp, g, d.
    ASSERT_EQ(boards.size(), 9u) << out;
    const std::string handedOver = boards[2];
    EXPECT_EQ(rankOf(handedOver, 6), "6|-KS| . |   | . | s | . |   | . |");
    EXPECT_EQ(rankOf(handedOver, 5), "5|@W | A |   | # | # | . |   | . |");
    EXPECT_NE(handedOver.find("BLACK to move, captive square: A5, last square: A6"), std::string::npos) << out;
    for (size_t i : {3u, 4u, 7u, 8u})
        EXPECT_EQ(boards[i], handedOver) << "board " << i << "\n" << out;
    EXPECT_EQ(rankOf(boards[5], 6), "6|-KS| . |   | . |   | . |   | . |") << out;
    EXPECT_NE(out.find("Move:IA6A5 dropoff:0,transfer:1,pickup:0,isDemotion:0,isPromotion:0,isExchange:0,"
                       "isSiege1Exchange:1\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ok, moved a6a5\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ok, moved e6d5\n"), std::string::npos) << out;
    EXPECT_NE(out.find("bestmove a6a5 ponder e6d5\n  WHITE moves a6xa5\n"), std::string::npos) << out;
}

// Texts that two legal moves share: each command takes the same move.
struct SharedText {
    const char* board;
    const char* fen;
    const char* text;
    const char* san;
};
const SharedText SharedTexts[] = {
    // A Magician's promotion and its plain step onto an empty base square.
    {"basic", "8/8/8/3K4/4N3/4n1s1/4Mmm1/4isFA b 17 1", "g2h2", "Mh2=H"},
    {"magician", "8/8/1M6/8/4k3/8/6S1/7I w 0 1", "b6b7", "Mb7=H"},
    // A carrier's exchange and its hand-over to the same partner.
    {"rescuegeneral", "JWis4/1m1S4/Hf1S4/2s4F/8/8/8/8 w 9 1 A8", "a8b8", "K-b8$K"},
    {"rescuegeneral", "3F4/8/a1ka4/N7/W7/1J1f4/8/2Sf4 w 0 1 b3 Tower { d4 e4 d5 e5 } Breached { d4 }", "b3a4",
     "K-a4$K"},
};

// The rules commands' input for a shared text and what they answer.
std::string rulesInput(const SharedText& c) {
    return std::string("ucinewgame board ") + c.board + "\nchecklegalitymatedraw " + c.text + " " + c.fen +
           "\nconvertmovestosan " + c.fen + " moves " + c.text + "\n";
}

std::string rulesAnswer(const std::string& out) {
    const size_t lineEnd = out.find('\n');
    if (lineEnd == std::string::npos)
        return "no answer: " + out;
    return legalityAndSan(out.substr(0, lineEnd)) + "\n" + out.substr(lineEnd + 1);
}

TEST(MoveTexts, ASharedTextNamesOneMoveInEveryCommand) {
    for (const SharedText& c : SharedTexts) {
        const std::string expected = std::string("1 0 ") + c.san + "\n" + c.san + " \n";
        EXPECT_EQ(rulesAnswer(engineAnswers(rulesInput(c))), expected) << c.fen;
        if (const char* rules = std::getenv("VARLOK_RULES"); rules && *rules) {
            EXPECT_EQ(rulesAnswer(runProgram(programCommand("VARLOK_RULES"), rulesInput(c)).out), expected) << c.fen;
        }

        // "searchmoves" with the text searches the move it names.
        std::vector<SessionStep> steps = OneThreadNoBook;
        steps.push_back({std::string("ucinewgame board ") + c.board, ""});
        steps.push_back({std::string("position fen ") + c.fen, ""});
        steps.push_back({std::string("go searchmoves ") + c.text + " depth 1", "bestmove"});
        const std::string answer = withoutInfo(afterGreeting(engineSession(steps)));
        EXPECT_EQ(answer.rfind(std::string("bestmove ") + c.text + " ponder ", 0), 0u) << c.fen << "\n" << answer;
    }
}

// The console's "m" shows the board of the move the game goes on from.
TEST(MoveTexts, TheConsoleShowsTheMoveItsGameGoesOnFrom) {
    const SessionResult r = engineSession({
        {"new magician", ""},
        {"sp 8/8/1M6/8/4k3/8/6S1/7I w 0 1", ""},
        {"m b6b7", MoveAnswered},
        {"d", ""},
    });
    const std::string out = afterGreeting(r);
    const std::vector<std::string> boards = boardsOf(out);
    // new, sp, m, d.
    ASSERT_EQ(boards.size(), 4u) << out;
    EXPECT_EQ(rankOf(boards[2], 7), "7|   | M+|   | . |   | . |   | . |") << out;
    EXPECT_EQ(boards[3], boards[2]) << out;
}

}  // namespace
}  // namespace varlok::testing
