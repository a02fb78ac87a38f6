// Searches driven the way a front end drives them: "go" with each limit,
// "stop", "ponderhit", MultiPV and skill, the console "g", "bench" and
// "perft", each checked on the engine's exact answer lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine_runner.h"

namespace varlok::testing {
namespace {

// A middle-game "magician" position that is no start position, so no
// opening move replaces the search.
const std::string MiddleGame = "wfw5/wks1ma2/wn1wa3/aa6/5AA1/4N2W/2AAMSKW/4WWFW w 8 1";

// One search thread, no opening moves, an empty table: the same search
// every time.
const std::vector<SessionStep> Quiet = {
    {"setoption name Threads value 1", ""},
    {"setoption name OwnBook value false", ""},
    {"position fen " + MiddleGame, ""},
};

std::vector<SessionStep> quietThen(std::vector<SessionStep> steps) {
    std::vector<SessionStep> all = Quiet;
    all.insert(all.end(), steps.begin(), steps.end());
    return all;
}

// The lines that start with the prefix.
std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : linesOf(text))
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

// "nps" and "time" depend on the machine; everything else must not.
std::string withoutSpeed(const std::string& text) { return withoutNumbersAfter(text, {" nps ", " time "}); }

// The answer lines of a UCI search: "info" and "bestmove".
std::string searchLines(const RunResult& r) {
    std::string lines;
    for (const std::string& line : linesOf(afterGreeting(r)))
        if (line.rfind("info ", 0) == 0 || line.rfind("bestmove ", 0) == 0)
            lines += line + "\n";
    return withoutSpeed(lines);
}

// Asks the engine's own rules whether the move is legal in the position
// (the first number of the answer is 1 for a legal move).
bool legalIn(const std::string& positionText, const std::string& move) {
    const std::string out =
        afterGreeting(runEngine("checklegalitymatedraw " + move + " " + positionText + "\n"));
    return out.rfind("1 ", 0) == 0;
}

std::string bestMoveOf(const std::string& line) {
    std::istringstream words(line);
    std::string bestmove, move;
    words >> bestmove >> move;
    return move;
}

TEST(Search, FixedDepthIsTheSameSearchEveryTimeAndOnEveryBuild) {
    const SessionResult r = engineSession(quietThen({{"go depth 5", "bestmove"}}));
    EXPECT_EQ(searchLines(r),
              "info depth 1 seldepth 1 score cs 56 nodes 79 nps _ time _ multipv 1 pv h2f3\n"
              "info depth 2 seldepth 2 score cs 32 nodes 271 nps _ time _ multipv 1 pv h2f3 a5b4\n"
              "info depth 3 seldepth 3 score cs 48 nodes 721 nps _ time _ multipv 1 pv h2f3 a5b4 h1g3\n"
              "info depth 4 seldepth 4 score cs 28 nodes 1304 nps _ time _ multipv 1 pv h2f3 a5b4 h1g3 c8c6\n"
              "info depth 5 seldepth 5 score cs 48 nodes 3256 nps _ time _ multipv 1 pv h2f3 b5c5 g4f5 a6b4 h1g3\n"
              "bestmove h2f3 ponder b5c5\n");
    EXPECT_EQ(r.exitCode, 0);
}

// The rule words of "ucinewgame" change the piece values before the next
// position is set up: the first search after them is the search the same
// lines give once those values are in place, and no position carries values
// of the game before (which showed as a wrong score, or as diagnostic dumps
// where captures took more material than the position held).
TEST(Search, NewGameRuleWordsTakeEffectBeforeThePosition) {
    struct Case {
        const char* newGame;
        const char* position;
        const char* go;
        const char* lines;
    };
    const Case cases[] = {
        {"ucinewgame board basic bondsmenLeaders 0 basePromotions 0", "position fen 7k/8/8/8/8/8/1A6/K7 w 0 1",
         "go depth 5",
         "info depth 1 seldepth 1 score cs -100 nodes 17 nps _ time _ multipv 1 pv b2b1\n"
         "info depth 2 seldepth 2 score cs -100 nodes 34 nps _ time _ multipv 1 pv b2b1\n"
         "info depth 3 seldepth 2 score cs -100 nodes 51 nps _ time _ multipv 1 pv b2b1\n"
         "info depth 4 seldepth 2 score cs -100 nodes 68 nps _ time _ multipv 1 pv b2b1\n"
         "info depth 5 seldepth 2 score cs -100 nodes 85 nps _ time _ multipv 1 pv b2b1\n"
         "bestmove b2b1 ponder (none)\n"},
        {"ucinewgame board magician basePromotions 0 magicianExtendedDemotionSqs 2",
         "position fen k7/8/8/8/8/a7/MM6/7K b 0 1", "go depth 4",
         "info depth 1 seldepth 1 score cs -824 nodes 25 nps _ time _ multipv 1 pv a3b2 a2b2\n"
         "info depth 2 seldepth 2 score cs -824 nodes 60 nps _ time _ multipv 1 pv a3b2 a2b2\n"
         "info depth 3 seldepth 3 score cs -800 nodes 114 nps _ time _ multipv 1 pv a3b2 a2b2 a8c6\n"
         "info depth 4 seldepth 4 score cs -820 nodes 232 nps _ time _ multipv 1 pv a3b2 a2b2 a8c6 h1f2\n"
         "bestmove a3b2 ponder a2b2\n"},
    };
    for (const Case& c : cases) {
        const std::vector<SessionStep> search = {{c.newGame, ""}, {c.position, ""}, {c.go, "bestmove"}};
        std::vector<SessionStep> steps = {{"setoption name Threads value 1", ""},
                                          {"setoption name OwnBook value false", ""}};
        steps.insert(steps.end(), search.begin(), search.end());
        steps.insert(steps.end(), search.begin(), search.end());
        const SessionResult r = engineSession(steps);
        // Nothing but the two searches' lines: no diagnostic dump.
        EXPECT_EQ(withoutSpeed(afterGreeting(r)), std::string(c.lines) + c.lines) << c.newGame;
    }
}

// A crowded board whose material passes the range of one half of a packed
// score (sixteen Magician2s worth 2250 each) is evaluated without an
// overflow: White, far ahead, keeps clear of the 100-move draw.
TEST(Search, CrowdedBoardMaterialIsEvaluatedWhole) {
    const SessionResult r = engineSession({
        {"setoption name Threads value 1", ""},
        {"ucinewgame board basic powerMagicianExtendedDemotionSqs 2 swordsCaptureMounts 1", ""},
        {"position fen k7/8/8/8/8/8/8/K7 w 0 1", ""},
        {"go depth 1", "bestmove"},
        {"position fen 2H5/H3KHH1/2s3sH/s1HssH2/j1HH1H2/4Hs1s/HH2s3/1H2H1H1 w 99 22", ""},
        {"go depth 5", "bestmove"},
    });
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(withoutSpeed(afterGreeting(r)),
              "info depth 1 seldepth 1 score cs -100 nodes 13 nps _ time _ multipv 1 pv a1b1\n"
              "bestmove a1b1 ponder (none)\n"
              "info depth 1 seldepth 1 score cs 7418 nodes 213 nps _ time _ multipv 1 pv e7e5 g6f5\n"
              "info depth 2 seldepth 2 score cs 7418 nodes 404 nps _ time _ multipv 1 pv e7e5 g6f5\n"
              "info depth 3 seldepth 3 score cs 7403 nodes 5236 nps _ time _ multipv 1 pv e7e5 f3g2 g1g2 g2g1\n"
              "info depth 4 seldepth 4 score cs 7403 nodes 6193 nps _ time _ multipv 1 pv e7e5 f3g2 g1g2 g2g1\n"
              "info depth 5 seldepth 6 score cs 7403 nodes 55577 nps _ time _ multipv 1 pv e7e5 f3g2 c5e6 a5b6 g1g2 "
              "g2g1\n"
              "bestmove e7e5 ponder f3g2\n");
}

// Every line the search reports replays as a front end replays it: the
// capture onto the base square b7 that answers the check is no promotion,
// so Black's reply after it is legal in the replayed game.
TEST(Search, ReportedLinesReplayAsPositionMoves) {
    const std::string position = "position fen 8/1aJ5/j1A5/8/8/4S3/8/8 w 5 70";
    const SessionResult r =
        engineSession({{"setoption name Threads value 1", ""}, {position, ""}, {"go depth 6", "bestmove"}});
    const std::string lines = searchLines(r);
    const std::vector<std::string> infos = linesStarting(lines, "info depth ");
    ASSERT_EQ(infos.size(), 6u) << lines;
    EXPECT_EQ(bestMoveOf(linesStarting(lines, "bestmove ").at(0)), "c6b7") << lines;
    std::string replays;
    for (const std::string& info : infos) {
        const size_t pv = info.find(" pv ");
        ASSERT_NE(pv, std::string::npos) << info;
        replays += position + " moves" + info.substr(pv + 3) + "\n";
    }
    const std::string answers = engineAnswers(replays);
    EXPECT_EQ(answers, "") << lines;
}

TEST(Search, MultiPvShowsThatManyLinesPerIteration) {
    const SessionResult r =
        engineSession(quietThen({{"setoption name MultiPV value 3", ""}, {"go depth 2", "bestmove"}}));
    const std::string lines = searchLines(r);
    EXPECT_EQ(linesStarting(lines, "info depth 1 ").size(), 3u) << lines;
    EXPECT_EQ(linesStarting(lines, "info depth 2 ").size(), 3u) << lines;
    for (const char* pv : {" multipv 1 pv ", " multipv 2 pv ", " multipv 3 pv "})
        EXPECT_NE(lines.find(pv), std::string::npos) << pv;
    EXPECT_EQ(lines.find(" multipv 4 "), std::string::npos);
}

TEST(Search, ALowSkillShowsOneLineAndPlaysALegalMove) {
    const SessionResult r =
        engineSession(quietThen({{"setoption name Skill Level value 0", ""}, {"go depth 3", "bestmove"}}));
    const std::string lines = searchLines(r);
    EXPECT_EQ(linesStarting(lines, "info depth 3 ").size(), 1u) << lines;
    const std::vector<std::string> best = linesStarting(lines, "bestmove ");
    ASSERT_EQ(best.size(), 1u) << lines;
    EXPECT_TRUE(legalIn(MiddleGame, bestMoveOf(best[0]))) << best[0];
}

TEST(Search, SearchMovesRestrictTheRoot) {
    // After "searchmoves" every word is a move: "depth" and "1" match none.
    const SessionResult r = engineSession(quietThen({{"go searchmoves d2c3 depth 1", "bestmove"}}));
    const std::vector<std::string> best = linesStarting(r.out, "bestmove ");
    ASSERT_EQ(best.size(), 1u) << r.out;
    EXPECT_EQ(bestMoveOf(best[0]), "d2c3");
}

TEST(Search, InfiniteWaitsForStop) {
    const SessionResult r =
        engineSession(quietThen({{"go infinite", "info depth 3 "}, {"isready", "readyok"}, {"stop", "bestmove"}}));
    const std::string out = afterGreeting(r);
    const size_t ready = out.find("readyok");
    ASSERT_NE(ready, std::string::npos);
    EXPECT_EQ(out.find("bestmove"), out.rfind("bestmove")) << "one answer";
    EXPECT_GT(out.find("bestmove"), ready) << out;
}

TEST(Search, APonderSearchThatEndsByItselfWaitsForTheFrontEnd) {
    // Depth 2 is reached at once; the answer still waits for "ponderhit".
    for (const char* release : {"ponderhit", "stop"}) {
        const SessionResult r = engineSession(
            quietThen({{"go ponder depth 2", "info depth 2 "}, {"isready", "readyok"}, {release, "bestmove"}}));
        const std::string out = afterGreeting(r);
        EXPECT_GT(out.find("bestmove"), out.find("readyok")) << release << "\n" << out;
        EXPECT_EQ(linesStarting(out, "bestmove ").size(), 1u) << release;
    }
}

TEST(Search, PonderhitTurnsAPonderSearchIntoATimedOne) {
    // No "stop" follows: after "ponderhit" the clock alone ends the search.
    const SessionResult r =
        engineSession(quietThen({{"go ponder wtime 300 btime 300", ""}, {"ponderhit", "bestmove"}}));
    EXPECT_EQ(linesStarting(afterGreeting(r), "bestmove ").size(), 1u) << r.out;
}

TEST(Search, ExtremeClocksAreAnswered) {
    for (const char* go : {"go wtime 0 btime 0", "go movestogo 0 wtime 500 btime 500",
                           "go wtime -50 btime -50 movestogo -3", "go winc 2147483647 wtime 100 btime 100"}) {
        const SessionResult r = engineSession(quietThen({{go, "bestmove"}}));
        const std::vector<std::string> best = linesStarting(r.out, "bestmove ");
        ASSERT_EQ(best.size(), 1u) << go << "\n" << r.out;
        EXPECT_TRUE(legalIn(MiddleGame, bestMoveOf(best[0]))) << go << ": " << best[0];
    }
    // A clock of 2^31 - 1 ms: the budget is huge, "stop" ends it.
    const SessionResult r = engineSession(
        quietThen({{"go wtime 2147483647 btime 2147483647", "info depth 2 "}, {"stop", "bestmove"}}));
    EXPECT_EQ(linesStarting(r.out, "bestmove ").size(), 1u) << r.out;
}

TEST(Search, NoLegalMoveAnswersNoneWithoutAStalePonderMove) {
    // A search first leaves a ponder move behind; then White is mated.
    const SessionResult r = engineSession(quietThen(
        {{"go depth 2", "bestmove"}, {"position fen 7k/8/8/8/8/w7/2w5/K7 w 0 1", ""}, {"go depth 3", "bestmove"}}));
    const std::vector<std::string> best = linesStarting(r.out, "bestmove ");
    ASSERT_EQ(best.size(), 2u) << r.out;
    EXPECT_EQ(best[1], "bestmove (none) ponder (none)");
    EXPECT_EQ(linesStarting(r.out, "info depth 0 ").size(), 1u) << r.out;
}

TEST(Search, GoRightAfterBestmoveIsNeverRefused) {
    std::vector<SessionStep> steps = Quiet;
    for (int i = 0; i < 5; ++i)
        steps.push_back({"go depth 2", "bestmove"});
    const SessionResult r = engineSession(steps);
    EXPECT_EQ(r.out.find("is still making a move"), std::string::npos) << r.out;
    EXPECT_EQ(linesStarting(r.out, "bestmove ").size(), 5u);
}

// A UCI search ends by starting the console game afresh; a console move
// sent as soon as "bestmove" arrives must find that game complete. The
// sanitizer builds catch a record still being rewritten by the search
// thread (ThreadSanitizer on every run).
TEST(Search, ConsoleMoveRightAfterAUciSearchFindsTheFreshGame) {
    std::vector<SessionStep> steps = {{"setoption name Threads value 1", ""},
                                      {"setoption name OwnBook value false", ""}};
    for (int i = 0; i < 20; ++i) {
        steps.push_back({"go depth 1", "bestmove"});
        steps.push_back({"m d1c1", "ok, moved d1c1"});
    }
    const SessionResult r = engineSession(steps);
    EXPECT_EQ(linesStarting(r.out, "bestmove ").size(), 20u) << r.out;
    EXPECT_EQ(linesStarting(r.out, "ok, moved d1c1").size(), 20u) << r.out;
    EXPECT_EQ(r.out.find("is still making a move"), std::string::npos) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
}

TEST(Search, ManyGoStopCyclesWithEightThreads) {
    std::vector<SessionStep> steps = {{"setoption name Threads value 8", ""},
                                      {"setoption name OwnBook value false", ""},
                                      {"position fen " + MiddleGame, ""}};
    for (int i = 0; i < 100; ++i) {
        steps.push_back({"go infinite", ""});
        steps.push_back({"stop", "bestmove"});
    }
    const SessionResult r = engineSession(steps);
    const std::vector<std::string> best = linesStarting(r.out, "bestmove ");
    ASSERT_EQ(best.size(), 100u);
    std::vector<std::string> moves;
    for (const std::string& line : best)
        moves.push_back(bestMoveOf(line));
    std::sort(moves.begin(), moves.end());
    moves.erase(std::unique(moves.begin(), moves.end()), moves.end());
    for (const std::string& move : moves)
        EXPECT_TRUE(legalIn(MiddleGame, move)) << move;
    EXPECT_EQ(r.exitCode, 0);
}

TEST(Search, OptionsChangedDuringASearchWaitForItsEnd) {
    const SessionResult r = engineSession(quietThen({{"go infinite", "info depth 2 "},
                                                     {"setoption name Hash value 8", ""},
                                                     {"setoption name Clear Hash", ""},
                                                     {"setoption name Threads value 3", ""},
                                                     {"ucinewgame", ""},
                                                     {"isready", "readyok"},
                                                     {"stop", "bestmove"},
                                                     {"go depth 3", "bestmove"}}));
    EXPECT_EQ(linesStarting(r.out, "bestmove ").size(), 2u) << r.out;
    EXPECT_EQ(r.exitCode, 0);
}

// "d" and "convertmovestosan" set up the loop's position anew while a
// search runs whose root came from it (two moves back, within reach of the
// repetition test). Under ThreadSanitizer a search that still read the
// loop's records would end the engine with a report.
TEST(Search, PositionsSetUpDuringASearchLeaveItsRecordsAlone) {
    const std::string searched = "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 30 20 moves g2d5 b7c5";
    std::vector<SessionStep> steps = {{"setoption name Threads value 1", ""},
                                      {"setoption name OwnBook value false", ""},
                                      {"position fen " + searched, ""},
                                      {"go infinite", "info depth 3 "}};
    constexpr int Rounds = 20;
    for (int i = 0; i < Rounds; ++i) {
        steps.push_back({"d", " to move\n"});
        steps.push_back({"convertmovestosan " + searched, "Kd5 Kc5 \n"});
    }
    steps.push_back({"stop", "bestmove"});
    const SessionResult r = engineSession(steps);
    const std::string out = afterGreeting(r);
    EXPECT_EQ(linesStarting(out, "WHITE to move").size(), size_t(Rounds)) << out;
    EXPECT_EQ(linesStarting(out, "Kd5 Kc5 ").size(), size_t(Rounds)) << out;
    EXPECT_EQ(linesStarting(out, "bestmove ").size(), 1u) << out;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
}

// The split options change the search's splits only from the next search
// on: under ThreadSanitizer a change that reached the running search's
// splits would end the engine with a report.
TEST(Search, SplitOptionsChangedDuringASearchApplyToTheNext) {
    const SessionResult r = engineSession({{"setoption name Threads value 4", ""},
                                           {"setoption name Min Split Depth value 4", ""},
                                           {"setoption name OwnBook value false", ""},
                                           {"position fen " + MiddleGame, ""},
                                           {"go infinite", "info depth 5 "},
                                           {"setoption name Max Threads per Split Point value 6", ""},
                                           {"setoption name Min Split Depth value 5", ""},
                                           {"setoption name Threads value 2", ""},
                                           {"stop", "bestmove"},
                                           {"go depth 4", "bestmove"}});
    EXPECT_EQ(linesStarting(afterGreeting(r), "bestmove ").size(), 2u) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
}

TEST(Search, QuitEndsARunningSearch) {
    const SessionResult r = engineSession(quietThen({{"go infinite", "info depth 2 "}, {"quit", ""}}));
    EXPECT_EQ(linesStarting(r.out, "bestmove ").size(), 1u) << r.out;
    EXPECT_EQ(r.exitCode, 0);
}

// Mates are scored in moves; "go mate" stops once one is found in time.
TEST(Search, MatesAreScoredInMoves) {
    const struct {
        const char* fen;
        const char* go;
        const char* lastInfo;  // its start
        const char* bestmove;
    } cases[] = {
        {"k7/2N5/S7/8/5F2/8/8/6K1 w 0 1", "go depth 4", "info depth 4 seldepth 2 score mate 1 ",
         "bestmove a6b7 ponder (none)"},
        {"k7/2N5/S7/8/5F2/8/8/6K1 w 0 1", "go mate 1", "info depth 1 seldepth 2 score mate 1 ",
         "bestmove a6b7 ponder (none)"},
        {"7k/8/8/8/1WW3F1/8/8/4K3 w 0 1", "go depth 5", "info depth 5 seldepth 4 score mate 2 ",
         "bestmove b4d6 ponder h8h7"},
        {"7k/8/8/8/1WW3F1/8/8/4K3 w 0 1", "go mate 2", "info depth 2 seldepth 2 score mate 2 ",
         "bestmove b4d6 ponder h8h7"},
    };
    for (const auto& c : cases) {
        const SessionResult r = engineSession({{"setoption name Threads value 1", ""},
                                               {"setoption name OwnBook value false", ""},
                                               {std::string("position fen ") + c.fen, ""},
                                               {c.go, "bestmove"}});
        const std::vector<std::string> info = linesStarting(afterGreeting(r), "info depth ");
        ASSERT_FALSE(info.empty()) << r.out;
        EXPECT_EQ(info.back().rfind(c.lastInfo, 0), 0u) << c.go << "\n" << r.out;
        EXPECT_EQ(linesStarting(r.out, "bestmove ").front(), c.bestmove) << c.go;
    }
}

// A mate limit without a depth limit deepens to 4 plies a move at most: a
// position with no mate in range ends its search by itself. A depth limit
// given with it is the bound instead; a mate limit below 1 allows one
// iteration.
TEST(Search, AMateLimitWithNoMateInRangeEndsAtItsBound) {
    const struct {
        const char* go;
        const char* lastInfo;  // its start
    } cases[] = {
        {"go mate 1", "info depth 4 "},
        {"go mate 2 depth 3", "info depth 3 "},
        {"go mate -1", "info depth 1 "},
    };
    for (const auto& c : cases) {
        const SessionResult r = engineSession(quietThen({{c.go, "bestmove"}}));
        const std::vector<std::string> info = linesStarting(afterGreeting(r), "info depth ");
        ASSERT_FALSE(info.empty()) << c.go << "\n" << r.out;
        EXPECT_EQ(info.back().rfind(c.lastInfo, 0), 0u) << c.go << "\n" << r.out;
        EXPECT_EQ(info.back().find(" score mate "), std::string::npos) << c.go << "\n" << r.out;
        EXPECT_EQ(linesStarting(r.out, "bestmove ").size(), 1u) << c.go;
    }
}

// A node limit past 2^31 is a limit, not a word that ends the reading of
// the line (the search then stopped at once at depth 1), nor one dropped:
// without it "go" is a timed search with no clock, which stops at the end
// of its first iteration past its first millisecond, and nine plies of this
// position (some 58,000 nodes) take far longer. So the search reaches depth
// 9 only under the limit, and then waits for "stop". (That the count stops
// the search once it reaches such a limit is a unit test of the time check.)
TEST(Search, ANodeLimitPastTwoToThe31IsHonoured) {
    const SessionResult r =
        engineSession(quietThen({{"go nodes 3000000000", {"info depth 9 ", "bestmove"}}, {"stop", ""}}));
    const std::string out = afterGreeting(r);
    const size_t best = out.find("bestmove ");
    ASSERT_NE(best, std::string::npos) << out;
    EXPECT_LT(out.find("info depth 9 "), best) << out;
    EXPECT_EQ(linesStarting(out, "bestmove ").size(), 1u) << out;
    EXPECT_EQ(r.exitCode, 0);
}

// Every score a search reports is one: "cs" within the static values,
// "mate" with 1 to 50 moves ("info depth 0" reports a side already mated).
std::string scoresOutOfRange(const std::string& text) {
    std::string bad;
    for (const std::string& line : linesOf(text)) {
        const size_t at = line.find(" score ");
        if (at == std::string::npos || line.rfind("info depth 0 ", 0) == 0)
            continue;
        std::istringstream words(line.substr(at + 7));
        std::string kind;
        long n = 0;
        words >> kind >> n;
        const bool inRange = kind == "cs" ? std::labs(n) <= 15000 : kind == "mate" && n != 0 && std::labs(n) <= 50;
        if (!inRange)
            bad += line + "\n";
    }
    return bad;
}

const std::string CrowdedBoard = "7k/hhhh4/hhhh4/hhhh4/mmmm4/mmmm4/mmmm3S/mmmmK3 w 0 1";
const std::string CaptiveNextToHome = "8/8/6k1/8/8/2aw4/8/K7 b 0 1 d3 Tower { d4 e4 d5 e5 } Breached { d4 e4 d5 e5 } "
                                      "WinSquaresWhite { a4 } WinSquaresBlack { d4 }";

// Values that once left the range of scores made the first iteration
// search again and again, with no end: the material of a board crowded
// with one side's pieces overflowed the evaluation, and in "rescuegeneral"
// a side without a move, one step before Black carries the captive home
// (after c3b3), scored -30001. Each fixed-depth search ends with its lines.
TEST(Search, OutOfRangeValuesNoLongerRepeatTheFirstIteration) {
    const struct {
        const char* game;
        const std::string& fen;
        const char* go;
        const char* lines;
    } cases[] = {
        {"magician", CrowdedBoard, "go depth 3",
         "info depth 1 seldepth 1 score cs -10196 nodes 91 nps _ time _ multipv 1 pv e1d1 b3d1 d1d2\n"
         "info depth 2 seldepth 2 score cs -10196 nodes 654 nps _ time _ multipv 1 pv e1d1 b3d1 d1d2\n"
         "info depth 3 seldepth 3 score cs -10196 nodes 1744 nps _ time _ multipv 1 pv e1d1 b3d1 d1d2\n"
         "bestmove e1d1 ponder b3d1\n"},
        {"rescuegeneral", CaptiveNextToHome, "go depth 2",
         "info depth 1 seldepth 2 score mate 1 nodes 137 nps _ time _ multipv 1 pv d3d4\n"
         "info depth 2 seldepth 2 score mate 1 nodes 191 nps _ time _ multipv 1 pv d3d4\n"
         "bestmove d3d4 ponder (none)\n"},
        {"rescuegeneral", CaptiveNextToHome, "go depth 1 searchmoves c3b3",
         "info depth 1 seldepth 1 score mate 1 nodes 3 nps _ time _ multipv 1 pv c3b3\n"
         "bestmove c3b3 ponder (none)\n"},
    };
    for (const auto& c : cases) {
        const SessionResult r = engineSession({{"setoption name Threads value 1", ""},
                                               {"setoption name OwnBook value false", ""},
                                               {std::string("ucinewgame board ") + c.game, ""},
                                               {"position fen " + c.fen, ""},
                                               {c.go, "bestmove"}});
        EXPECT_EQ(searchLines(r), c.lines) << c.go << "\n" << c.fen;
        EXPECT_EQ(r.exitCode, 0);
    }
}

// The clock, "stop" and "quit" end the searches of these positions as any
// other: each answers once, and every score it reports is in range.
TEST(Search, TheClockAndStopEndSearchesOfUnusualPositions) {
    for (const char* game : {"magician", "rescuegeneral"}) {
        const std::string& fen = std::string(game) == "magician" ? CrowdedBoard : CaptiveNextToHome;
        const SessionResult r = engineSession({{"setoption name Threads value 1", ""},
                                               {"setoption name OwnBook value false", ""},
                                               {std::string("ucinewgame board ") + game, ""},
                                               {"position fen " + fen, ""},
                                               {"go movetime 1000", "bestmove"},
                                               {"go infinite", "info depth 2 "},
                                               {"stop", "bestmove"},
                                               {"go infinite", "info depth 2 "},
                                               {"quit", ""}});
        const std::string out = afterGreeting(r);
        EXPECT_EQ(linesStarting(out, "bestmove ").size(), 3u) << game << "\n" << out;
        EXPECT_EQ(scoresOutOfRange(out), "") << game;
        EXPECT_EQ(r.exitCode, 0) << game;
    }
}

// A leader sliding past a tower: the gives-check test says "check", but
// nobody is in check; the reply must be searched in its normal form.
TEST(Search, AMoveThatChecksNobodyIsNoCheck) {
    const std::string fen = "w1ws1a2/wk2a1h1/w2n4/a4A1A/4w1W1/6N1/2A2SKW/3A1WFW w 0 1 E4 Tower { D4 E4 D5 E5  } "
                            "Breached { D4 E4  } WinSquaresWhite { A4  } WinSquaresBlack { H5  }";
    const SessionResult r = engineSession({{"setoption name Threads value 1", ""},
                                           {"setoption name OwnBook value false", ""},
                                           {"ucinewgame board rescuegeneral", ""},
                                           {"position fen " + fen, ""},
                                           {"go depth 4 searchmoves g2e4", "bestmove"}});
    const std::string out = afterGreeting(r);
    EXPECT_EQ(out.find("InCheck"), std::string::npos) << out;
    EXPECT_EQ(out.find("score mate"), std::string::npos) << out;
    EXPECT_NE(out.find("bestmove g2e4 "), std::string::npos) << out;
}

// Positions where the rules once went wrong inside the search: a quiet
// check that handed the captive to an own piece although siege exchanges
// are off, a quiet pickup of the enemy's captive taken for a generator
// fault, a leader's check by promotion, a walk-in by one of two Bondsmen,
// and an enemy captive handed to an own piece from a dropoff square of the
// captive's colour, where every move drops it off. Each search answers with
// its "info" and "bestmove" lines only.
TEST(Search, RulesFaultPositionsSearchWithoutDiagnostics) {
    struct Case {
        const char* game;
        const char* fen;
        const char* go;
    };
    const Case cases[] = {
        {"ucinewgame board rescuezarn siegeExchanges 0", "8/8/8/8/8/6k1/1F6/W7 b 0 1 b2 1 - 0", "go depth 4"},
        {"ucinewgame board rescuezarn",
         "k7/8/8/5F2/8/8/8/8 w 0 1 f6 1 - 1 TowerWhite { f6 e6 } BreachedWhite { f6 } TowerBlack { e7 } "
         "BreachedBlack { e7 } DropoffSquaresWhite { c6 b3 } DropoffSquaresBlack { f1 }",
         "go depth 2"},
        {"ucinewgame board basic capturePromotions 1", "8/Ii6/A7/8/8/8/7W/8 b 0 1", "go depth 4"},
        {"ucinewgame board rescuegeneral", "8/8/8/7f/2f3A1/8/8/K7 b 0 1 moves h5h4 g4g5", "go depth 4"},
        {"ucinewgame board rescuezarn",
         "8/8/8/5k2/K7/M7/8/8 w 0 60 - 1 a3 1 TowerWhite { f1 } BreachedWhite { } TowerBlack { h4 } "
         "BreachedBlack { } DropoffSquaresWhite { } DropoffSquaresBlack { a3 }",
         "go depth 3"},
        {"ucinewgame board rescuezarn magicianExtendedDemotionSqs 2",
         "8/8/2K5/5k2/8/2M5/8/8 w 0 60 f1 1 c3 1 TowerWhite { f1 } BreachedWhite { } TowerBlack { h4 f6 b8 } "
         "BreachedBlack { } DropoffSquaresWhite { } DropoffSquaresBlack { a3 c7 c8 }",
         "go depth 9"},
    };
    for (const Case& c : cases) {
        const SessionResult r = engineSession({{"setoption name Threads value 1", ""},
                                               {"setoption name OwnBook value false", ""},
                                               {c.game, ""},
                                               {std::string("position fen ") + c.fen, ""},
                                               {c.go, "bestmove"}});
        const std::string out = afterGreeting(r);
        for (const std::string& line : linesOf(out))
            EXPECT_TRUE(line.rfind("info ", 0) == 0 || line.rfind("bestmove ", 0) == 0)
                << c.fen << "\n" << line;
        EXPECT_EQ(linesStarting(out, "bestmove ").size(), 1u) << c.fen << "\n" << out;
    }
}

// Exchanges counted before the legality test once drove a table index below
// zero here (the sanitizer build stops on it).
TEST(Search, MoveCountsNeverIndexBelowZero) {
    const SessionResult r =
        engineSession({{"setoption name Threads value 1", ""},
                       {"setoption name OwnBook value false", ""},
                       {"position fen wnw5/w1sm2a1/w1fk4/6A1/1a1W3A/3N2SW/2W1M3/1A2A1F1 b 4 1", ""},
                       {"go depth 8", "bestmove"}});
    EXPECT_EQ(linesStarting(afterGreeting(r), "bestmove ").size(), 1u) << r.out;
    EXPECT_EQ(r.exitCode, 0);
}

// A thread the system refuses ends the engine with its message and exit
// code 1, at once (it once waited forever for a lock the failed start held).
// The address-space limit that makes thread stacks fail works only on the
// plain native 64-bit build: wine, qemu and the sanitizers need more room.
TEST(Search, AThreadThatCannotBeCreatedEndsTheEngine) {
    if (!engineIsNative() || !engineIs64Bit() || std::getenv("VARLOK_ENGINE_SANITIZED"))
        GTEST_SKIP() << "needs the plain native 64-bit engine";
    const std::string command = "sh -c 'ulimit -v 150000; exec " + programCommand() + "'";
    const SessionResult r = runSession(command, {{"setoption name Threads value 64", ""}});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.errors.find("Failed to create thread number "), std::string::npos) << r.errors;
}

// --- The console game ---------------------------------------------------

// However soon the clock or "stop" ends a search, its answer is the best
// move of its last finished iteration ("info" line), never a move that no
// iteration has searched: a stop waits for the end of the first one.
TEST(Search, EveryAnswerComesFromAFinishedIteration) {
    std::vector<SessionStep> steps = Quiet;
    for (int i = 0; i < 8; ++i) {
        steps.push_back({"go wtime 1 btime 1", "bestmove"});
        steps.push_back({"go movetime 1", "bestmove"});
        steps.push_back({"go nodes 1", "bestmove"});
        steps.push_back({"go infinite", ""});
        steps.push_back({"stop", "bestmove"});
    }
    const SessionResult r = engineSession(steps);
    int answers = 0;
    std::string lastPv;
    for (const std::string& line : linesOf(afterGreeting(r))) {
        const size_t pv = line.find(" pv ");
        if (line.rfind("info depth ", 0) == 0 && pv != std::string::npos) {
            std::istringstream moves(line.substr(pv + 4));
            moves >> lastPv;
        } else if (line.rfind("bestmove ", 0) == 0) {
            ++answers;
            EXPECT_EQ(bestMoveOf(line), lastPv) << "answer " << answers << ": " << line;
            lastPv = "(no iteration)";
        }
    }
    EXPECT_EQ(answers, 32) << r.out;
    EXPECT_EQ(r.exitCode, 0);
}

// The ponder move searched for after the search (its line had only the
// move) is the best reply of a one-ply search, also when "stop" or "quit"
// ended the search: a5b4, as "go depth 1" after h2f3 finds, where the first
// reply generated is c7d8.
TEST(Search, ThePonderMoveIsSearchedAfterAStop) {
    const SessionResult reply = engineSession({{"setoption name Threads value 1", ""},
                                               {"setoption name OwnBook value false", ""},
                                               {"position fen " + MiddleGame + " moves h2f3", ""},
                                               {"go depth 1", "bestmove"}});
    const std::vector<std::string> replyBest = linesStarting(reply.out, "bestmove ");
    ASSERT_EQ(replyBest.size(), 1u) << reply.out;
    EXPECT_EQ(bestMoveOf(replyBest[0]), "a5b4");

    for (const char* end : {"stop", "quit"}) {
        const SessionResult r =
            engineSession(quietThen({{"go ponder depth 1", "info depth 1 "}, {"isready", "readyok"}, {end, "bestmove"}}));
        EXPECT_EQ(linesStarting(r.out, "bestmove "), std::vector<std::string>{"bestmove h2f3 ponder a5b4"})
            << end << "\n" << r.out;
        EXPECT_EQ(r.exitCode, 0) << end;
    }
}

// "searchmoves" restricts the random opening move as it restricts the book
// move and the search: at the start position with "OwnBook" on, only the
// moves named are played.
TEST(Search, ARandomOpeningMoveIsOneOfTheSearchMoves) {
    std::vector<SessionStep> steps = {{"setoption name Threads value 1", ""},
                                      {"setoption name OwnBook value true", ""}};
    for (int i = 0; i < 6; ++i)
        steps.push_back({"go depth 1 searchmoves h4h5", "bestmove"});
    for (int i = 0; i < 6; ++i)
        steps.push_back({"go depth 1 searchmoves g4f3 h4h5", "bestmove"});
    const SessionResult r = engineSession(steps);
    const std::vector<std::string> best = linesStarting(r.out, "bestmove ");
    ASSERT_EQ(best.size(), 12u) << r.out;
    for (size_t i = 0; i < best.size(); ++i) {
        const std::string move = bestMoveOf(best[i]);
        if (i < 6)
            EXPECT_EQ(move, "h4h5") << best[i];
        else
            EXPECT_TRUE(move == "g4f3" || move == "h4h5") << best[i];
    }
}

// A UCI search plays in the front end's position, not in the console game:
// the console's backup keeps the game that was played.
TEST(Search, AUciSearchLeavesTheConsoleBackupAlone) {
    const SessionResult r = engineSession({{"setoption name Threads value 1", ""},
                                           {"m d2d3", "ok, moved d2d3"},
                                           {"position fen " + MiddleGame, ""},
                                           {"go depth 3", "bestmove"},
                                           {"isready", "readyok"}});
    EXPECT_EQ(linesStarting(r.out, "bestmove ").size(), 1u) << r.out;
    const std::string backup = readFile(r.workDir + "/backup.txt");
    EXPECT_EQ(backup.substr(backup.find(" startpos moves")), " startpos moves d2d3\n") << backup;
}

TEST(ConsoleSearch, GPlaysTheMoveRecordsItAndGivesAHint) {
    const SessionResult r = engineSession({{"setoption name Threads value 1", ""},
                                           {"sp " + MiddleGame, ""},
                                           {"g 5 depth 3", "  WHITE moves "},
                                           {"hint", "Hint"},
                                           {"showmoves", ""},
                                           {"d", "BLACK to move"}});
    const std::string out = afterGreeting(r);
    const size_t thinking = out.find("thinking...\n\n");
    ASSERT_NE(thinking, std::string::npos) << out;
    // The board after the move, the "bestmove" line, the console line.
    const size_t board = thinking + 13;
    const size_t boardEnd = out.find("BLACK to move\n\n", board);
    ASSERT_NE(boardEnd, std::string::npos) << out;
    const std::string after = out.substr(board, boardEnd + 15 - board);
    const std::string rest = out.substr(boardEnd + 15);
    EXPECT_EQ(rest.substr(0, rest.find("  Hint")), "bestmove h2f3 ponder a5b4\n  WHITE moves h2f3\n") << rest;
    EXPECT_NE(rest.find("  Hint a5b4\n"), std::string::npos) << rest;
    EXPECT_NE(rest.find("\n1.. h2f3\n"), std::string::npos) << rest;
    // "d" shows the game after the engine's move: the board the search showed.
    EXPECT_NE(rest.find(after), std::string::npos) << rest;
    EXPECT_NE(readFile(r.workDir + "/backup.txt").find("startpos moves h2f3"), std::string::npos);
}

TEST(ConsoleSearch, MatesEndTheGameOrAreAnnounced) {
    const SessionResult r = engineSession({{"setoption name Threads value 1", ""},
                                           {"sp 7k/8/8/8/1WW3F1/8/8/4K3 w 0 1", ""},
                                           {"g 5 depth 5", "  WHITE moves "},
                                           {"sp k7/2N5/S7/8/5F2/8/8/6K1 w 0 1", ""},
                                           {"g 5 depth 3", "Game is over"},
                                           {"g", "can't move"}});
    const std::string out = afterGreeting(r);
    EXPECT_NE(out.find("  WHITE moves b4d6\n\nWHITE wins in 2 move(s)...\n"), std::string::npos) << out;
    EXPECT_NE(out.find("bestmove a6b7 ponder (none)\n\nGame is over, WHITE wins...\n"), std::string::npos) << out;
    // The next "g" finds no move to make.
    EXPECT_NE(out.find("Game is over, WHITE wins...\nBLACK can't move, game is over\n"), std::string::npos) << out;
}

// Without random opening moves the game is the same every time (one
// thread, fixed depths), so it always ends the same way: decisively.
TEST(ConsoleSearch, ComputerAgainstComputerPlaysAGameToItsEnd) {
    std::vector<SessionStep> steps = {{"setoption name Threads value 1", ""},
                                      {"setoption name OwnBook value false", ""},
                                      {"new basic", ""},
                                      {"cc", ""},
                                      {"skill 1", ""},
                                      {"skillb 2", ""}};
    for (int ply = 0; ply < 400; ++ply)
        steps.push_back({"g", {"  WHITE moves ", "  BLACK moves ", "Game is", "game is over"}});
    const SessionResult r = engineSession(steps);
    const std::string out = afterGreeting(r);
    const size_t end = out.find("Game is over, ");
    ASSERT_NE(end, std::string::npos) << "a game at depths 1 and 2 ends well within 400 plies:\n" << out;
    EXPECT_EQ(out.find("Invalid"), std::string::npos);
    EXPECT_EQ(out.find("!!"), std::string::npos) << "no diagnostic";
    // After the end no move is played: every further "g" is refused.
    EXPECT_EQ(out.find(" moves ", end), std::string::npos) << out.substr(end);
    EXPECT_NE(out.find(" can't move, game is over\n", end), std::string::npos) << out.substr(end);
    EXPECT_EQ(r.exitCode, 0);
}

// At message level 2 the engine's move is followed by the search's
// statistics: a console search of the middle-game position.
SessionResult searchWithStatistics(int threads, int depth) {
    // Appended, not prepended: gcc's 32-bit build warns falsely on "text" + std::string.
    std::string threadsLine = "setoption name Threads value ";
    threadsLine += std::to_string(threads);
    std::string goLine = "g 5 depth ";
    goLine += std::to_string(depth);
    return engineSession({{threadsLine, ""},
                          {"setoption name OwnBook value false", ""},
                          {"sp " + MiddleGame, ""},
                          {"msglevel 2", ""},
                          {goLine, "  WHITE moves "}});
}

// With one thread the statistics are the same every time: a fingerprint of
// the counting as much as of the search.
TEST(ConsoleSearch, StatisticsFollowTheMoveAtMessageLevel2) {
    const SessionResult r = searchWithStatistics(1, 5);
    EXPECT_NE(r.out.find("nodes searched:5631  evaluated:2283  PLT:527 FPL:34  FPLN:0 FPLD:0 FPLP:0  FPLE:0  "
                         "FPLS1:0  SNS:0 SNL:0  see:1030 bestmove h2f3 ponder b5c5\n  WHITE moves h2f3 score (48)\n"),
              std::string::npos)
        << r.out;
}

// Helpers count on their own position copies; the counts of a split point
// reach the move's statistics when it closes.
TEST(ConsoleSearch, StatisticsOfSeveralThreadsAreSummed) {
    const SessionResult r = searchWithStatistics(4, 7);
    const size_t at = r.out.find("nodes searched:");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::istringstream line(r.out.substr(at + 6, r.out.find('\n', at) - at - 6));  // from "searched:"
    std::map<std::string, uint64_t> count;
    std::string word;
    while (line >> word && word != "bestmove") {
        const size_t colon = word.find(':');
        ASSERT_NE(colon, std::string::npos) << word;
        count[word.substr(0, colon)] = std::stoull(word.substr(colon + 1));
    }
    EXPECT_EQ(count.size(), 12u);
    EXPECT_GT(count["evaluated"], 0u);
    EXPECT_GT(count["see"], 0u);
    EXPECT_LE(count["FPL"], count["PLT"]);
    EXPECT_LE(count["SNL"], 4 * count["SNS"]) << "the master and three helpers join a split point at most";
}

// A move time too small for a whole millisecond still limits the search:
// it ends by itself, no "q" needed.
TEST(ConsoleSearch, ATinyMoveTimeStillEndsTheSearch) {
    const SessionResult r = engineSession({{"setoption name Threads value 1", ""},
                                           {"sp " + MiddleGame, ""},
                                           {"mt 0.0004", "ok, move time set to 0.0004 seconds"},
                                           {"g", "  WHITE moves "},
                                           {"isready", "readyok"}});
    EXPECT_EQ(r.out.find("is still making a move"), std::string::npos) << r.out;
    EXPECT_EQ(r.exitCode, 0);
}

TEST(ConsoleSearch, QStopsAConsoleSearch) {
    const SessionResult r = engineSession({{"setoption name Threads value 1", ""},
                                           {"sp " + MiddleGame, ""},
                                           {"msglevel 1", ""},
                                           {"g 100", "info depth 3 "},
                                           {"q", "is still making a move...please wait (type q to quit search)\n"},
                                           {"isready", "  WHITE moves "}});
    EXPECT_EQ(r.exitCode, 0);
}

// --- "bench" and "perft" -------------------------------------------------

TEST(Bench, PerftCountsTheLeavesOfTheCurrentPosition) {
    const SessionResult r = engineSession({{"perft 2", ""}});
    EXPECT_EQ(withoutNumbersAfter(r.errors, {"Total time (ms) : ", "Nodes/second    : "}),
              "\nPosition: 1/1\n\nPerft 2 leaf nodes: 626\n\n===========================\n"
              "Total time (ms) : _\nNodes searched  : 626\nNodes/second    : _\n");
    EXPECT_EQ(afterGreeting(r), "");
}

// The node count of the built-in positions at a fixed depth with one thread
// is the fingerprint of the search: any change of it must be deliberate.
TEST(Bench, NodeCountOfTheBuiltInPositions) {
    const SessionResult r = engineSession({{"bench 16 1 6", ""}});
    EXPECT_NE(r.errors.find("\nPosition: 16/16\n"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("\nNodes searched  : 415947\n"), std::string::npos) << r.errors;
}

TEST(Bench, LeavesTheConsoleGameAlone) {
    const SessionResult r = engineSession({{"new rescuezarn", ""},
                                           {"m d2d4", "ok, moved"},
                                           {"bench 16 1 1", ""},
                                           {"perft 1", ""},
                                           {"showmoves", ""},
                                           {"game", ""},
                                           {"d", "to move"}});
    const std::string out = afterGreeting(r);
    EXPECT_NE(out.find("\n1.. d2d4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Game is currently set to 'rescuezarn'"), std::string::npos) << out;
    const std::string backup = readFile(r.workDir + "/backup.txt");
    EXPECT_NE(backup.find("startpos moves d2d4"), std::string::npos) << backup;
    EXPECT_EQ(backup.find("startpos moves d2d4 "), std::string::npos) << "no search move was added";
}

// A depth whose count no 64-bit number could hold (nor any run finish) is
// refused with its range, before the table or the pool is touched; the
// depth in half plies once overflowed and counted 1 leaf.
TEST(Bench, APerftDepthPastWhatCanBeCountedIsRefused) {
    const SessionResult r = engineSession({{"perft 1073741824", ""},
                                           {"bench 16 1 11 current perft", ""},
                                           {"perft -1", ""},
                                           {"bench 16 1 99999999999999999999 current perft", ""},
                                           {"perft 1", ""}});
    EXPECT_EQ(withoutNumbersAfter(r.errors, {"Total time (ms) : ", "Nodes/second    : "}),
              "Perft depth is out of range (1073741824) Valid range[0-10]\n"
              "Perft depth is out of range (11) Valid range[0-10]\n"
              "Perft depth is out of range (-1) Valid range[0-10]\n"
              "Perft depth is out of range (99999999999999999999) Valid range[0-10]\n"
              "\nPosition: 1/1\n\nPerft 1 leaf nodes: 25\n\n===========================\n"
              "Total time (ms) : _\nNodes searched  : 25\nNodes/second    : _\n");
    EXPECT_EQ(afterGreeting(r), "");
}

// Mate-limited benchmarks end by themselves: a position with no mate in
// range stops at the bound of the mate limit (4 plies a move) and the next
// one is searched. Positions whose mates are found keep their figures: the
// four positions of a won ending, mates in 4, 3, 2 and 1 moves, take
// 2258 nodes with the mate limit 4 as they did before the bound.
TEST(Bench, AMateLimitedBenchmarkEndsByItself) {
    const std::string dir = makeWorkDir();
    std::ofstream(dir + "/mates.txt") << "8/8/4K3/5h1k/4W3/8/8/8 w 52 1\n8/8/4K3/5W2/8/8/4k3/8 w 1 1\n"
                                         "8/8/4K3/8/8/4W3/1k6/8 w 3 1\n8/8/8/2K5/8/4W3/8/k7 w 5 1\n";
    std::ofstream(dir + "/mixed.txt") << MiddleGame << "\n8/8/8/2K5/8/4W3/8/k7 w 5 1\n" << MiddleGame << "\n";
    const SessionResult r = engineSession({{"bench 16 1 4 " + dir + "/mates.txt mate", ""},
                                           {"bench 16 1 1 " + dir + "/mixed.txt mate", ""},
                                           {"bench 16 1 1 current mate", ""}});
    const std::string errors = withoutNumbersAfter(r.errors, {"Total time (ms) : ", "Nodes/second    : "});
    const std::string report = "\n===========================\nTotal time (ms) : _\nNodes searched  : ";
    EXPECT_NE(errors.find("\nPosition: 4/4\n" + report + "2258\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\nPosition: 3/3\n" + report), std::string::npos) << errors;
    EXPECT_NE(errors.find("\nPosition: 1/1\n" + report), std::string::npos) << errors;
    EXPECT_EQ(r.exitCode, 0);
}

TEST(Bench, PositionFilesSkipBlankLinesAndAMissingFileIsReported) {
    const std::string dir = makeWorkDir();
    std::ofstream(dir + "/list.txt") << "\n" << MiddleGame << "\n\n" << MiddleGame << "\n";
    const SessionResult r = engineSession({{"bench 8 1 1 " + dir + "/list.txt perft", ""},
                                           {"bench 8 1 1 " + dir + "/none.txt", ""}});
    EXPECT_NE(r.errors.find("\nPosition: 2/2\n"), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find("\nPosition: 3/"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("Unable to open file " + dir + "/none.txt\n"), std::string::npos) << r.errors;
}

}  // namespace
}  // namespace varlok::testing
