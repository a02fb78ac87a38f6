// The engine's command loop as a front end and a person see it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine_runner.h"

using namespace varlok::testing;

namespace {

std::string idLine() {
    return std::string("Zarn 0.25") + (engineIs64Bit() ? " 64bit" : "") + " by the Varlok developers\n";
}

// Everything after the identification line and the loop's greeting (the
// start board and "Type ? for help").
std::string answers(const RunResult& r) {
    const std::string head = idLine();
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    return afterGreeting(r);
}

const char* const UciAnswer =
    "id name Zarn 0.25{64} by the Varlok developers\n"
    "id author the Varlok developers\n"
    "\n"
    "option name Book File type string default book.bin\n"
    "option name Best Book Move type check default false\n"
    "option name Contempt Factor type spin default 0 min -50 max 50\n"
    "option name Hash type spin default 32 min 4 max 8192\n"
    "option name Clear Hash type button\n"
    "option name Ponder type check default true\n"
    "option name OwnBook type check default true\n"
    "option name MultiPV type spin default 1 min 1 max 500\n"
    "option name Skill Level type spin default 20 min 0 max 20\n"
    "uciok\n";

std::string uciAnswer() {
    std::string a = UciAnswer;
    // The uci answer names the engine without " by ...": the author follows on its own line.
    a.replace(a.find(" by the Varlok developers"), 25, "");
    a.replace(a.find("{64}"), 4, engineIs64Bit() ? " 64bit" : "");
    return a;
}

const char* const HelpText =
    "m a2c3    [Moves piece from square A2 to C3]\n"
    "g         [computer makes move in 3s]\n"
    "g 6       [computer makes move in 6s]\n"
    "undo      [undo last move]\n"
    "redo      [redo last move]\n"
    "d         [display board]\n"
    "start     [go to the 1st move in the game (ie beginning)]\n"
    "start 3   [go to the 3rd move in the game]\n"
    "end       [go to the last move in the game]\n"
    "mt 8      [set move time in seconds (default 3s)]\n"
    "skill 1   [skill level 1 (easy), range is 1-12]\n"
    "hint      [display hint, only after computer has moved]\n"
    "save mygame [save game to file 'mygame']\n"
    "open mygame [load game from file 'mygame']\n"
    "new       [start new game, either basic, magician, powermagician,"
    "                                  rescuegeneral, rescuezarn]\n"
    "    ex:   new magician\n"
    "game      [show game options: basic, magician or powermagician]\n"
    "rules     [set game rules, ex exchanges on/off, swordscapturemounts on/off\n"
    "               capturePromotions on/off, magiciandemoteszarn on/off\n"
    "    ex:    rules noexchanges swordscapturemounts nomagiciandemoteszarn\n"
    "showmoves [shows all game moves made so far]\n"
    "sp <fen>  [setup board position from fen string]\n"
    "    ex:   sp 8/1k2A/a5K w 0 1  'will set up a board with 2 Zarns/2 Archers,\n"
    "                                with white to move...\n"
    "cc        [sets computer vs computer mode, type 'cc off' to turn mode off]\n"
    "mtb       [sets move time for BLACK, for computer vs computer mode]\n"
    "skillb    [sets skill level for BLACK, for computer vs computer mode]\n"
    "msglevel  [0=show no msgs,1=show search info/depth,2=legal moves&stats]\n"
    "setmem 64 [set size in MB of memory used, default 32MB, min 4MB]\n"
    "quit      [exits zarn]\n";

}  // namespace

TEST(CommandLoop, IdentificationComesFirstAndEndOfInputQuits) {
    const RunResult r = runEngine("");
    EXPECT_EQ(answers(r), "");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(CommandLoop, UciAnswerListsTheVisibleOptionsInOrder) {
    EXPECT_EQ(answers(runEngine("uci\n")), uciAnswer());
}

TEST(CommandLoop, HelpText) { EXPECT_EQ(answers(runEngine("?\n")), HelpText); }

TEST(CommandLoop, AnswersEachKindOfLine) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"isready\n", "readyok\n"},
        {"\n", "Type ? for help\n"},
        {"   \t \n", "Type ? for help\n"},
        {"isready\n\n", "readyok\nType ? for help\n"},  // an empty line never repeats a command
        {"Quit\n", "Unknown command: Quit\n"},
        {"dd  x\n", "Unknown command: dd  x\n"},
        {"q\n", "Unknown command: q\n"},
        {"perft\n", "Unknown command: perft\n"},  // "perft" needs its depth word
        {"  isready extra words\n", "readyok\n"},
        {"quit\nisready\n", ""},
        {"isready", "readyok\n"},  // a last line without a line end still counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(answers(runEngine(c.input)), c.expected) << "input: " << c.input;
}

TEST(CommandLoop, SetoptionAnswersOnlyUnknownNames) {
    const RunResult r = runEngine(
        "setoption name Foo value 3\n"
        "setoption name hash value 64\n"
        "setoption name Hash value 2\n"
        "setoption name Hash\n"
        "setoption name Ponder value TRUE\n"
        "setoption name Clear   Hash\n"
        "setoption name Mobility  (Middle   Game) value 99999999999999999999\n"
        "setoption name   Foo   Bar   value x\n"
        "setoption\n");
    EXPECT_EQ(answers(r), "No such option: Foo\nNo such option: Foo Bar\nNo such option: \n");
}

TEST(CommandLoop, ArgumentsRunOnceAsOneLine) {
    EXPECT_EQ(answers(runEngine("isready\n", {"isready"})), "readyok\n");
    EXPECT_EQ(answers(runEngine("", {"setoption", "name", "Foo"})), "No such option: Foo\n");
    // One empty argument makes the text " ": a line without a word.
    EXPECT_EQ(answers(runEngine("isready\n", {""})), "Type ? for help\n");
    EXPECT_EQ(runEngine("", {"uci"}).exitCode, 0);
}

TEST(CommandLoop, DebugLogRecordsBothDirectionsAndAppends) {
    const std::string dir = makeWorkDir();
    const std::string session =
        "setoption name Use Debug Log value true\n"
        "isready\n"
        "setoption name Use Debug Log value false\n"
        "isready\n";
    const RunResult first = runProgram(programCommand(), session, {}, dir);
    EXPECT_EQ(answers(first), "readyok\nreadyok\n");
    const std::string logged = ">> isready\n<< readyok\n>> setoption name Use Debug Log value false\n";
    EXPECT_EQ(readFile(dir + "/io_log.txt"), logged);

    // Switching it on again in a later run appends; end of input with the
    // log on ends the loop without an extra byte.
    const RunResult second = runProgram(programCommand(), "setoption name use debug log value true\nfoo\n", {}, dir);
    EXPECT_EQ(answers(second), "Unknown command: foo\n");
    EXPECT_EQ(readFile(dir + "/io_log.txt"), logged + ">> foo\n<< Unknown command: foo\n");
}

TEST(CommandLoop, DebugLogSwitchedWhileASearchWritesLeavesBothStreamsWhole) {
    // The search keeps writing while the log is switched on and off
    // thousands of times.
    const std::string on = "setoption name Use Debug Log value true";
    const std::string off = "setoption name Use Debug Log value false";
    constexpr int Batches = 20;
    std::vector<SessionStep> steps = linesDuringASearch(on + "\n" + off, 500, Batches);
    // Once the search has ended, one more logged exchange is fully known.
    steps.push_back({on, ""});
    steps.push_back({"isready", "readyok"});
    steps.push_back({off, ""});
    steps.push_back({"quit", ""});
    const SessionResult r = engineSession(steps);
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);
    EXPECT_EQ(r.errors, "");

    // Standard output: whole search lines, one answer per "isready" and
    // one best move, after the last search line.
    std::istringstream lines(afterGreeting(r));
    int readyCount = 0;
    int bestCount = 0;
    std::string last;
    for (std::string line; std::getline(lines, line); last = line) {
        if (line == "readyok")
            ++readyCount;
        else if (line.rfind("bestmove ", 0) == 0)
            ++bestCount;
        else
            EXPECT_EQ(line.rfind("info depth ", 0), 0u) << line;
    }
    EXPECT_EQ(readyCount, Batches + 1);
    EXPECT_EQ(bestCount, 1);
    EXPECT_EQ(last, "readyok");

    // The log: every line marked with its direction, and the exchange after
    // the search at its end.
    const std::string logged = readFile(r.workDir + "/io_log.txt");
    std::istringstream logLines(logged);
    for (std::string line; std::getline(logLines, line);)
        EXPECT_TRUE(line.rfind(">> ", 0) == 0 || line.rfind("<< ", 0) == 0) << line;
    const std::string tail = "isready\n<< readyok\n>> " + off + "\n";
    ASSERT_GE(logged.size(), tail.size());
    EXPECT_EQ(logged.substr(logged.size() - tail.size()), tail);
}

TEST(CommandLoop, DebugLogThatCannotBeOpenedLeavesTheConsoleWorking) {
    const std::string dir = makeWorkDir();
    // A folder in the way of the log file makes the open fail.
    ASSERT_EQ(std::system(("mkdir " + dir + "/io_log.txt").c_str()), 0);
    const RunResult r = runProgram(programCommand(), "setoption name Use Debug Log value true\nisready\n", {}, dir);
    EXPECT_EQ(answers(r), "readyok\n");
}
