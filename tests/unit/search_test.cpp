#include "search/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/diagnostics.h"
#include "board/gameend.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/values.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/weights.h"
#include "game_setup.h"
#include "rule_settings_guard.h"
#include "interface/loop_common.h"
#include "interface/options.h"
#include "interface/position_command.h"
#include "interface/tool_commands.h"
#include "search/move_choice.h"
#include "search/signals.h"
#include "search/thread.h"
#include "search/tables.h"
#include "search/tt.h"
#include "slow_moves.h"
#include "squares.h"

namespace varlok {
namespace {

using testing::sq;

constexpr int FrameCount = 104;

// Iterative deepening in its simplest form over the prepared rootLines: one
// line, full window, the root lines sorted after each iteration.
Value iterate(Position& pos, std::vector<PlyFrame>& frames, int plies) {
    rootColor = pos.sideToMove;
    for (Color c : {WHITE, BLACK})
        rootPieceMaterial[c] = pos.st->npm[c];
    rootSwordBalance = (pos.Piececount[WHITE][Sword] - pos.Piececount[BLACK][Sword]) * SwordValueMg;
    lineCount = 1;
    currentLineIndex = 0;
    Value v = -InfiniteValue;
    for (int d = 1; d <= plies; ++d) {
        v = search<ROOT_NODE>(pos, frames.data() + 1, -InfiniteValue, InfiniteValue, d * OnePly);
        sort_root_lines(0, uint32_t(rootLines.size()));
    }
    return v;
}

// One search thread's view without the thread pool: the position has no
// owner thread, so nothing is ever split and the search runs alone.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        guard = std::make_unique<testing::RuleSettingsGuard>();
        evalInit(100, 100, 100);
        mainTable.resize_mb(4);
        currentTable = &mainTable;
        drawScore[WHITE] = -1234;
        drawScore[BLACK] = 1234;
        freshSearch();
    }

    void TearDown() override {
        rootColor = WHITE;
        rootSwordBalance = 0;
        rootPieceMaterial[WHITE] = rootPieceMaterial[BLACK] = 0;
        rootLines.clear();
        currentLineIndex = 0;
        mainTable.resize_mb(0);
        guard.reset();
    }

    // What a search start resets: the table, history and gain, the signals
    // and the frames.
    // Iterative deepening of the set-up position as "go" starts it, with a
    // stop already waiting; the line it answers with.
    RootLine searchStoppedAtOnce() {
        copyPosition(rootPosition, pos);
        rootPosition.initialState = *pos.st;
        rootPosition.st = &rootPosition.initialState;
        rootPosition.nodeCount = 0;
        rootLines.clear();
        for (const ScoredMove& sm : LegalMoveList(pos))
            rootLines.emplace_back(sm.move);
        searchLimits = SearchLimits{};
        searchSignals.stopRequested = true;
        int32_t score = 0;
        RootLine result(NoMove);
        iterative_deepening(score, result);
        return result;
    }

    void freshSearch() {
        mainTable.clear();
        historyTable.clear();
        gainTable.clear();
        searchSignals.clear();
        bestLineChanges = 0;
        frames.assign(FrameCount, PlyFrame{});
        frames[0].currentMove = NullMove;
        frames[0].ply = 0;
    }

    void setUp(int type, const std::string& fen) {
        ASSERT_TRUE(testing::setUpGame(pos, type, fen)) << fen;
        resetMoveLog(pos);
        pos.nodeCount = 0;
    }

    Value searchTo(int plies) {
        rootLines.clear();
        const LegalMoveList legal(pos);
        for (const ScoredMove* m = legal.moves; m != legal.last; ++m)
            rootLines.emplace_back(m->move);
        return iterate(pos, frames, plies);
    }

    // Some legal move leaves the opponent without a legal move, in check.
    [[nodiscard]] bool matesInOne(Position& p) {
        const LegalMoveList moves(p);
        for (const ScoredMove& m : moves) {
            PositionState st;
            do_move(p, m.move, st);
            const bool mated = LegalMoveList(p).size() == 0 && p.st->checkers != 0;
            undo_move(p, m.move);
            if (mated)
                return true;
        }
        return false;
    }

    [[nodiscard]] bool isLegal(Move m) {
        return LegalMoveList(pos).contains(m);
    }

    std::unique_ptr<testing::RuleSettingsGuard> guard;
    Position pos{};
    std::vector<PlyFrame> frames;
};

TEST_F(SearchTest, FindsMatesWithTheirDistance) {
    struct Case {
        const char* fen;
        int plies;
        Value expected;
    };
    // Positions from random games of the "magician" type in which the side to
    // move mates in one (value 30000 - 2) or in two moves (30000 - 4).
    const Case cases[] = {
        {"8/2wa1K2/w2m4/7W/f7/aA1w2kW/5W2/6S1 w 2 1", 2, MateValue - 2},
        {"wa5a/1fs1m2k/3W2F1/aa4AK/4A3/ww2M1N1/5W2/4W3 w 9 1", 2, MateValue - 2},
        {"1w1a1a2/w1s2a2/3w1w2/8/2a5/a1A1S3/3fW3/2k1A1K1 w 2 1", 4, MateValue - 4},
        {"1s6/8/w5a1/3A4/1w1S2w1/a4WW1/3A1F2/1j3AN1 w 2 1", 4, MateValue - 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        freshSearch();
        setUp(1, c.fen);
        EXPECT_EQ(searchTo(c.plies), c.expected);
        const Move best = rootLines[0].line[0];
        ASSERT_TRUE(isLegal(best));

        // The best move mates as fast as the score says: after a mate in one
        // the opponent has no reply and stands in check; a mate in two
        // still leaves replies.
        PositionState st;
        do_move(pos, best, st);
        const LegalMoveList replies(pos);
        if (c.expected == MateValue - 2) {
            EXPECT_EQ(replies.last, replies.moves) << moveText(best);
            EXPECT_NE(pos.st->checkers, 0u);
        } else {
            EXPECT_NE(replies.last, replies.moves) << moveText(best);
            for (const ScoredMove& reply : replies) {
                PositionState st2;
                do_move(pos, reply.move, st2);
                EXPECT_TRUE(matesInOne(pos)) << moveText(best) << " " << moveText(reply.move);
                undo_move(pos, reply.move);
            }
        }
        undo_move(pos, best);
    }
}

TEST_F(SearchTest, MatedNodeScoresItsPly) {
    // After the mating move the side to move has no legal move and is in
    // check: a node at ply 2 scores 2 - 30000 whatever the window.
    setUp(1, "8/2wa1K2/w2m4/7W/f7/aA1w2kW/5W2/6S1 w 2 1");
    std::string text = "b3a4";
    const Move mate = findLegalMove(pos, text);
    ASSERT_NE(mate, NoMove);
    PositionState st;
    do_move(pos, mate, st);
    frames[0].ply = 1;  // the node sits one ply below the root
    EXPECT_EQ(search<PV_NODE>(pos, frames.data() + 1, -InfiniteValue, InfiniteValue, 4), 2 - MateValue);
    EXPECT_EQ(search<NON_PV_NODE>(pos, frames.data() + 1, -100, -99, 4), 2 - MateValue);
    undo_move(pos, mate);
}

TEST_F(SearchTest, RepetitionIsADrawForTheSideToMove) {
    setUp(1, GameTypeTable[1].setups[0].fen);
    // Find a White move and a Black move that can both be taken back.
    std::deque<PositionState> states;
    const auto legalMove = [&](Square from, Square to) {
        const LegalMoveList legal(pos);
        for (const ScoredMove* m = legal.moves; m != legal.last; ++m)
            if (fromSquare(m->move) == from && toSquare(m->move) == to && moveType(m->move) == NORMAL)
                return m->move;
        return NoMove;
    };
    Move line[4] = {};
    const LegalMoveList whiteMoves(pos);
    for (const ScoredMove* w = whiteMoves.moves; w != whiteMoves.last && !line[3]; ++w) {
        if (moveType(w->move) != NORMAL || pos.boardPieces[toSquare(w->move)] != NoPiece)
            continue;
        PositionState s1;
        do_move(pos, w->move, s1);
        const LegalMoveList blackMoves(pos);
        for (const ScoredMove* b = blackMoves.moves; b != blackMoves.last && !line[3]; ++b) {
            if (moveType(b->move) != NORMAL || pos.boardPieces[toSquare(b->move)] != NoPiece)
                continue;
            PositionState s2;
            do_move(pos, b->move, s2);
            const Move wBack = legalMove(toSquare(w->move), fromSquare(w->move));
            if (wBack) {
                PositionState s3;
                do_move(pos, wBack, s3);
                const Move bBack = legalMove(toSquare(b->move), fromSquare(b->move));
                if (bBack) {
                    line[0] = w->move;
                    line[1] = b->move;
                    line[2] = wBack;
                    line[3] = bBack;
                }
                undo_move(pos, wBack);
            }
            undo_move(pos, b->move);
        }
        undo_move(pos, w->move);
    }
    ASSERT_NE(line[3], NoMove);

    const Value before = search<NON_PV_NODE>(pos, frames.data() + 1, -1, 0, 4);
    EXPECT_NE(before, drawScore[WHITE]);
    for (Move m : line) {
        states.emplace_back();
        do_move(pos, m, states.back());
    }
    ASSERT_TRUE(isSearchDraw(pos));
    // A null-window node counts the first repetition as a draw, valued for
    // the side to move; a full-window node needs the game's own rule.
    EXPECT_EQ(search<NON_PV_NODE>(pos, frames.data() + 1, -1, 0, 4), drawScore[WHITE]);
    EXPECT_FALSE(isGameDraw(pos));
    EXPECT_NE(search<PV_NODE>(pos, frames.data() + 1, -InfiniteValue, InfiniteValue, 4), drawScore[WHITE]);
}

TEST_F(SearchTest, LinesEndAtPly101AndOnAStop) {
    setUp(1, GameTypeTable[1].setups[0].fen);
    PlyFrame* const node = frames.data() + 1;
    frames[0].ply = 100;  // the node is at ply 101
    EXPECT_EQ(search<PV_NODE>(pos, node, -InfiniteValue, InfiniteValue, 6), drawScore[WHITE]);
    EXPECT_EQ(search<NON_PV_NODE>(pos, node, 0, 1, 6), drawScore[WHITE]);
    EXPECT_EQ((quiescence_search<true, false>(pos, node, -InfiniteValue, InfiniteValue, 0)), drawScore[WHITE]);
    frames[0].ply = 50;  // well inside the line: a real search
    EXPECT_NE(search<PV_NODE>(pos, node, -InfiniteValue, InfiniteValue, 2), drawScore[WHITE]);

    searchSignals.stopRequested = true;
    EXPECT_EQ(search<PV_NODE>(pos, node, -InfiniteValue, InfiniteValue, 6), drawScore[WHITE]);
    EXPECT_EQ(search<NON_PV_NODE>(pos, node, 0, 1, 6), drawScore[WHITE]);
}

TEST_F(SearchTest, QuiescenceTakesAHangingPiece) {
    // White's f1 piece takes an undefended piece on e2 (exchange value 1600).
    setUp(1, "w1h5/w1fw2A1/2na2a1/a7/2s5/5N2/3AwSF1/5W1W w 0 1");
    ASSERT_EQ(pos.st->checkers, 0u);
    MaterialTable& table = materialTableOf(pos);
    Value margin = 0;
    const Value staticEval = evaluate(pos, table, margin);

    for (bool pv : {true, false}) {
        SCOPED_TRACE(pv ? "PV" : "non-PV");
        freshSearch();
        const Value v = pv ? quiescence_search<true, false>(pos, frames.data() + 1, -InfiniteValue, InfiniteValue, 0)
                           : quiescence_search<false, false>(pos, frames.data() + 1, staticEval + 800,
                                                             staticEval + 801, 0);
        EXPECT_GT(v, staticEval + 800);
        EXPECT_EQ(frames[1].staticEval, staticEval);
    }

    // With a window below the static evaluation the node stands pat at once.
    freshSearch();
    const Value standPat =
        quiescence_search<false, false>(pos, frames.data() + 1, staticEval - 11, staticEval - 10, 0);
    EXPECT_EQ(standPat, staticEval);
    // ... and records that as a lower bound of no depth.
    const TableEntry* tte = mainTable.probe(pos.st->key);
    ASSERT_NE(tte, nullptr);
    EXPECT_EQ(tte->bound(), BoundLower);
    EXPECT_EQ(tte->depth(), NoDepth);
    EXPECT_EQ(tte->value(), staticEval);
}

TEST_F(SearchTest, StartPositionsGiveALegalMoveDeterministically) {
    struct Start {
        int type;
        int setup;
    };
    const Start starts[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {4, 0}};
    for (const Start& s : starts) {
        SCOPED_TRACE(GameTypeTable[s.type].name);
        uint64_t nodes[2] = {};
        Move best[2] = {};
        Value value[2] = {};
        for (int run = 0; run < 2; ++run) {
            freshSearch();
            setUp(s.type, GameTypeTable[s.type].setups[s.setup].fen);
            const std::string before = toFen(pos);
            value[run] = searchTo(8);
            nodes[run] = pos.nodeCount;
            best[run] = rootLines[0].line[0];
            EXPECT_TRUE(isLegal(best[run])) << moveText(best[run]);
            EXPECT_EQ(toFen(pos), before);  // every move made was taken back
            EXPECT_EQ(pos.moveStackCount, 0u);
            EXPECT_LT(std::abs(value[run]), MateInMaxPlyValue);
        }
        EXPECT_GT(nodes[0], 1000u);
        EXPECT_EQ(nodes[0], nodes[1]);
        EXPECT_EQ(best[0], best[1]);
        EXPECT_EQ(value[0], value[1]);
    }
}

// A random position text of the current game type: a leader for each
// side (a Zarn form, a Bondsman, or two), a few pieces of any type, and in
// the rescue types captives, towers, breaches and goal squares, the
// captives often with a piece, in a tower or on a square of no use.
std::string randomPositionText(testref::TestRng& rng) {
    const auto below = [&rng](int n) { return int(rng.next() % uint64_t(n)); };
    const auto square = [&below] { return squareText(Square(below(64))); };
    char board[64] = {};
    std::vector<Square> taken;
    const auto place = [&](char letter) {
        for (int tries = 0; tries < 20; ++tries) {
            const Square s = Square(below(64));
            if (!board[s]) {
                board[s] = letter;
                taken.push_back(s);
                return;
            }
        }
    };
    for (const bool white : {true, false}) {
        const auto side = [white](char c) { return white ? c : char(c + 32); };
        const int mode = below(3);
        place(side(mode == 1 ? 'F' : "KJI"[below(3)]));
        if (mode == 2)
            place(side(below(2) ? 'F' : "KJI"[below(3)]));
        for (int n = below(8); n > 0; --n)
            place(side("SGNAMWHF"[below(8)]));
    }
    std::string text = testing::boardText(board);
    text += below(2) ? " w " : " b ";
    text += std::to_string(below(4) ? below(20) : below(120)) + " " + std::to_string(1 + below(60));

    // Tower lists: the defaults or random squares, with breaches among
    // them, sometimes anywhere.
    std::vector<std::string> towerSquares;
    const auto squares = [&](std::vector<std::string> from, int most) {
        std::string l = "{";
        for (int n = below(most + 1); n > 0; --n) {
            const std::string sq = from.empty() || !below(5) ? square() : from[below(int(from.size()))];
            l += " " + sq;
            towerSquares.push_back(sq);
        }
        return l + " }";
    };
    const auto towerList = [&](std::vector<std::string> defaults) {
        towerSquares.clear();
        return below(2) ? squares(defaults, 3) : squares({}, 3);
    };
    const auto captive = [&]() -> std::string {
        switch (below(5)) {
        case 0: return "-";
        case 1: return square();
        case 2: return towerSquares.empty() ? "-" : towerSquares[below(int(towerSquares.size()))];
        default: return taken.empty() ? "-" : squareText(taken[below(int(taken.size()))]);
        }
    };
    if (rescueGeneral && below(4)) {
        std::string lists;
        if (below(2)) {
            lists += " Tower " + towerList({"d4", "e4", "d5", "e5"});
            const std::vector<std::string> ours = towerSquares;
            lists += " Breached " + squares(ours, 2);
            towerSquares = ours;
        }
        for (const char* name : {"WinSquaresWhite", "WinSquaresBlack"})
            if (below(2))
                lists += std::string(" ") + name + " " + squares({}, 3);
        text += ' ';
        text += captive();
        text += lists;
    } else if (rescueZarn && below(4)) {
        std::string lists;
        std::vector<std::string> all;
        for (const bool white : {true, false}) {
            if (!below(3))
                continue;
            const std::string name = white ? "White" : "Black";
            lists += " Tower" + name + " " + towerList(white ? std::vector<std::string>{"h5", "h6"}
                                                            : std::vector<std::string>{"a3", "a4"});
            const std::vector<std::string> ours = towerSquares;
            lists += " Breached" + name + " " + squares(ours, 2);
            all.insert(all.end(), ours.begin(), ours.end());
        }
        for (const char* name : {"DropoffSquaresWhite", "DropoffSquaresBlack"})
            if (below(2))
                lists += std::string(" ") + name + " " + squares({}, 3);
        towerSquares = all;
        for (int c = 0; c < 2; ++c) {
            text += ' ';
            text += captive();
            text += below(4) ? " 1" : " 0";
        }
        text += lists;
    }
    return text;
}

// No text the position reader accepts leads the rules code or the move
// picker to a report of an inconsistency: over random accepted texts of
// all five game types, with game type changes between them, the tool
// commands, a replay of moves, every legal move made and taken back, and a
// search of each position.
TEST_F(SearchTest, NoAcceptedPositionLeadsToARulesReport) {
    // What the command loop sets once as it starts.
    initBasePromotableTypes();
    initLeaderDemotionCaptureType();
    testref::TestRng rng;
    rng.state ^= 0xD1A6;
    std::ostringstream answers;
    std::streambuf* const shown = std::cout.rdbuf(answers.rdbuf());
    const uint64_t reportsBefore = diagnosticReportCount();
    std::string failed;
    int accepted = 0, searched = 0, insideTowers = 0, byType[5] = {};
    for (int n = 0; n < 6000 && failed.empty(); ++n) {
        // Now and then another game type, as a front end switches it.
        if (n == 0 || rng.next() % 4 == 0) {
            std::istringstream words(std::string("board ") + GameTypeTable[rng.next() % 5].name);
            ucinewgameCommand(pos, words);
        }
        const std::string text = randomPositionText(rng);
        answers.str("");
        StateQueueOwner states;
        std::istringstream setup("fen " + text);
        if (!positionCommand(pos, setup, states))
            continue;
        // A piece other than a leader standing inside an unbreached tower
        // is accepted (the programs answer about it), yet no play leads
        // there, and moves out of the tower and breaches of it are not
        // made consistently: not looked at here.
        const Bitboard towers = pos.siege1Towers | pos.siege2Towers[WHITE] | pos.siege2Towers[BLACK];
        if ((rescueGeneral || rescueZarn) && (occupied(pos) & towers)) {
            ++insideTowers;
            continue;
        }
        ++accepted;
        ++byType[gameType];
        const uint64_t reports = diagnosticReportCount();

        // The tool commands, with a legal move and with a word of none.
        const LegalMoveList legal(pos);
        const std::string move =
            legal.size() ? moveText(legal.moves[rng.next() % legal.size()].move) : std::string("a1a2");
        std::istringstream check(move + " " + text);
        checkLegalityCommand(check);
        std::istringstream junk("h8a1 " + text);
        checkLegalityCommand(junk);
        StateQueueOwner converted;
        Position scratch;
        std::istringstream convert(text + " moves " + move);
        convertMovesToSanCommand(scratch, convert, converted);

        // Every legal move made and taken back, and each reply list.
        for (const ScoredMove& sm : legal) {
            PositionState st;
            do_move(pos, sm.move, st);
            (void)LegalMoveList(pos).size();
            undo_move(pos, sm.move);
        }

        // A short search of the position, as "go depth 2" makes it.
        if (legal.size()) {
            setRuleValues(pos);
            freshSearch();
            resetMoveLog(pos);
            searchTo(2);
            ++searched;
        }
        if (diagnosticReportCount() != reports)
            failed = GameTypeTable[gameType].name + std::string(": ") + text + " (move " + move + ")";
    }
    std::cout.rdbuf(shown);
    EXPECT_EQ(failed, "") << answers.str().substr(0, 8000);
    EXPECT_EQ(diagnosticReportCount(), reportsBefore);
    std::cout << "accepted " << accepted << " searched " << searched << " with a piece inside a tower "
              << insideTowers << " by type " << byType[0] << " "
              << byType[1] << " " << byType[2] << " " << byType[3] << " " << byType[4] << "\n";
    for (const int count : byType)
        EXPECT_GT(count, 50);
}

// A stop that comes before the first iteration has ended (a clock of a few
// milliseconds, an early "stop") waits for its end: the move answered is
// the one-ply search's best, never the first move generated.
TEST_F(SearchTest, AStopWaitsForTheEndOfTheFirstIteration) {
    setUp(1, "wfw5/wks1ma2/wn1wa3/aa6/5AA1/4N2W/2AAMSKW/4WWFW w 8 1");
    const Move firstGenerated = LegalMoveList(pos).moves[0].move;
    (void)searchTo(1);
    const Move onePlyBest = rootLines[0].line[0];
    ASSERT_NE(onePlyBest, firstGenerated) << "the position must tell the two apart";
    freshSearch();
    pos.nodeCount = 0;
    (void)searchTo(2);
    const uint64_t twoIterationNodes = pos.nodeCount;

    freshSearch();
    const RootLine result = searchStoppedAtOnce();
    EXPECT_EQ(result.line[0], onePlyBest) << moveText(result.line[0]);
    EXPECT_LT(rootPosition.nodeCount, twoIterationNodes) << "one iteration, then the stop";
    EXPECT_TRUE(searchSignals.stopRequested);
    EXPECT_FALSE(searchSignals.stopHeld) << "later searches obey a stop at once";
    searchSignals.clear();
}

// On a crowded board the captures make even the first iteration a search
// of millions of nodes: a stop that comes before its end waits at most the
// held stop's node limit, and the quiescence search below the root obeys it.
TEST_F(SearchTest, AHeldStopWaitsABoundedNumberOfNodes) {
    setUp(0, "1Mkm1m2/3MgmMM/M1MMM2A/m1KmG3/MGm3mg/mnm2MM1/M1h1s1g1/MMMm3M b 98 57");
    freshSearch();
    const RootLine result = searchStoppedAtOnce();
    EXPECT_GE(rootPosition.nodeCount, HeldStopNodes);
    EXPECT_LT(rootPosition.nodeCount, HeldStopNodes + 1000) << "the stop went through at its limit";
    EXPECT_TRUE(isLegal(rootLines[0].line[0])) << "the answer the move choice falls back on";
    EXPECT_FALSE(searchSignals.stopHeld);
    searchSignals.clear();
}

// In "rescuegeneral", with the captive one step from Black's win square, a
// White node searches all its moves; with none (the Archer on b3 takes
// every square from the leader on a1) White has lost, a score like any
// other, not the -30001 that no node may return.
TEST_F(SearchTest, AnAllMovesNodeWithoutAMoveHasLost) {
    setUp(3, "8/8/6k1/8/8/1a1w4/8/K7 w 0 1 d3 Tower { d4 e4 d5 e5 } Breached { d4 e4 d5 e5 } "
             "WinSquaresWhite { a4 } WinSquaresBlack { d4 }");
    ASSERT_EQ(pos.st->checkers, 0u);
    ASSERT_EQ(LegalMoveList(pos).size(), 0u);
    frames[0].ply = 1;
    EXPECT_EQ((quiescence_search<true, false>(pos, frames.data() + 1, -InfiniteValue, InfiniteValue, 0)),
              2 - MateValue);
    freshSearch();
    frames[0].ply = 1;
    EXPECT_EQ((quiescence_search<false, false>(pos, frames.data() + 1, -100, -99, 0)), 2 - MateValue);
}

TEST_F(SearchTest, TableKeepsMateScoresRelativeToTheNode) {
    // A mate found at ply 5 is stored as 30000 from the node's view and
    // read back at ply 3 as a mate two plies nearer.
    EXPECT_EQ(valueToTable(MateValue - 5, 3), MateValue - 2);
    EXPECT_EQ(valueFromTable(valueToTable(MateValue - 5, 3), 1), MateValue - 3);
    EXPECT_EQ(valueToTable(4 - MateValue, 2), 2 - MateValue);
    EXPECT_EQ(valueFromTable(2 - MateValue, 6), 8 - MateValue);
    EXPECT_EQ(valueToTable(1500, 7), 1500);
    EXPECT_EQ(valueFromTable(NoneValue, 7), NoneValue);
}

TEST_F(SearchTest, SortRootLinesIsStableByDescendingScore) {
    rootLines.clear();
    const int scores[] = {5, 9, 5, -3, 9, 7};
    for (int i = 0; i < 6; ++i) {
        rootLines.emplace_back(Move(100 + i));
        rootLines.back().score = scores[i];
    }
    sort_root_lines(1, 6);  // the first line stays where it is
    std::vector<Move> order;
    for (const RootLine& rl : rootLines)
        order.push_back(rl.line[0]);
    const std::vector<Move> expected{100, 101, 104, 105, 102, 103};
    EXPECT_EQ(order, expected);
}

// A White Magician on c7 next to the empty base square b7 has two moves
// there with one text, the promotion and the plain step; the text stands
// for the promotion.
constexpr const char* MagicianTwins = "8/2M5/8/8/8/8/8/K6k w 0 1";

// A principal line ends before a move whose text would be replayed as
// another move; the promotion with the same text continues it.
TEST_F(SearchTest, LinesEndBeforeAMoveWhoseTextReadsAsAnother) {
    setUp(1, MagicianTwins);
    const Move step = moveWord(sq("c7"), sq("b7"));
    const Move promotion = moveWord(sq("c7"), sq("b7"), NoCaptiveAction, PROMOTION);
    ASSERT_TRUE(isLegal(step));
    ASSERT_TRUE(isLegal(promotion));
    // Black's root move, then White's move as the table gives it.
    setUp(1, "8/2M5/8/8/8/8/8/K6k b 0 1");
    const Move root = moveWord(sq("h1"), sq("g1"));
    ASSERT_TRUE(isLegal(root));
    for (const Move tableMove : {step, promotion}) {
        mainTable.clear();
        PositionState st;
        do_move(pos, root, st);
        mainTable.store(pos.st->key, 0, BoundExact, 2 * OnePly, tableMove, 0, 0);
        undo_move(pos, root);
        RootLine line(root);
        extend_line_from_tt(line, pos);
        const std::vector<Move> expected = tableMove == step ? std::vector<Move>{root, NoMove}
                                                             : std::vector<Move>{root, promotion, NoMove};
        EXPECT_EQ(std::vector<Move>(line.line.begin(), line.line.end()), expected) << moveText(tableMove);
    }
}

// The same search on the thread pool: the main thread searches
// rootPosition and free threads join at split points from depth 4 on.
struct PoolSearchResult {
    int plies = 0;
    Value value = -InfiniteValue;
    Move best = NoMove;
    std::string rootFenAfter;
};
PoolSearchResult poolResult;

void poolMoveChoice() {
    std::vector<PlyFrame> frames(FrameCount, PlyFrame{});
    frames[0].currentMove = NullMove;
    resetMoveLog(rootPosition);
    for (const auto& thread : threadPool.threads)
        thread->deepestPly = 0;
    poolResult.value = iterate(rootPosition, frames, poolResult.plies);
    poolResult.best = rootLines.empty() ? NoMove : rootLines[0].line[0];
    poolResult.rootFenAfter = toFen(rootPosition);
}

class SearchPoolTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        threadPool.configure(4, 4, 5);
        threadPool.init();
        moveChoice = poolMoveChoice;
    }

    void TearDown() override {
        threadPool.wait_search_done();
        threadPool.exit();
        moveChoice = nullptr;
        searchStates.reset();
        SearchTest::TearDown();
    }

    void searchOnPool(int plies) {
        freshSearch();
        poolResult = PoolSearchResult{};
        poolResult.plies = plies;
        threadPool.start_search(pos, SearchStart{});
        threadPool.wait_search_done();
    }
};

TEST_F(SearchPoolTest, SplitSearchFindsTheSameMateAndALegalMove) {
    setUp(1, "1w1a1a2/w1s2a2/3w1w2/8/2a5/a1A1S3/3fW3/2k1A1K1 w 2 1");
    searchOnPool(4);
    EXPECT_EQ(poolResult.value, MateValue - 4);
    EXPECT_TRUE(isLegal(poolResult.best));

    for (int type : {1, 3}) {
        SCOPED_TRACE(GameTypeTable[type].name);
        setUp(type, GameTypeTable[type].setups[0].fen);
        searchOnPool(7);
        EXPECT_TRUE(isLegal(poolResult.best)) << moveText(poolResult.best);
        EXPECT_LT(std::abs(poolResult.value), MateInMaxPlyValue);
        EXPECT_EQ(poolResult.rootFenAfter, toFen(pos));
        // Helpers worked at split points: they evaluated with their own
        // material tables.
        int helpersThatEvaluated = 0;
        for (size_t i = 1; i < threadPool.threads.size(); ++i) {
            const MaterialTable& table = threadPool.threads[i]->materialTable();
            helpersThatEvaluated += std::any_of(std::begin(table.records), std::end(table.records),
                                                [](const MaterialRecord& r) { return r.key != 0; });
        }
        EXPECT_GT(helpersThatEvaluated, 0);
    }
}

// The root moves of a search leave out the plain step whose text stands for
// the promotion: the engine never plays or reports it.
std::vector<Move> rootMovesSeen;

void recordRootMoves() {
    rootMovesSeen.clear();
    for (const RootLine& rl : rootLines)
        rootMovesSeen.push_back(rl.line[0]);
}

TEST_F(SearchPoolTest, RootMovesLeaveOutAMoveWhoseTextReadsAsAnother) {
    moveChoice = recordRootMoves;
    setUp(1, MagicianTwins);
    const Move step = moveWord(sq("c7"), sq("b7"));
    const Move promotion = moveWord(sq("c7"), sq("b7"), NoCaptiveAction, PROMOTION);
    freshSearch();
    threadPool.start_search(pos, SearchStart{});
    threadPool.wait_search_done();
    const LegalMoveList legal(pos);
    EXPECT_EQ(rootMovesSeen.size(), size_t(legal.size() - 1));
    EXPECT_EQ(std::count(rootMovesSeen.begin(), rootMovesSeen.end(), step), 0);
    EXPECT_EQ(std::count(rootMovesSeen.begin(), rootMovesSeen.end(), promotion), 1);
    for (const ScoredMove& sm : legal) {
        if (sm.move != step) {
            EXPECT_EQ(std::count(rootMovesSeen.begin(), rootMovesSeen.end(), sm.move), 1) << moveText(sm.move);
        }
    }
}

}  // namespace
}  // namespace varlok
