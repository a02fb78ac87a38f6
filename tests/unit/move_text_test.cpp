// One coordinate text, one move: every legal move, written as the engine
// writes it and read back as a game record, a game file or "position ...
// moves" read it, gives the position that making the move gives; the
// console's and the tool commands' look-up finds the same move.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/check.h"
#include "board/fen.h"
#include "board/givescheck.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movewords.h"
#include "board/notation.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/siege.h"
#include "board/state_queue.h"
#include "game_setup.h"
#include "interface/position_command.h"
#include "rule_settings_guard.h"

namespace varlok {
namespace {

std::vector<Move> legalMoves(const Position& pos) {
    std::vector<Move> moves;
    for (const ScoredMove& sm : LegalMoveList(pos))
        moves.push_back(sm.move);
    return moves;
}

// What the walk met, so a walk that misses the cases it is meant for fails.
struct Seen {
    int positions = 0, moves = 0, checks = 0;
    int evasionCapturesOnBase = 0;  // legal moves that are not the word makeMove builds
    int twins = 0;                  // plain Magician steps sharing their text with a promotion
};

class MoveText : public ::testing::Test {
protected:
    void TearDown() override { guard.reset(); }

    // Every legal move of the position given by fen, read back from its text.
    void checkPosition(const std::string& fen) {
        Position base;
        ASSERT_TRUE(setFen(base, fen, nullptr)) << fen;
        ++seen.positions;
        seen.checks += base.st->checkers != 0;
        const LegalMoveList legal(base);
        for (const ScoredMove& sm : legal) {
            const Move m = sm.move;
            ++seen.moves;
            const std::string plain = moveText(m);
            const std::string recorded = moveText(m, &base);
            const std::string where = fen + " move " + recorded + " word " + std::to_string(m);

            // The console, "searchmoves" and the tool commands look the text up.
            std::string lookedUp = plain;
            const Move found = findLegalMove(base, lookedUp);
            ASSERT_NE(found, NoMove) << where;
            ASSERT_EQ(fromSquare(found), fromSquare(m)) << where;
            ASSERT_EQ(toSquare(found), toSquare(m)) << where;

            const Move built = makeMove(base, fromSquare(m), toSquare(m));
            if (found != m) {
                // Only the plain step of a Magician onto an empty base square
                // shares its text, and the text stands for the promotion.
                ++seen.twins;
                ASSERT_FALSE(textReadsBack(base, m)) << where;
                ASSERT_EQ(typeOf(base.boardPieces[fromSquare(m)]), Magician) << where;
                ASSERT_EQ(moveType(found), PROMOTION) << where;
                ASSERT_EQ(found, built) << where;
            } else {
                ASSERT_TRUE(textReadsBack(base, m)) << where;
                if (built != m)
                    ++seen.evasionCapturesOnBase;
            }

            // Made directly: the move the text stands for, the generated move
            // itself but for a promotion's plain twin.
            Position made;
            ASSERT_TRUE(setFen(made, fen, nullptr)) << where;
            PositionState st;
            CheckContext ci(made);
            do_move(made, found, st, moveGivesCheck(made, found, ci));

            // Replayed from both texts the engine writes: the plain one of
            // "bestmove" and the pv, and the game record's with its type letter.
            const std::string texts[] = {plain, recorded};
            for (int i = 0; i < (recorded == plain ? 1 : 2); ++i) {
                const std::string& text = texts[i];
                Position replayed;
                StateQueueOwner states;
                ASSERT_TRUE(setPositionFromRecord(replayed, "fen " + fen + " moves " + text, false, states))
                    << where << " text " << text;
                expectSame(made, replayed, where + " text " + text);
                if (HasFatalFailure())
                    return;
            }
        }
    }

    void expectSame(const Position& a, const Position& b, const std::string& where) {
        ASSERT_EQ(toFen(a), toFen(b)) << where;
        ASSERT_EQ(std::memcmp(a.boardPieces, b.boardPieces, sizeof a.boardPieces), 0) << where;
        ASSERT_EQ(std::memcmp(a.byType, b.byType, sizeof a.byType), 0) << where;
        ASSERT_EQ(std::memcmp(a.byColor, b.byColor, sizeof a.byColor), 0) << where;
        ASSERT_EQ(a.sideToMove, b.sideToMove) << where;
        const PositionState &sa = *a.st, &sb = *b.st;
        ASSERT_EQ(sa.key, sb.key) << where;
        ASSERT_EQ(sa.materialKey, sb.materialKey) << where;
        ASSERT_EQ(sa.npm[WHITE], sb.npm[WHITE]) << where;
        ASSERT_EQ(sa.npm[BLACK], sb.npm[BLACK]) << where;
        ASSERT_EQ(sa.pliesSinceCapture, sb.pliesSinceCapture) << where;
        ASSERT_EQ(sa.pliesSinceNull, sb.pliesSinceNull) << where;
        ASSERT_EQ(sa.psqScore, sb.psqScore) << where;
        ASSERT_EQ(sa.siegeScore, sb.siegeScore) << where;
        ASSERT_EQ(sa.checkers, sb.checkers) << where;
        ASSERT_EQ(sa.capturedPieceType, sb.capturedPieceType) << where;
        ASSERT_EQ(sa.towerEntrantType, sb.towerEntrantType) << where;
        ASSERT_EQ(sa.isSiege1Exchange, sb.isSiege1Exchange) << where;
        ASSERT_EQ(sa.isSuccessfulDropoff, sb.isSuccessfulDropoff) << where;
        ASSERT_EQ(legalMoves(a), legalMoves(b)) << where;
    }

    // Random games from the start position; every position met is checked.
    void walkGames(int type, int games, int plies, uint32_t seed) {
        std::mt19937 rng(seed);
        for (int g = 0; g < games; ++g) {
            startFen = GameTypeTable[type].setups[0].fen;
            Position pos;
            ASSERT_TRUE(testing::setUpGame(pos, type, startFen));
            std::vector<PositionState> states(static_cast<size_t>(plies));
            for (int ply = 0; ply < plies; ++ply) {
                checkPosition(toFen(pos));
                if (HasFatalFailure())
                    return;
                const std::vector<Move> moves = legalMoves(pos);
                if (moves.empty())
                    break;
                const Move m = moves[rng() % moves.size()];
                CheckContext ci(pos);
                do_move(pos, m, states[size_t(ply)], moveGivesCheck(pos, m, ci));
                if (leaderMissing(pos))
                    break;
            }
        }
    }

    // A few pieces placed at random, most of them near a corner of base
    // promotion squares; kept when the position is valid and the side to
    // move is in check (or, when inCheck is false, not in check).
    void placeNearBaseSquares(int type, int wanted, uint32_t seed, bool inCheck = true) {
        std::mt19937 rng(seed);
        const std::string_view pieces = type == 0 ? "SNAWF" : "SGNAMWHF";
        ASSERT_TRUE(testing::setUpGame(scratch, type, GameTypeTable[type].setups[0].fen));
        std::ostringstream silenced;
        std::streambuf* const shown = std::cout.rdbuf(silenced.rdbuf());
        int kept = 0;
        for (int tries = 0; tries < 200000 && kept < wanted; ++tries) {
            char board[64];
            std::memset(board, 0, sizeof board);
            // Squares within two files and ranks of a corner's base squares.
            auto near = [&](bool whiteCorner) {
                const int file = int(rng() % 4), rank = int(rng() % 4);
                return whiteCorner ? makeSquare(file, 7 - rank) : makeSquare(7 - file, rank);
            };
            auto place = [&](char letter, Square s) {
                if (board[s])
                    return false;
                board[s] = letter;
                return true;
            };
            const bool corner = rng() % 2;
            const char leaders[] = "KJI";
            place(leaders[rng() % 3], rng() % 3 ? near(corner) : Square(rng() % 64));
            place(char(leaders[rng() % 3] + 32), rng() % 3 ? near(corner) : Square(rng() % 64));
            const int count = 2 + int(rng() % 4);
            for (int i = 0; i < count; ++i) {
                const char letter = pieces[rng() % pieces.size()];
                place(rng() % 2 ? letter : char(letter + 32), rng() % 4 ? near(corner) : Square(rng() % 64));
            }
            std::string fen;
            for (int rank = 7; rank >= 0; --rank) {
                int empty = 0;
                for (int file = 0; file < 8; ++file) {
                    const char c = board[makeSquare(file, rank)];
                    if (!c) {
                        ++empty;
                        continue;
                    }
                    if (empty)
                        fen += char('0' + empty);
                    empty = 0;
                    fen += c;
                }
                if (empty)
                    fen += char('0' + empty);
                if (rank)
                    fen += '/';
            }
            fen += rng() % 2 ? " w " : " b ";
            fen += std::to_string(rng() % 60) + " 40";
            if (!setFen(scratch, fen, nullptr) || (scratch.st->checkers != 0) != inCheck)
                continue;
            const std::string text = toFen(scratch);
            std::cout.rdbuf(shown);
            checkPosition(text);
            std::cout.rdbuf(silenced.rdbuf());
            if (HasFatalFailure())
                break;
            ++kept;
        }
        std::cout.rdbuf(shown);
        EXPECT_EQ(kept, wanted) << "game type " << type;
    }

    Seen seen;
    Position scratch;
    std::optional<testing::RuleSettingsGuard> guard{std::in_place};
};

TEST_F(MoveText, EveryLegalMoveReadsBackAsItsTextSays) {
    for (int type = 0; type < GameTypeCount; ++type) {
        walkGames(type, 1, 80, 2000 + uint32_t(type));
        if (HasFatalFailure())
            return;
    }
    for (int type = 0; type < 3; ++type) {
        placeNearBaseSquares(type, 400, 3000 + uint32_t(type));
        if (HasFatalFailure())
            return;
    }
    // Magicians next to empty base squares out of check.
    for (int type = 1; type < 3; ++type) {
        placeNearBaseSquares(type, 100, 4000 + uint32_t(type), false);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(seen.checks, 100);
    EXPECT_GT(seen.evasionCapturesOnBase, 0);
    EXPECT_GT(seen.twins, 0);
    std::cout << "positions " << seen.positions << " in check " << seen.checks << " moves " << seen.moves
              << " evasion captures onto base squares " << seen.evasionCapturesOnBase << " promotion twins "
              << seen.twins << "\n";
}

// The reported cases, each a move that the evasions make without the
// promotion that makeMove would build.
TEST_F(MoveText, ReportedEvasionsReadBackAsPlayed) {
    struct Case {
        int type;
        const char* fen;
        const char* text;
    };
    const Case cases[] = {
        {0, "8/1aJ5/j1A5/8/8/4S3/8/8 w 5 70", "c6b7"},
        {0, "JS6/nN6/n2j4/8/8/8/8/8 w 0 1", "b7a7"},
        {0, "JS6/nN6/n2j4/8/8/8/8/8 w 0 1", "b8a7"},
        {1, "J2S4/1a6/isS5/8/8/8/8/8 w 0 1", "c6b7"},
    };
    for (const Case& c : cases) {
        Position pos;
        ASSERT_TRUE(testing::setUpGame(pos, c.type, c.fen)) << c.fen;
        std::string text = c.text;
        const Move m = findLegalMove(pos, text);
        ASSERT_NE(m, NoMove) << c.fen << " " << c.text;
        EXPECT_EQ(moveType(m), NORMAL) << c.fen << " " << c.text;
        std::string recorded = c.text;
        EXPECT_EQ(readRecordedMove(pos, recorded), m) << c.fen << " " << c.text;
        // Characters after the fourth and the case of the letters play no
        // part in a recorded text.
        for (const char* variant : {"c6b7w", "C6B7A"}) {
            std::string longer = std::string(variant);
            longer.replace(0, 4, c.text);
            if (variant[0] == 'C')
                for (int i : {0, 2})
                    longer[size_t(i)] = char(longer[size_t(i)] - 32);
            EXPECT_EQ(readRecordedMove(pos, longer), m) << c.fen << " " << longer;
        }
        checkPosition(toFen(pos));
        if (HasFatalFailure())
            return;
    }
}

// Texts no legal move matches keep parseMove's reading and its message.
TEST_F(MoveText, TextsNoLegalMoveMatchesAreReadAsBefore) {
    Position pos;
    ASSERT_TRUE(testing::setUpGame(pos, 0, "8/1aJ5/j1A5/8/8/4S3/8/8 w 5 70"));
    const char* texts[] = {"a6a5", "A6A5", "e3e3", "e3e5", "d4d5", "x9y9", "c6"};
    for (const char* t : texts) {
        std::string a = t, b = t, c = t;
        if (findLegalMove(pos, c) != NoMove)
            continue;
        ::testing::internal::CaptureStdout();
        const Move parsed = parseMove(pos, a);
        const std::string parseSays = ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
        const Move read = readRecordedMove(pos, b);
        const std::string readSays = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(read, parsed) << t;
        EXPECT_EQ(readSays, parseSays) << t;
    }
}

}  // namespace
}  // namespace varlok
