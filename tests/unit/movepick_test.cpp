/*
 * Checks the move picker against the board's move generators over random games. At each position
 * reached, the main, quiescence and probcut pickers are built with random table moves, killers,
 * depths and bounds, then drained. Their output is compared, as a sorted multiset, with what the
 * generators give under the same rules. Order checks then rely on the stage each move was handed
 * out in. captureScore recomputes the plain capture ordering on its own, and a last test fixes
 * sort_by_score as a stable descending sort.
 */
#include "search/movepick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/legality.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movewords.h"
#include "board/see.h"
#include "board/siege.h"
#include "board/values.h"
#include "rule_settings_guard.h"
#include "slow_movegen.h"

namespace varlok {
namespace {

using testref::TestRng;

// One handed-out move plus the picker's stage read right after pick_move returned it.
struct Picked {
    Move move;
    int32_t stage;
};

// Every move a picker hands out, with the stage it came from; stops after
// far more moves than a list holds so that a looping picker fails.
std::vector<Picked> drain(MovePicker& mp) {
    std::vector<Picked> out;
    for (int i = 0; i < 3 * MoveListCapacity; ++i) {
        const Move m = mp.pick_move();
        if (m == NoMove)
            break;
        // The stage is read after pick_move, so it names the stage that produced this move, not
        // the one the picker moves on to.
        out.push_back({m, mp.currentStage()});
    }
    return out;
}

// Keeps only the move words of a generated range and drops the scores, so generator lists compare
// directly with picker output.
std::vector<Move> wordsOf(const ScoredMove* begin, const ScoredMove* end) {
    std::vector<Move> v;
    for (const ScoredMove* p = begin; p != end; ++p)
        v.push_back(p->move);
    return v;
}

// Sorting removes the order of generation and picking, leaving a multiset. A move handed out twice
// still makes the comparison fail.
std::vector<Move> sorted(std::vector<Move> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<Move> movesOf(const std::vector<Picked>& picked) {
    std::vector<Move> v;
    for (const Picked& p : picked)
        v.push_back(p.move);
    return v;
}

// The picker's capture order outside the rescue types, computed apart.
int32_t captureScore(const Position& pos, Move m) {
    const Piece mover = pos.boardPieces[fromSquare(m)];
    const Piece target = pos.boardPieces[toSquare(m)];
    const int32_t* v = PieceValue[MG];
    switch (moveType(m)) {
    // Victim's midgame value minus the mover's type number. For the same victim, the mover with
    // the lower type number scores higher and must come first.
    case NORMAL: return v[target] - typeOf(mover);
    // A promotion also adds the value of the type the mover becomes.
    case PROMOTION: return v[target] - typeOf(mover) + v[promotype(mover, toSquare(m), target)];
    // A demotion subtracts the value of the type the target is demoted to.
    case DEMOTION: return v[target] - typeOf(mover) - v[demotionType(pos, target)];
    // Any other type, which is exchanges, scores the two new types that exchangeType reports
    // against the two pieces in place.
    default: {
        PieceType newFrom;
        const PieceType newTo = exchangeType(mover, target, newFrom);
        return v[newFrom] + v[newTo] - v[mover] - v[target];
    }
    }
}

// Parameterised by game type index. The guard exists only for one test's duration, and TearDown
// drops it before clearing historyTable, which the test filled with random values.
class MovePickerTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { guard = std::make_unique<testing::RuleSettingsGuard>(); }
    void TearDown() override {
        guard.reset();
        historyTable.clear();
    }

    // A table move or killer for the test: none, a generated move, or a
    // random word the picker must reject.
    Move someMove(TestRng& rng, const std::vector<Move>& from) {
        // r runs 0..7. 0, or an empty pool, gives NoMove; 1 gives a random 16-bit word; 2..7 pick
        // a generated move, so three calls in four give a real move.
        const uint64_t r = rng.next() % 8;
        if (r == 0 || from.empty())
            return NoMove;
        if (r == 1)
            return Move(rng.next() & 0xFFFF);
        return from[rng.next() % from.size()];
    }

    void checkMainPicker(Position& pos, TestRng& rng, const std::string& where);
    void checkQuiescencePickers(Position& pos, TestRng& rng, Move lastMove, const std::string& where);
    void checkProbcutPicker(Position& pos, TestRng& rng, const std::string& where);

    std::unique_ptr<testing::RuleSettingsGuard> guard;
};

// Builds the expected list from evasions in check and from non-evasions otherwise, then drains one
// main picker and checks both set and order.
void MovePickerTest::checkMainPicker(Position& pos, TestRng& rng, const std::string& where) {
    const bool inCheck = pos.st->checkers != 0;
    ScoredMove caps[MoveListCapacity], quiets[MoveListCapacity], all[MoveListCapacity];
    const std::vector<Move> captures = wordsOf(caps, generateCaptures(pos, caps));
    const std::vector<Move> quietMoves = wordsOf(quiets, generateQuiets(pos, quiets));
    const std::vector<Move> expected =
        inCheck ? wordsOf(all, generateEvasions(pos, all)) : wordsOf(all, generateNonEvasions(pos, all));

    PlyFrame frame{};
    // The first killer is drawn from captures one time in four, so the picker must keep captures
    // out of the killer stage.
    frame.killers[0] = someMove(rng, rng.next() % 4 ? quietMoves : captures);
    frame.killers[1] = someMove(rng, quietMoves);
    // staticEval lies in [-500, 500]. beta is -InfiniteValue half the time and otherwise lies in
    // [-400, 400]. depth lies in 2..21.
    frame.staticEval = Value(rng.next() % 1001) - 500;
    const Value beta = rng.next() % 2 ? -InfiniteValue : Value(rng.next() % 801) - 400;
    const Depth depth = 2 + Depth(rng.next() % 20);
    const Move tt = someMove(rng, expected);
    // isPL decides whether the picker should have accepted the table move; random words and NoMove
    // must be refused.
    const bool ttUsable = tt != NoMove && isPL(pos, tt);

    MovePicker mp(pos, tt, depth, &frame, beta);
    const std::vector<Picked> picked = drain(mp);
    EXPECT_EQ(mp.pick_move(), NoMove) << where;
    EXPECT_EQ(mp.pick_move(), NoMove) << where << ": STOP keeps answering 0";

    // Every generated move exactly once, nothing else.
    ASSERT_EQ(sorted(movesOf(picked)), sorted(expected)) << where << (inCheck ? " (in check)" : "");
    // Every legal move must appear in the expected list, so the generator misses no legal move;
    // expected may also hold pseudo-legal ones.
    LegalMoveList legal(pos);
    for (const ScoredMove& sm : legal)
        EXPECT_NE(std::find(expected.begin(), expected.end(), sm.move), expected.end()) << where;

    if (ttUsable) {
        EXPECT_EQ(picked.front().move, tt) << where << ": the table move comes first";
    }
    // Stage numbers never decrease along the output, since stages are checked by their enumerator
    // order.
    for (size_t i = 1; i < picked.size(); ++i)
        ASSERT_LE(picked[i - 1].stage, picked[i].stage) << where << ": stages run forwards";
    // In check only the two evasion stages may appear, and no ordering is checked.
    if (inCheck) {
        for (const Picked& p : picked)
            EXPECT_TRUE(p.stage == EVASION_TT || p.stage == EVASIONS) << where;
        return;
    }

    // Stage contents.
    Value threshold = 0;
    // Mirrors the picker's split between good and bad captures. Example: eval 300 and beta 100
    // give threshold -200, so captures losing up to 200 still count as good. Far below beta at
    // shallow depth, losing up to a Sword still counts.
    if (frame.staticEval < beta - SwordValueMg && depth < 6)
        threshold = -SwordValueMg;
    else if (frame.staticEval > beta)
        threshold = beta - frame.staticEval;
    // Score order is checked only when neither rescue rule is on, since captureScore does not
    // model rescue pieces.
    const bool plainRules = !rescueGeneral && !rescueZarn;
    // The running bounds start at INT32_MAX, so the first move of each stage always passes.
    int32_t lastScore = INT32_MAX;
    std::vector<Move> badOrderScores;
    int32_t lastBad = INT32_MAX;
    int32_t lastGoodQuiet = INT32_MAX;
    for (const Picked& p : picked) {
        const Move m = p.move;
        const bool isCapture = std::find(captures.begin(), captures.end(), m) != captures.end();
        switch (p.stage) {
        case GOOD_CAPTURES:
            EXPECT_TRUE(isCapture) << where;
            EXPECT_GE(seeIfLosing(pos, m), threshold) << where;
            if (plainRules) {
                EXPECT_LE(captureScore(pos, m), lastScore) << where << ": best capture first";
                lastScore = captureScore(pos, m);
            }
            break;
        case KILLERS:
            EXPECT_TRUE(m == frame.killers[0] || m == frame.killers[1]) << where;
            EXPECT_FALSE(isCapture) << where;
            break;
        case GOOD_QUIETS:
        case OTHER_QUIETS:
            EXPECT_FALSE(isCapture) << where;
            if (plainRules) {
                // History is keyed by moving piece and destination. GOOD_QUIETS must hold positive
                // values in descending order, and OTHER_QUIETS must hold only values at or below
                // zero.
                const int32_t h = historyTable.get(pos.boardPieces[fromSquare(m)], toSquare(m));
                if (p.stage == GOOD_QUIETS) {
                    EXPECT_GT(h, 0) << where;
                    EXPECT_LE(h, lastGoodQuiet) << where << ": good quiets by history";
                    lastGoodQuiet = h;
                } else {
                    EXPECT_LE(h, 0) << where;
                }
            }
            break;
        case BAD_CAPTURES:
            EXPECT_TRUE(isCapture) << where;
            EXPECT_LT(seeIfLosing(pos, m), threshold) << where;
            if (plainRules) {
                EXPECT_LE(captureScore(pos, m), lastBad) << where << ": bad captures in the order set aside";
                lastBad = captureScore(pos, m);
            }
            break;
        case MAIN_TT:
            EXPECT_EQ(m, tt) << where;
            break;
        // Evasion or quiescence stage numbers here mean the picker ran the wrong stage list.
        default:
            ADD_FAILURE() << where << ": stage " << p.stage << " in a main picker";
        }
    }
}

// Runs quiescence pickers over a spread of depths, with and without allMoves, and checks each
// output set and that an accepted table move comes first.
void MovePickerTest::checkQuiescencePickers(Position& pos, TestRng& rng, Move lastMove, const std::string& where) {
    const bool inCheck = pos.st->checkers != 0;
    ScoredMove list[MoveListCapacity];
    // One buffer serves all four generations; each wordsOf copies the moves out before the next
    // call overwrites the buffer.
    const std::vector<Move> captures = wordsOf(list, generateCaptures(pos, list));
    const std::vector<Move> quietMoves = wordsOf(list, generateQuiets(pos, list));
    const std::vector<Move> quietChecks = wordsOf(list, generateQuietChecks(pos, list));
    const std::vector<Move> evasions = wordsOf(list, generateEvasions(pos, list));
    // Expected sets for every depth band above the deepest one leave exchange captures out.
    std::vector<Move> capturesNoExchange;
    for (Move m : captures)
        if (moveType(m) != EXCHANGE)
            capturesNoExchange.push_back(m);

    // At the first ply, where no move has been played, a random square stands in as the recapture
    // target.
    const Square recapture = lastMove ? toSquare(lastMove) : Square(rng.next() % 64);
    // Two depths fall in each band: at or above -3 gives captures plus quiet checks, at or above
    // -9 gives captures only, and below that only recaptures and siege-winning captures.
    for (const Depth depth : {0, -2, -4, -8, -10, -14}) {
        for (const bool allMoves : {false, true}) {
            // Quiet moves join the table-move pool so that quiet table moves in capture-only bands
            // test refusal.
            std::vector<Move> pool = inCheck ? evasions : captures;
            pool.insert(pool.end(), quietMoves.begin(), quietMoves.end());
            Move tt = someMove(rng, pool);
            MovePicker mp(pos, tt, depth, recapture, allMoves);
            const std::vector<Move> got = movesOf(drain(mp));
            EXPECT_EQ(mp.pick_move(), NoMove);

            std::vector<Move> expected;
            bool ttAllowed = tt && isPL(pos, tt);
            if (inCheck)
                expected = evasions;
            else if (allMoves) {
                expected = capturesNoExchange;
                expected.insert(expected.end(), quietMoves.begin(), quietMoves.end());
            } else if (depth >= -3) {
                expected = capturesNoExchange;
                expected.insert(expected.end(), quietChecks.begin(), quietChecks.end());
            } else if (depth >= -9) {
                expected = capturesNoExchange;
                // In the capture-only band, a normal table move onto an empty square is refused.
                ttAllowed = ttAllowed && !(moveType(tt) == NORMAL && pos.boardPieces[toSquare(tt)] == NoPiece);
            } else {
                // In the deepest band the table move is never handed out.
                ttAllowed = false;
                for (Move m : captures)
                    if (toSquare(m) == recapture || isSiege1WinningMove(pos, m))
                        expected.push_back(m);
            }
            // The table move is added only when absent, so no duplicate enters the multiset
            // comparison.
            if (ttAllowed && std::find(expected.begin(), expected.end(), tt) == expected.end())
                expected.push_back(tt);
            ASSERT_EQ(sorted(got), sorted(expected))
                << where << " quiescence depth " << depth << (allMoves ? " all moves" : "") << (inCheck ? " in check" : "");
            if (ttAllowed) {
                EXPECT_EQ(got.front(), tt) << where;
            }
        }
    }
}

// Builds a probcut picker with a random captured type and expects exactly the captures whose see
// is strictly above that type's midgame value.
void MovePickerTest::checkProbcutPicker(Position& pos, TestRng& rng, const std::string& where) {
    if (pos.st->checkers)
        return;  // probcut runs only outside check
    ScoredMove list[MoveListCapacity];
    const std::vector<Move> captures = wordsOf(list, generateCaptures(pos, list));
    // Types 0..7 give eight different thresholds.
    const PieceType capturedType = PieceType(rng.next() % 8);
    const Value threshold = PieceValue[MG][capturedType];
    const Move tt = someMove(rng, captures);
    MovePicker mp(pos, tt, capturedType);
    const std::vector<Move> got = movesOf(drain(mp));

    std::vector<Move> expected;
    for (Move m : captures)
        if (see(pos, m) > threshold)
            expected.push_back(m);
    // The table move is kept only if it is pseudo-legal, lands on an occupied square and passes
    // the same see test.
    const bool ttKept = tt && isPL(pos, tt) && pos.boardPieces[toSquare(tt)] != NoPiece && see(pos, tt) > threshold;
    if (ttKept && std::find(expected.begin(), expected.end(), tt) == expected.end())
        expected.push_back(tt);
    ASSERT_EQ(sorted(got), sorted(expected)) << where << " probcut above " << threshold;
    if (ttKept) {
        EXPECT_EQ(got.front(), tt) << where;
    }
}

// Random games of each game type: at every node every kind of picker hands
// out each of its moves exactly once, in stage order.
TEST_P(MovePickerTest, EveryMoveExactlyOnceInEveryKindOfNode) {
    const int type = GetParam();
    TestRng rng;
    // Mixes the game type into the seed so each instance plays different games.
    rng.state ^= uint64_t(type + 1) * 0x2545F4914F6CDD1DULL;
    for (Piece p = 0; p < PieceNb; ++p)
        for (Square s = 0; s < SquareNb; ++s)
            historyTable.set(p, s, int32_t(rng.next() % 3999) - 1999);

    for (int game = 0; game < 3; ++game) {
        Position pos;
        ASSERT_TRUE(testref::setUpGame(pos, type));
        // The vector is sized once and never grows, so the state held for each ply keeps its
        // address while later moves are made.
        std::vector<PositionState> states(120);
        std::vector<Move> line;
        for (int ply = 0; ply < 120; ++ply) {
            const std::string where = std::string(GameTypeTable[type].name) + " game " + std::to_string(game) +
                                      " ply " + std::to_string(ply);
            checkMainPicker(pos, rng, where);
            checkQuiescencePickers(pos, rng, line.empty() ? NoMove : line.back(), where);
            checkProbcutPicker(pos, rng, where);
            // A failed ASSERT inside a helper leaves only that helper, so the test stops here
            // instead of playing on.
            if (HasFatalFailure())
                return;
            LegalMoveList legal(pos);
            // A position with no legal move ends that game early.
            if (legal.size() == 0)
                break;
            const Move m = legal.moves[rng.next() % uint64_t(legal.size())].move;
            do_move(pos, m, states[ply]);
            line.push_back(m);
        }
        // Undoing in reverse order walks the position back to the start before the next game.
        while (!line.empty()) {
            undo_move(pos, line.back());
            line.pop_back();
        }
    }
}

// Instantiates game types 0..4, each named from GameTypeTable.
INSTANTIATE_TEST_SUITE_P(GameTypes, MovePickerTest, ::testing::Range(0, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(GameTypeTable[info.param].name);
                         });

TEST(SortByScore, StableDescending) {
    // Each entry is {move, score}.
    ScoredMove list[] = {{1, 5}, {2, 7}, {3, 5}, {4, -1}, {5, 7}, {6, 5}};
    sort_by_score(list, list + 6);
    const std::vector<Move> order = wordsOf(list, list + 6);
    // Score 7 keeps 2 before 5, score 5 keeps 1, 3, 6 in input order, and -1 comes last.
    EXPECT_EQ(order, (std::vector<Move>{2, 5, 1, 3, 6, 4}));
}

}  // namespace
}  // namespace varlok
