// Lines that reach the engine while a search runs: "q" in the busy answer,
// busy answers among the search's own lines, the input/output log, option
// changes that must wait for the search's end, and "quit" with a table
// resize still waiting. Each test passes or fails the same way however
// the search and the command thread are scheduled; the ones about
// interleaving send many lines so that the unlucky moment comes often.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine_runner.h"

namespace varlok::testing {
namespace {

const std::string BusyAnswer = "WHITE is still making a move...please wait (type q to quit search)";

// A middle-game "magician" position that is no start position, so no
// opening move replaces the search.
const std::string MiddleGame = "wfw5/wks1ma2/wn1wa3/aa6/5AA1/4N2W/2AAMSKW/4WWFW w 8 1";

size_t countStarting(const std::string& text, const std::string& prefix) {
    size_t count = 0;
    for (const std::string& line : linesOf(text))
        count += line.rfind(prefix, 0) == 0;
    return count;
}

// The lines of the text that hold a line a front end or a person reads but
// not as a whole line of its own: part of another line, or with part of
// another in it.
std::string tornLines(const std::string& text) {
    static const std::regex bestmove("bestmove ([a-h][1-8][a-h][1-8]|\\(none\\)) ponder ([a-h][1-8][a-h][1-8]|\\(none\\))");
    static const std::regex result("  (WHITE|BLACK) moves [a-h][1-8]x?[a-h][1-8][a-z]?");
    static const std::regex undid("  Undid > [a-h][1-8][a-h][1-8][a-z]?");
    static const std::regex total("Total evaluation: -?[0-9.]+\\(-?[0-9]+\\) \\(v=-?[0-9]+\\)");
    std::string torn;
    for (const std::string& line : linesOf(text)) {
        const auto holds = [&](const char* part) { return line.find(part) != std::string::npos; };
        const bool whole = holds("is still making") ? line == BusyAnswer
                           : holds("Type ? for help") ? line == "Type ? for help"
                           : holds("readyok")         ? line == "readyok"
                           : holds("bestmove")        ? std::regex_match(line, bestmove)
                           : holds(" moves ")         ? std::regex_match(line, result)
                           : holds("Undid")           ? std::regex_match(line, undid)
                           : holds("Total evaluation") ? std::regex_match(line, total)
                           : holds("info ")           ? line.rfind("info ", 0) == 0
                                                      : true;
        if (!whole)
            torn += line + "\n";
    }
    return torn;
}

// One search thread and no opening book, then the steps.
std::vector<SessionStep> oneThreadThen(const std::vector<SessionStep>& steps) {
    std::vector<SessionStep> all = {{"setoption name Threads value 1", ""}, {"setoption name OwnBook value false", ""}};
    all.insert(all.end(), steps.begin(), steps.end());
    return all;
}

// The lines of each finished iteration and "bestmove", without the figures
// that depend on the machine's speed. The root move being searched and the
// bounds met on the way are shown only once the search has run for a while,
// so a slow machine shows more of them.
std::string searchLines(const RunResult& r) {
    std::string lines;
    for (const std::string& line : linesOf(afterGreeting(r))) {
        const bool shownLate = line.find(" currmove ") != std::string::npos
                               || line.find(" upperbound ") != std::string::npos
                               || line.find(" lowerbound ") != std::string::npos;
        if ((line.rfind("info ", 0) == 0 && !shownLate) || line.rfind("bestmove ", 0) == 0)
            lines += line + "\n";
    }
    return withoutNumbersAfter(lines, {" nps ", " time "});
}

// "q" ends a search as "stop" does, also one that has run out of iterations
// and waits for the front end: the search's answer must follow the busy
// answer, without another line from the front end to wake it. A search
// that missed the wake would never answer, and the session's guard would
// end it as hung.
TEST(WhileSearching, QEndsASearchThatWaitsForTheFrontEnd) {
    const struct {
        const char* position;
        const char* go;
        const char* searched;  // shown once the search has begun
    } cases[] = {
        // No root move at all: the search reports depth 0 and waits.
        {"position startpos", "go infinite searchmoves a1a2", "info depth 0 "},
        // A mate in one ends the iterations early.
        {"position fen k7/2N5/S7/8/5F2/8/8/6K1 w 0 1", "go infinite", "score mate 1 "},
        // A search still iterating.
        {"position startpos", "go infinite", "info depth 2 "},
    };
    for (const auto& c : cases) {
        const SessionResult r =
            engineSession(oneThreadThen({{c.position, ""}, {c.go, c.searched}, {"q", "bestmove "}}));
        const std::string out = afterGreeting(r);
        EXPECT_EQ(countStarting(out, BusyAnswer), 1u) << c.go << "\n" << out;
        EXPECT_EQ(countStarting(out, "bestmove "), 1u) << c.go << "\n" << out;
        EXPECT_LT(out.find(BusyAnswer), out.find("bestmove ")) << c.go;
        EXPECT_EQ(r.exitCode, 0) << endingOf(r);
    }
}

// Busy answers are written while the search writes its lines; each one must
// stay a line of its own. Many threads and lines per iteration keep the
// search writing while thousands of refused lines arrive.
TEST(WhileSearching, BusyAnswersNeverTearTheSearchLines) {
    constexpr int LinesPerBatch = 500;
    constexpr int Batches = 20;
    std::vector<SessionStep> steps = linesDuringASearch("position startpos", LinesPerBatch, Batches);
    const SessionResult r = engineSession(steps);
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);

    int busyCount = 0;
    int readyCount = 0;
    int bestCount = 0;
    for (const std::string& line : linesOf(afterGreeting(r))) {
        if (line == BusyAnswer)
            ++busyCount;
        else if (line == "readyok")
            ++readyCount;
        else if (line.rfind("bestmove ", 0) == 0)
            ++bestCount;
        else
            EXPECT_EQ(line.rfind("info depth ", 0), 0u) << line;
        EXPECT_TRUE(line == BusyAnswer || line.find("is still making") == std::string::npos) << line;
    }
    EXPECT_EQ(busyCount, LinesPerBatch * Batches);
    EXPECT_EQ(readyCount, Batches);
    EXPECT_EQ(bestCount, 1);
}

// "quit" ends the program without resizing the table: a resize asked for
// during the search and still waiting is dropped, also when the search has
// already ended when "quit" comes. A resize that ran would fill a table of
// 2048 MB, which the program's largest resident size shows (a measure of
// memory, not of time). Wine's processes are not the program's own, so
// there only the answers are checked.
TEST(WhileSearching, QuitNeverResizesTheTable) {
    const std::vector<SessionStep> search = {{"position fen " + MiddleGame, ""}, {"go infinite", "info depth 2 "}};
    const struct {
        const char* name;
        std::vector<SessionStep> then;
    } cases[] = {
        {"nothing asked", {{"stop", "bestmove "}, {"quit", ""}}},
        {"quit during the search", {{"setoption name Hash value 2048", ""}, {"quit", ""}}},
        {"quit after the search", {{"setoption name Hash value 2048", ""}, {"stop", "bestmove "}, {"quit", ""}}},
    };
    long plainPeakKb = 0;
    for (const auto& c : cases) {
        std::vector<SessionStep> steps = search;
        steps.insert(steps.end(), c.then.begin(), c.then.end());
        const SessionResult r = engineSession(oneThreadThen(steps));
        EXPECT_EQ(countStarting(r.out, "bestmove "), 1u) << c.name << "\n" << r.out;
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << endingOf(r);
        if (!engineIsNative())
            continue;
        ASSERT_GT(r.peakMemoryKb, 0) << c.name;
        if (plainPeakKb == 0)
            plainPeakKb = r.peakMemoryKb;
        else
            EXPECT_LT(r.peakMemoryKb, plainPeakKb + 1024 * 1024) << c.name;
    }
}

// With "Use Debug Log" on, each line read is in io_log.txt whole after
// ">> " and each line written whole after "<< ", even when lines arrive
// while the search writes: the two directions, each in its order, are
// exactly what was sent and what standard output shows.
TEST(WhileSearching, DebugLogKeepsEveryLineWhole) {
    std::vector<SessionStep> steps = {{"setoption name Use Debug Log value true", ""}};
    std::vector<std::string> sent;
    const auto send = [&](const std::string& line, WaitTexts waitFor) {
        steps.push_back({line, std::move(waitFor)});
        sent.push_back(line);
    };
    send("setoption name Threads value 1", "");
    send("setoption name OwnBook value false", "");
    send("setoption name MultiPV value 12", "");
    send("position fen " + MiddleGame, "");
    constexpr int Rounds = 50;
    for (int round = 0; round < Rounds; ++round) {
        send("go depth 3", "");
        for (int i = 0; i < 29; ++i)
            send("isready", "");
        send("isready", "bestmove ");
    }
    const SessionResult r = engineSession(steps);
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);
    EXPECT_EQ(countStarting(r.out, "bestmove "), size_t(Rounds));

    std::vector<std::string> read;
    std::vector<std::string> written;
    for (const std::string& line : linesOf(readFile(r.workDir + "/io_log.txt"))) {
        if (line.rfind(">> ", 0) == 0)
            read.push_back(line.substr(3));
        else if (line.rfind("<< ", 0) == 0)
            written.push_back(line.substr(3));
        else
            ADD_FAILURE() << "a line of neither direction: " << line;
    }
    EXPECT_EQ(read, sent);
    EXPECT_EQ(written, linesOf(afterGreeting(r)));
}

// An option that changes the evaluation, sent while a fixed-depth search
// runs, leaves that search alone: its lines are those of the search without
// the change. The next search, after a new game, is the one the option
// gives from the start. One thread makes each search the same every time.
TEST(WhileSearching, OptionChangesWaitForTheSearchToEnd) {
    const std::string position = "position fen " + MiddleGame;
    const std::string change = "setoption name Mobility (Middle Game) value 0";
    const std::string go = "go depth 12";

    const std::string plain = searchLines(engineSession(oneThreadThen({{position, ""}, {go, "bestmove "}})));
    const std::string changed =
        searchLines(engineSession(oneThreadThen({{change, ""}, {position, ""}, {go, "bestmove "}})));
    ASSERT_NE(plain, changed) << "the option must change the search";

    const SessionResult r = engineSession(oneThreadThen({{position, ""},
                                                         {go, "info depth 8 "},
                                                         {change, ""},
                                                         {"isready", "readyok"},
                                                         {"ucinewgame", "bestmove "},
                                                         {position, ""},
                                                         {go, "bestmove "}}));
    const std::string both = searchLines(r);
    const size_t second = both.find("info depth 1 ", both.find("bestmove "));
    ASSERT_NE(second, std::string::npos) << r.out;
    EXPECT_EQ(both.substr(0, second), plain);
    EXPECT_EQ(both.substr(second), changed);
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);
}

// Lines keep arriving while searches end: each is read before the end (the
// busy answer), while the search writes its last lines, or after them. No
// answer lands inside "bestmove" or a line of the answer to "eval", and
// "go" sent as soon as "bestmove" arrives is served, never refused as busy
// (a refused one would leave its round without "bestmove"). The lines of
// each round follow a "stop", so they arrive as that search ends.
TEST(WhileSearching, LinesArrivingAsASearchEndsLeaveBestmoveWhole) {
    constexpr int Rounds = 20;
    constexpr int LinesPerRound = 1000;
    std::vector<SessionStep> steps = oneThreadThen({{"position fen " + MiddleGame, ""}});
    for (int round = 0; round < Rounds; ++round) {
        steps.push_back({"go infinite", "info depth 1 "});
        steps.push_back({"stop", ""});
        for (int i = 1; i < LinesPerRound; ++i)
            steps.push_back({i == LinesPerRound / 2 ? "eval" : "", ""});
        steps.push_back({"", "bestmove "});
    }
    const SessionResult r = engineSession(steps);
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);
    const std::string out = afterGreeting(r);
    EXPECT_EQ(tornLines(out), "");
    EXPECT_EQ(countStarting(out, "bestmove "), size_t(Rounds));
    // Each line got one answer: refused, or served after the search.
    EXPECT_EQ(countStarting(out, BusyAnswer) + countStarting(out, "Type ? for help")
                  + countStarting(out, "Total evaluation: "),
              size_t(Rounds * LinesPerRound));
}

// The console's result line ("  WHITE moves ...") comes before the answer
// to any line read after the search: an empty line is refused as busy
// before it, and only after it answered with "Type ? for help". The lines
// of each round follow "q", so they arrive as that search ends (its end
// takes as long as reading hundreds of lines). "u" sent as soon as the
// result line arrives is served (a refused one would never
// answer "Undid") and brings back the same position for the next round.
TEST(WhileSearching, TheConsolesResultLineComesBeforeAnyLaterAnswer) {
    constexpr int Rounds = 16;
    constexpr int LinesPerRound = 2000;
    std::vector<SessionStep> steps = oneThreadThen({});
    for (int round = 0; round < Rounds; ++round) {
        steps.push_back({"g 60", "thinking..."});
        steps.push_back({"q", ""});
        for (int i = 1; i < LinesPerRound; ++i)
            steps.push_back({"", ""});
        steps.push_back({"", "  WHITE moves "});
        steps.push_back({"u", "  Undid > "});
    }
    const SessionResult r = engineSession(steps);
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);
    const std::string out = afterGreeting(r);
    EXPECT_EQ(tornLines(out), "");
    EXPECT_EQ(countStarting(out, "  WHITE moves "), size_t(Rounds));
    EXPECT_EQ(countStarting(out, "  Undid > "), size_t(Rounds));
    // "q" gets the busy answer too.
    EXPECT_EQ(countStarting(out, BusyAnswer) + countStarting(out, "Type ? for help"),
              size_t(Rounds * (LinesPerRound + 1)));
    bool searching = false;
    for (const std::string& line : linesOf(out)) {
        if (line == "thinking...") {
            searching = true;
        } else if (line.rfind("  WHITE moves ", 0) == 0) {
            searching = false;
        } else if (line == "Type ? for help") {
            EXPECT_FALSE(searching) << "an answer before the result line:\n" << out;
        }
    }
}

// The searches of an engine's answers, in order: the "info" lines of each
// and its "bestmove" line.
struct SearchAnswer {
    std::vector<std::string> info;
    std::string bestmove;
};

std::vector<SearchAnswer> searchAnswers(const std::string& text) {
    std::vector<SearchAnswer> searches(1);
    for (const std::string& line : linesOf(text)) {
        if (line.rfind("info ", 0) == 0) {
            searches.back().info.push_back(line);
        } else if (line.rfind("bestmove ", 0) == 0) {
            searches.back().bestmove = line;
            searches.emplace_back();
        }
    }
    searches.pop_back();
    return searches;
}

// Changes kept during searches come before every line read after them, also
// when a search ends as those lines arrive. Two changes take turns, each
// followed at once by a few searches whose lines tell which change they
// follow. The lines keep coming while searches run and end, so changes are
// kept and searches end among them all the time; the first search read
// after the end of the one running must already be under the change kept
// meanwhile. Every kept change is a chance for a search to slip in before
// it; the checks hold however the threads are scheduled.
TEST(WhileSearching, AChangeKeptDuringASearchComesBeforeTheNextSearch) {
    constexpr int Sessions = 3;
    // A sanitized engine searches many times slower: fewer turns keep its
    // run within minutes, and its slower threads widen the unlucky moment.
    const int Batches = std::getenv("VARLOK_ENGINE_SANITIZED") ? 3 : 10;
    constexpr int TurnsPerBatch = 40;
    constexpr int SearchesPerTurn = 5;
    // Each batch is read before the next one is sent ("readyok" is served
    // at once, also during a search), so neither pipe fills.
    const auto turns = [Batches](const std::string& position, const std::string (&change)[2], const std::string (&go)[2]) {
        std::vector<SessionStep> steps = oneThreadThen({{position, ""}});
        for (int batch = 0; batch < Batches; ++batch) {
            for (int turn = 0; turn < TurnsPerBatch; ++turn) {
                steps.push_back({change[turn % 2], ""});
                for (int i = 0; i < SearchesPerTurn; ++i)
                    steps.push_back({go[turn % 2], ""});
            }
            steps.push_back({"isready", "readyok"});
        }
        return steps;
    };

    // MultiPV 4 and 1, with root moves of their own: a search's first
    // depth-2 line names the turn it was started in, and four lines follow
    // each other only under MultiPV 4. A search cut short by the end of
    // input writes no partial block.
    const std::string multiPV[2] = {"setoption name MultiPV value 4", "setoption name MultiPV value 1"};
    const std::string goLines[2] = {"go depth 2 searchmoves h2f3 h2h4 g4f5 h3f3 h3h5",
                                      "go depth 2 searchmoves e3e4 d2c3 d2d3"};
    int checked[2] = {0, 0};
    for (int session = 0; session < Sessions; ++session) {
        const SessionResult r = engineSession(turns("position fen " + MiddleGame, multiPV, goLines));
        EXPECT_EQ(r.exitCode, 0) << endingOf(r);
        for (const SearchAnswer& search : searchAnswers(afterGreeting(r))) {
            const auto first = std::find_if(search.info.begin(), search.info.end(), [](const std::string& line) {
                return line.rfind("info depth 2 ", 0) == 0 && line.find(" multipv 1 pv ") != std::string::npos;
            });
            if (first == search.info.end())
                continue;
            const std::string move = first->substr(first->find(" pv ") + 4, 4);
            const bool underFour = goLines[0].find(move) != std::string::npos;
            const bool fourShown = first + 1 != search.info.end() && (first + 1)->find(" multipv 2 ") != std::string::npos;
            ++checked[underFour ? 0 : 1];
            EXPECT_EQ(fourShown, underFour) << "a search under the other MultiPV: " << *first;
            if (fourShown != underFour)
                break;
        }
    }
    // The first search of each session is read with the engine idle.
    EXPECT_GT(checked[0] + checked[1], 0);

    // New games of the basic and the magician type: the basic start's
    // Bondsman on e2 reaches c4, where the magician start's Magician plays
    // e2e1. The basic turns search to depth 1, the magician ones to depth 2.
    // The last search is not judged: the end of input may cut it short.
    const std::string newGame[2] = {"ucinewgame board basic", "ucinewgame board magician"};
    const std::string depths[2] = {"go depth 1 searchmoves e2c4 e2e1", "go depth 2 searchmoves e2c4 e2e1"};
    for (int session = 0; session < Sessions; ++session) {
        const SessionResult r = engineSession(turns("position startpos", newGame, depths));
        EXPECT_EQ(r.exitCode, 0) << endingOf(r);
        std::vector<SearchAnswer> searches = searchAnswers(afterGreeting(r));
        if (!searches.empty())
            searches.pop_back();
        for (const SearchAnswer& search : searches) {
            const bool basic = std::none_of(search.info.begin(), search.info.end(), [](const std::string& line) {
                return line.rfind("info depth 2 ", 0) == 0;
            });
            const std::string expected = basic ? "bestmove e2c4 " : "bestmove e2e1 ";
            EXPECT_EQ(search.bestmove.rfind(expected, 0), 0u) << "a search in the other start: " << search.bestmove;
            if (search.bestmove.rfind(expected, 0) != 0)
                break;
        }
    }
}

// "ponderhit" or "stop" sent right after "go" meets the search anywhere
// from its start to its stop point, where a ponder or infinite search that
// ended by itself waits: wherever it lands, the search answers with one
// "bestmove" and no further line. A search that missed it would wait for a
// "stop" that never comes, and the session's guard would end it as hung.
TEST(WhileSearching, PonderhitOrStopAtAnyMomentEndsTheSearch) {
    constexpr int Rounds = 20;
    const struct {
        const char* go;
        const char* release;
    } cases[] = {
        {"go ponder depth 1", "ponderhit"},
        {"go ponder depth 1", "stop"},
        {"go infinite depth 1", "stop"},
        {"go infinite", "stop"},
    };
    std::vector<SessionStep> steps = oneThreadThen({{"position fen " + MiddleGame, ""}});
    for (const auto& c : cases) {
        for (int round = 0; round < Rounds; ++round) {
            steps.push_back({c.go, ""});
            steps.push_back({c.release, "bestmove "});
        }
    }
    const SessionResult r = engineSession(steps);
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);
    EXPECT_EQ(countStarting(afterGreeting(r), "bestmove "), size_t(Rounds) * std::size(cases));
}

// Once a search has handed its position back, the command loop and the
// search's own last steps rewrite it (the console's next position, "eval",
// the next search's start) while the timer's node-limit check must no
// longer read it. Under ThreadSanitizer a race ends the engine at once;
// every build checks the answers.
TEST(WhileSearching, TheTimerLeavesAHandedBackPositionAlone) {
    constexpr int Rounds = 8;
    std::vector<SessionStep> steps = oneThreadThen({});
    for (int round = 0; round < Rounds; ++round) {
        steps.push_back({"g 1 nodes 3000", "  WHITE moves "});
        steps.push_back({"eval", "Total evaluation: "});
        steps.push_back({"u", "  Undid > "});
        steps.push_back({"bench 8 2 1000 current nodes", ""});
        steps.push_back({"eval", "Total evaluation: "});
        steps.push_back({"setoption name Threads value 1", ""});
    }
    const SessionResult r = engineSession(steps);
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);
    const std::string out = afterGreeting(r);
    // The benchmark's search writes the console's lines too.
    EXPECT_EQ(countStarting(out, "  WHITE moves "), size_t(2 * Rounds));
    EXPECT_EQ(countStarting(out, "Total evaluation: "), size_t(2 * Rounds));
    EXPECT_EQ(countStarting(r.errors, "Nodes searched  : "), size_t(Rounds)) << r.errors;
}

}  // namespace
}  // namespace varlok::testing
