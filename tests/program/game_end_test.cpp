// The end of a game as the console, the engine's search and the rules
// service tell it: one end, one winner, and a win before any draw rule.
// The console plays the move with "m" and is asked to go on with "g"; the
// search scores the move alone ("searchmoves") two plies deep; the rules
// service answers "checklegalitymatedraw" for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine_runner.h"

using namespace varlok::testing;

namespace {

const char* const Siege = " Tower { d4 e4 d5 e5 } Breached { d4 } WinSquaresWhite { a4 } WinSquaresBlack { h5 }";

struct EndCase {
    std::string game;    // the words of "ucinewgame"
    std::string fen;
    std::string move;
    std::string ended;   // the console's line after the move
    std::string goOn;    // the console's answer to "g" afterwards: the same end
    std::string rules;   // the start of the rules service's answer: legal, over, draw reason
    std::string score;   // the search's score of the move
};

std::vector<EndCase> endCases() {
    const std::string rescue = "board rescuegeneral";
    return {
        // Mate under the material rule: the Zarn_sword on c2 has no move and is attacked.
        {"board magician basePromotions 0", "8/8/8/8/8/8/2i5/6K1 w 0 75", "g1d1", "Game is over, WHITE wins...",
         "BLACK can't move, game is over\n", "1 1 ^ ^", "mate 1"},
        // No move left to the Zarn_sword on a7, which is not attacked, under the material rule.
        {"board magician basePromotions 0", "8/i7/3K4/8/8/8/6A1/8 w 0 1", "g2f1", "Game is over, WHITE wins...",
         "BLACK can't move, game is over\n", "1 1 ^ ^", "mate 1"},
        // The same on the hundredth ply without a capture.
        {"board magician", "8/8/8/8/8/K6A/6SS/4A1Sk w 99 1", "e1f1", "Game is over, WHITE wins...",
         "BLACK can't move, game is over\n", "1 1 ^ ^", "mate 1"},
        // The captive reaches White's win square on the hundredth ply.
        {rescue, std::string("k7/8/8/8/8/1W6/8/7K w 99 60 b3") + Siege, "b3a4", "Game is over, WHITE wins...",
         "Game is over, WHITE wins...\n", "1 1 ^ ^", "mate 1"},
        // White carries the captive onto Black's win square: Black wins.
        {rescue, std::string("k7/8/8/8/6W1/8/8/K7 w 0 1 g4") + Siege, "g4h5", "Game is over, BLACK wins...",
         "Game is over, BLACK wins...\n", "1 1 ^ ^", "mate 0"},
        // A plain draw: the game goes on, and still is one.
        {"board magician", "8/8/8/8/8/8/1s6/K6k w 0 1", "a1b2",
         "Game is a draw...not enough material for anyone to win",
         "Game is a draw...not enough material for anyone to win\n", "1 0 ^not enough material for anyone to win ^",
         "cs -100"},
    };
}

// The score text of the last "info" line before each "bestmove".
std::vector<std::string> scoresOf(const std::string& out) {
    std::vector<std::string> scores;
    std::string last;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(" score ");
        if (line.rfind("info depth ", 0) == 0 && at != std::string::npos) {
            const size_t end = line.find(" nodes ", at);
            last = line.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
        } else if (line.rfind("bestmove ", 0) == 0) {
            scores.push_back(last);
            last.clear();
        }
    }
    return scores;
}

// The steps that make the search score one move alone.
void addSearchOf(std::vector<SessionStep>& steps, const std::string& game, const std::string& fen,
                 const std::string& move) {
    steps.push_back({"ucinewgame " + game, ""});
    steps.push_back({"position fen " + fen, ""});
    steps.push_back({"go depth 2 searchmoves " + move, "bestmove"});
}


bool isAnswer(const std::string& line) {
    return (line.rfind("0 ", 0) == 0 || line.rfind("1 ", 0) == 0) && line.back() == '^';
}

// One answer line per question. clean, when given, tells for each answer
// whether no other line (a rejected position text, a diagnostic) came
// before it.
std::vector<std::string> rulesAnswers(const std::string& input, size_t questions,
                                      std::vector<bool>* clean = nullptr) {
    const RunResult r = runProgram(programCommand("VARLOK_RULES"), input);
    std::vector<std::string> answers;
    bool quiet = true;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (!isAnswer(line)) {
            quiet = false;
            continue;
        }
        answers.push_back(line);
        if (clean)
            clean->push_back(quiet);
        quiet = true;
    }
    EXPECT_EQ(answers.size(), questions) << r.out;
    answers.resize(questions);
    if (clean)
        clean->resize(questions);
    return answers;
}

}  // namespace

TEST(ConsoleGameEnd, AWinDecidesBeforeADrawAndTheGameHasOneWinner) {
    for (const EndCase& c : endCases()) {
        std::vector<SessionStep> steps = OneThreadNoBook;
        steps.push_back({"ucinewgame " + c.game, ""});
        steps.push_back({"sp " + c.fen, "to move"});
        steps.push_back({"m " + c.move, "Game is "});
        steps.push_back({"g 5 depth 2", {"Game is ", "can't move"}});
        addSearchOf(steps, c.game, c.fen, c.move);
        const SessionResult r = engineSession(steps);
        const std::string out = foldBoards(afterGreeting(r));

        const std::string ended = "\n" + c.ended + "\n";
        const size_t at = out.find(ended);
        ASSERT_NE(at, std::string::npos) << c.fen << " " << c.move << ":\n" << out;
        const std::string after = out.substr(at + ended.size());
        if (c.ended.rfind("Game is over", 0) == 0)
            EXPECT_EQ(after.substr(0, c.goOn.size()), c.goOn) << c.fen << " " << c.move << ":\n" << out;
        else
            EXPECT_NE(after.find("\n" + c.goOn), std::string::npos) << c.fen << " " << c.move << ":\n" << out;

        const std::vector<std::string> scores = scoresOf(out);
        ASSERT_FALSE(scores.empty()) << out;
        EXPECT_EQ(scores.back(), c.score) << c.fen << " " << c.move;
    }
}

TEST(RulesService, GameEndsAsTheConsoleTellsThem) {
    std::string input;
    const std::vector<EndCase> cases = endCases();
    for (const EndCase& c : cases)
        input += "ucinewgame " + c.game + "\nchecklegalitymatedraw " + c.move + " " + c.fen + "\n";
    const std::vector<std::string> answers = rulesAnswers(input, cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(answers[i].substr(0, cases[i].rules.size()), cases[i].rules) << cases[i].fen << "\n" << answers[i];
}

namespace {

// Random positions near the end of a game: the two leaders, a few pieces,
// a 100-ply counter close to its limit, in "rescuegeneral" the captive out
// of its towers beside win squares, under random rule settings.
class NearEndPositions {
public:
    explicit NearEndPositions(uint32_t seed) : random(seed) {}

    // The words of "ucinewgame" and a position text.
    std::pair<std::string, std::string> next() {
        static const char* const Types[] = {"basic", "magician", "powermagician", "rescuegeneral", "rescuezarn"};
        const std::string type = Types[below(5)];
        std::string game = "board " + type;
        const bool bondsmenLeaders = below(2);
        const char* const Switches[] = {"basePromotions", "capturePromotions", "exchanges", "swordsCaptureMounts",
                                        "magicianDemotesZarn", "siegeExchanges"};
        game += " bondsmenLeaders " + std::to_string(bondsmenLeaders);
        for (const char* name : Switches)
            game += std::string(" ") + name + " " + std::to_string(below(2));
        game += " magicianExtendedDemotionSqs " + std::to_string(below(3));
        game += " powerMagicianExtendedDemotionSqs " + std::to_string(below(3));

        char board[64];
        std::fill(board, board + 64, '.');
        // No piece on a tower square of the rescue types.
        for (const char* square : {"d4", "e4", "d5", "e5", "h5", "h6", "a3", "a4"})
            if (type.rfind("rescue", 0) == 0)
                board[index(square)] = '#';
        const auto place = [&](char piece) {
            int s;
            do
                s = below(64);
            while (board[s] != '.');
            board[s] = piece;
            return s;
        };
        place("KJIF"[below(bondsmenLeaders ? 4 : 3)]);
        place("kjif"[below(bondsmenLeaders ? 4 : 3)]);
        std::vector<int> others;
        for (int n = below(4); n > 0; --n) {
            const char piece = "SGNAMWHF"[below(8)];
            others.push_back(place(below(2) ? piece : char(piece - 'A' + 'a')));
        }

        std::string text;
        for (int rank = 7; rank >= 0; --rank) {
            int empty = 0;
            for (int file = 0; file < 8; ++file) {
                const char c = board[rank * 8 + file];
                if (c == '.' || c == '#') {
                    ++empty;
                    continue;
                }
                if (empty)
                    text += std::to_string(empty);
                empty = 0;
                text += c;
            }
            if (empty)
                text += std::to_string(empty);
            if (rank)
                text += '/';
        }
        static const int Counters[] = {0, 0, 98, 99, 99, 100};
        text += below(2) ? " w " : " b ";
        text += std::to_string(Counters[below(6)]) + " 60";

        if (type == "rescuegeneral" && !others.empty() && below(4)) {
            // A carrier, and win squares one or two steps from it.
            const int carrier = others[size_t(below(int(others.size())))];
            text += " " + name(carrier) + " Tower { d4 e4 d5 e5 } Breached { d4 }";
            text += " WinSquaresWhite { " + near(carrier, board) + " } WinSquaresBlack { " + near(carrier, board) +
                    " }";
        }
        return {game, text};
    }

private:
    int below(int n) { return int(random() % uint32_t(n)); }

    static int index(const char* square) { return (square[1] - '1') * 8 + (square[0] - 'a'); }

    static std::string name(int s) { return {char('a' + s % 8), char('1' + s / 8)}; }

    // A square within two steps of s that is not a tower.
    std::string near(int s, const char* board) {
        for (;;) {
            const int file = s % 8 + below(5) - 2;
            const int rank = s / 8 + below(5) - 2;
            const int t = rank * 8 + file;
            if (file >= 0 && file < 8 && rank >= 0 && rank < 8 && t != s && board[t] != '#')
                return name(t);
        }
    }

    std::mt19937 random;
};

struct Trial {
    std::string game;
    std::string fen;
    std::string move;
};

}  // namespace

// Moves of random positions near a game's end end the game, or not, the
// same way for the rules service and the console; the search scores each
// end as such.
TEST(RulesService, RandomGameEndsAgreeWithTheConsoleAndTheSearch) {
    constexpr int Positions = 240;
    NearEndPositions positions(20240622);
    std::mt19937 pick(7);

    // The legal moves of each position; positions the rules service
    // rejects, and those without a move, are left out.
    std::vector<std::pair<std::string, std::string>> candidates;
    std::string input;
    for (int i = 0; i < Positions; ++i) {
        candidates.push_back(positions.next());
        input += "ucinewgame " + candidates.back().first + "\nchecklegalitymatedraw 0000 " +
                 candidates.back().second + "\n";
    }
    std::vector<bool> accepted;
    const std::vector<std::string> before = rulesAnswers(input, candidates.size(), &accepted);

    // The rules service on every legal move. Each move that ends the game
    // is tried, and a few that do not.
    std::vector<Trial> asked;
    input.clear();
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::vector<std::string> fields = answerFields(before[i]);
        if (!accepted[i] || fields.size() < 5)
            continue;
        std::istringstream words(fields[4]);
        for (std::string move; words >> move;) {
            asked.push_back({candidates[i].first, candidates[i].second, move});
            input += "ucinewgame " + asked.back().game + "\nchecklegalitymatedraw " + move + " " +
                     asked.back().fen + "\n";
        }
    }
    const std::vector<std::string> allAnswers = rulesAnswers(input, asked.size());
    std::vector<Trial> trials;
    std::vector<std::string> answers;
    for (size_t i = 0; i < asked.size(); ++i) {
        // Draws are many among so few pieces: a share of them is enough.
        const bool won = allAnswers[i].rfind("1 1 ", 0) == 0;
        const bool drawn = !won && allAnswers[i].rfind("1 0 ^ ", 0) != 0;
        if (won || pick() % (drawn ? 4 : 8) == 0) {
            trials.push_back(asked[i]);
            answers.push_back(allAnswers[i]);
        }
    }
    ASSERT_GT(trials.size(), size_t(Positions));

    // The console: the move, and after a win "g" as well; "isready"
    // closes each trial's answers.
    input = "setoption name OwnBook value false\n";
    for (size_t i = 0; i < trials.size(); ++i) {
        input += "ucinewgame " + trials[i].game + "\nsp " + trials[i].fen + "\nm " + trials[i].move + "\n";
        if (answers[i].rfind("1 1 ", 0) == 0)
            input += "g\n";
        input += "isready\n";
    }
    const std::string console = afterGreeting(runEngine(input));
    std::vector<std::string> consoleAnswers;
    for (size_t start = 0, end; (end = console.find("readyok\n", start)) != std::string::npos; start = end + 8)
        consoleAnswers.push_back(console.substr(start, end - start));
    ASSERT_EQ(consoleAnswers.size(), trials.size()) << console;

    // The search on each move that ends the game: the move alone, whose
    // score is the end's own. Under new rule words a first search sets the
    // piece values, so that the position's material is counted with them;
    // its score is left out.
    std::vector<SessionStep> steps = OneThreadNoBook;
    std::vector<size_t> searched;  // by search: the trial, or none
    constexpr size_t NoTrial = ~size_t(0);
    std::string game;
    for (size_t i = 0; i < trials.size(); ++i) {
        const Trial& t = trials[i];
        if (answers[i].rfind("1 0 ^ ", 0) == 0)
            continue;
        if (t.game != game) {
            addSearchOf(steps, t.game, t.fen, t.move);
            searched.push_back(NoTrial);
            game = t.game;
        }
        steps.push_back({"position fen " + t.fen, ""});
        steps.push_back({"go depth 2 searchmoves " + t.move, "bestmove"});
        searched.push_back(i);
    }
    const std::vector<std::string> allScores = scoresOf(engineSession(steps).out);
    ASSERT_EQ(allScores.size(), searched.size());
    std::vector<std::string> scores(trials.size());
    for (size_t k = 0; k < searched.size(); ++k)
        if (searched[k] != NoTrial)
            scores[searched[k]] = allScores[k];

    int wins = 0, draws = 0;
    for (size_t i = 0; i < trials.size(); ++i) {
        const Trial& t = trials[i];
        const std::string where = "ucinewgame " + t.game + "\nsp " + t.fen + "\nm " + t.move + "\n";
        const std::vector<std::string> fields = answerFields(answers[i]);
        ASSERT_GE(fields.size(), 2u) << where << answers[i];
        ASSERT_EQ(fields[0].substr(0, 2), "1 ") << where << answers[i];
        const bool over = fields[0] == "1 1 ";
        std::string reason = fields[1];
        if (!reason.empty())
            reason.pop_back();  // the blank after the field
        const std::string& said = consoleAnswers[i];
        const std::string mover = t.fen.find(" w ") != std::string::npos ? "WHITE" : "BLACK";

        if (over) {
            ++wins;
            EXPECT_EQ(reason, "") << where;
            const size_t at = said.find("\nGame is over, ");
            ASSERT_NE(at, std::string::npos) << where << said;
            const std::string winner = said.substr(at + 15, 5);
            const std::string line = "\nGame is over, " + winner + " wins...\n";
            ASSERT_EQ(said.substr(at, line.size()), line) << where << said;
            // "g" tells the same end: the same winner, or the loser without a move.
            const std::string goOn = said.substr(at + line.size());
            const std::string loser = winner == "WHITE" ? "BLACK" : "WHITE";
            EXPECT_TRUE(goOn == "Game is over, " + winner + " wins...\n" || goOn == "Game is over\n" ||
                        goOn == loser + " can't move, game is over\n")
                << where << said;
            EXPECT_EQ(scores[i], winner == mover ? "mate 1" : "mate 0") << where;
        } else if (!reason.empty()) {
            ++draws;
            EXPECT_NE(said.find("\nGame is a draw..." + reason + "\n"), std::string::npos) << where << said;
            EXPECT_EQ(scores[i], "cs -100") << where;
        } else {
            EXPECT_NE(said.find("ok, moved " + t.move + "\n"), std::string::npos) << where << said;
            EXPECT_EQ(said.find("Game is"), std::string::npos) << where << said;
        }
    }
    // The positions are near enough to the end to try every kind of it.
    EXPECT_GT(wins, 10);
    EXPECT_GT(draws, 10);
}
