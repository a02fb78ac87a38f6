// One coordinate text, one move: every move the engine may play, written as
// the engine writes it, gives the position that making the move gives
// through every command that reads a move text: "position ... moves" (and
// with it game records, game files and backup.txt), "convertmovestosan",
// "checklegalitymatedraw", and the look-up of "searchmoves", the console's
// "m" and the perft tool. Where two legal moves share their squares, the
// text names one of them everywhere and the other is never played.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "board/legality.h"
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
#include "interface/tool_commands.h"
#include "rule_settings_guard.h"
#include "squares.h"

namespace varlok {
namespace {

using testing::boardText;

std::vector<Move> legalMoves(const Position& pos) {
    std::vector<Move> moves;
    for (const ScoredMove& sm : LegalMoveList(pos))
        moves.push_back(sm.move);
    return moves;
}

std::string upperSquares(std::string text) {
    for (size_t i : {size_t(0), size_t(2)})
        text[i] = char(text[i] - 'a' + 'A');
    return text;
}

// What the walk met, so a walk that misses the cases it is meant for fails.
struct Seen {
    int positions = 0, moves = 0, checks = 0;
    int evasionCapturesOnBase = 0;  // evasion captures onto base squares, generated without the promotion
    int handOversToPartners = 0;    // siege exchanges onto a partner the carrier may not exchange with
    int promotionTwins = 0;         // plain Magician steps sharing their text with a promotion
    int exchangeTwins = 0;          // siege exchanges sharing their text with an exchange
    int twoLeaders = 0;             // positions whose side to move is led by two pieces
    int validatedAway = 0;          // positions "checklegalitymatedraw" refuses to set up
};

class MoveText : public ::testing::Test {
protected:
    void TearDown() override { guard.reset(); }

    // Every legal move of the position given by fen: the move its text
    // names, and that move's position through every reader.
    void checkPosition(const std::string& fen) {
        Position base;
        ASSERT_TRUE(setFen(base, fen, nullptr)) << fen;
        ++seen.positions;
        seen.checks += base.st->checkers != 0;
        seen.twoLeaders += !isSingleLeader(base, base.sideToMove);
        const std::vector<Move> legal = legalMoves(base);
        bool validated = true;
        for (const Move m : legal) {
            ++seen.moves;
            const std::string plain = moveText(m);
            const std::string where = fen + " move " + moveText(m, &base) + " word " + std::to_string(m);

            // A legal move is one a table or a killer may hold.
            ASSERT_TRUE(isPL(base, m)) << where;

            // The one reader, as "searchmoves", the console and the perft
            // tool use it: a legal move between the same squares.
            std::string lookedUp = plain;
            const Move named = findLegalMove(base, lookedUp);
            ASSERT_NE(std::find(legal.begin(), legal.end(), named), legal.end()) << where;
            ASSERT_EQ(fromSquare(named), fromSquare(m)) << where;
            ASSERT_EQ(toSquare(named), toSquare(m)) << where;
            ASSERT_TRUE(textReadsBack(base, named)) << where;
            if (named != m) {
                // The text names the twin; the move is never played, and its
                // twin is checked in its own turn.
                ASSERT_FALSE(textReadsBack(base, m)) << where;
                ASSERT_EQ(named, makeMove(base, fromSquare(m), toSquare(m))) << where;
                if (moveType(named) == PROMOTION && typeOf(base.boardPieces[fromSquare(m)]) == Magician)
                    ++seen.promotionTwins;
                else if (moveType(named) == EXCHANGE && isSiegeExchange(base, m))
                    ++seen.exchangeTwins;
                else
                    FAIL() << "a text shared by other moves: " << where;
                continue;
            }
            // A move the root keeps.
            ASSERT_TRUE(textReadsBack(base, m)) << where;
            if (m != makeMove(base, fromSquare(m), toSquare(m))) {
                if (isSiegeExchange(base, m))
                    ++seen.handOversToPartners;
                else
                    ++seen.evasionCapturesOnBase;
            }

            Position made;
            ASSERT_TRUE(setFen(made, fen, nullptr)) << where;
            PositionState st;
            CheckContext ci(made);
            do_move(made, m, st, moveGivesCheck(made, m, ci));
            const std::string san = moveToSan(base, m);

            // The texts the engine writes ("bestmove", pv, game record with
            // its type letter) and a front end's upper-case one.
            for (const std::string& text : {plain, moveText(m, &base), upperSquares(plain)}) {
                std::string copy = text;
                ASSERT_EQ(findLegalMove(base, copy), m) << where << " text " << text;

                // "position ... moves", game records, game files, backup.txt.
                Position replayed;
                StateQueueOwner states;
                std::ostringstream said;
                std::streambuf* const shown = std::cout.rdbuf(said.rdbuf());
                const bool replays = setPositionFromRecord(replayed, "fen " + fen + " moves " + text, false, states);
                std::cout.rdbuf(shown);
                ASSERT_TRUE(replays) << where << " text " << text << ": " << said.str();
                expectSame(made, replayed, where + " text " + text);
                if (HasFatalFailure())
                    return;
            }

            // "convertmovestosan".
            Position converted;
            StateQueueOwner states;
            std::string result;
            ASSERT_TRUE(convertMovesToSan(converted, "fen " + fen + " moves " + plain, result, states)) << where;
            ASSERT_EQ(result, san + " ") << where;
            expectSame(made, converted, where + " convertmovestosan");
            if (HasFatalFailure())
                return;

            // "checklegalitymatedraw", which refuses to set up some positions
            // (two Zarn forms of a colour, the waiting side's leader attacked).
            if (validated) {
                const LegalityAnswer a = checkMoveLegalityMateDraw(plain, fen);
                if (a.legalBefore.empty()) {
                    validated = false;
                    ++seen.validatedAway;
                } else {
                    ASSERT_TRUE(a.legal) << where;
                    ASSERT_EQ(a.san, san) << where;
                    ASSERT_EQ(a.legalAfter, legalMovesText(made)) << where;
                }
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

    // Checks each position text that make gives until wanted of them set
    // up (make returns an empty text to skip a try); keep decides whether a
    // position that sets up counts.
    template <class Make, class Keep>
    void checkPlacements(int type, int wanted, uint32_t seed, Make make, Keep keep) {
        std::mt19937 rng(seed);
        ASSERT_TRUE(testing::setUpGame(scratch, type, GameTypeTable[type].setups[0].fen));
        std::ostringstream silenced;
        std::streambuf* const shown = std::cout.rdbuf(silenced.rdbuf());
        int kept = 0;
        for (int tries = 0; tries < 200000 && kept < wanted; ++tries) {
            const std::string fen = make(rng);
            if (fen.empty() || !setFen(scratch, fen, nullptr) || !keep(scratch))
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

    // A few pieces placed at random, most of them near a corner of base
    // promotion squares; kept when the side to move is in check (or, when
    // inCheck is false, not in check).
    void placeNearBaseSquares(int type, int wanted, uint32_t seed, bool inCheck = true) {
        const std::string_view pieces = type == 0 ? "SNAWF" : "SGNAMWHF";
        const auto make = [&](std::mt19937& rng) {
            char board[64] = {};
            // Squares within two files and ranks of a corner's base squares.
            auto near = [&](bool whiteCorner) {
                const int file = int(rng() % 4), rank = int(rng() % 4);
                return whiteCorner ? makeSquare(file, 7 - rank) : makeSquare(7 - file, rank);
            };
            auto place = [&](char letter, Square s) {
                if (!board[s])
                    board[s] = letter;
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
            return boardText(board) + (rng() % 2 ? " w " : " b ") + std::to_string(rng() % 60) + " 40";
        };
        checkPlacements(type, wanted, seed, make,
                        [inCheck](const Position& pos) { return (pos.st->checkers != 0) == inCheck; });
    }

    // "rescuegeneral" and "rescuezarn" around a carrier: a piece of the side
    // to move on the captive square with its own Warriors, Bondsmen, Archers
    // and Magicians beside it, leaders on both sides (often a Bondsman as a
    // second leader), a Magician near a base square and enemy pieces near
    // the carrier, so that hand-overs, exchanges, promotions and checks meet.
    void placeAroundCarriers(int type, int wanted, uint32_t seed) {
        const auto make = [&](std::mt19937& rng) -> std::string {
            char board[64] = {};
            const bool white = rng() % 2;
            const auto own = [white](char c) { return white ? c : char(c + 32); };
            const auto theirs = [white](char c) { return white ? char(c + 32) : c; };
            // Siege squares stay free of pieces.
            const Bitboard towers = type == 3 ? SquareMask[27] | SquareMask[28] | SquareMask[35] | SquareMask[36]
                                              : SquareMask[39] | SquareMask[47] | SquareMask[16] | SquareMask[24];
            const auto place = [&](char letter, Square s) {
                if (s < 0 || s >= 64 || board[s] || (towers & SquareMask[s]))
                    return false;
                board[s] = letter;
                return true;
            };
            const auto anywhere = [&rng] { return Square(rng() % 64); };
            const auto beside = [&rng](Square s) {
                Bitboard n = StepTargets[RowNeighbours][s];
                for (int skip = int(rng() % popCount(n)); skip > 0; --skip)
                    n &= n - 1;
                return lsb(n);
            };

            // The carrier, near the square it wants to reach or anywhere.
            const Square goal = type == 3 ? (white ? Square(24) : Square(39)) : (white ? Square(0) : Square(63));
            const Square carrier = rng() % 3 ? beside(rng() % 2 ? goal : beside(goal)) : anywhere();
            if (!place(own("JIJIKWFAM"[rng() % 9]), carrier))
                return {};
            // Partners beside it.
            for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i)
                place(own("WWFFAM"[rng() % 6]), beside(carrier));
            // Leaders: a Zarn form each, often a Bondsman as a second leader.
            place(own("KJI"[rng() % 3]), rng() % 2 ? beside(carrier) : anywhere());
            place(theirs("KJI"[rng() % 3]), anywhere());
            if (rng() % 2)
                place(own('F'), anywhere());
            if (rng() % 3 == 0)
                place(theirs('F'), anywhere());
            // A Magician beside a base square of its colour.
            if (rng() % 2) {
                const Bitboard base = BasePromotionSquares[white ? WHITE : BLACK];
                place(own('M'), beside(Square(lsb(base) + (rng() % 2 ? 1 : 9))));
            }
            // Enemy pieces near the carrier and anywhere, for checks.
            for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i)
                place(theirs("SNAWFMH"[rng() % 7]), rng() % 2 ? beside(beside(carrier)) : anywhere());

            std::string fen = boardText(board) + (white ? " w " : " b ") + std::to_string(rng() % 40) + " 30 ";
            if (type == 3) {
                // Mostly carried; else waiting in a breached tower.
                const std::string q = rng() % 4 ? squareText(carrier) : "d4";
                fen += q + " Tower { d4 e4 d5 e5 } Breached { d4 " + (rng() % 2 ? "e5 " : "") + "}";
            } else {
                // The side to move carries White's or Black's captive; the
                // other captive waits in its towers.
                const std::string carried = squareText(carrier);
                fen += rng() % 2 ? carried + " 1 - 1" : "- 1 " + carried + " 1";
            }
            return fen;
        };
        // Three Bondsmen make a side that exchanges with its leader write a
        // diagnostic line; such sides are not what this walk is for.
        checkPlacements(type, wanted, seed, make, [](const Position& pos) {
            return pos.Piececount[WHITE][Bondsman] < 3 && pos.Piececount[BLACK][Bondsman] < 3;
        });
    }

    Seen seen;
    Position scratch;
    std::optional<testing::RuleSettingsGuard> guard{std::in_place};
};

TEST_F(MoveText, EveryMoveTheEngineMayPlayReadsBackThroughEveryReader) {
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
    const int checksBefore = seen.checks, positionsBefore = seen.positions;
    for (int type = 3; type < 5; ++type) {
        placeAroundCarriers(type, 500, 5000 + uint32_t(type));
        if (HasFatalFailure())
            return;
    }
    const int rescueChecks = seen.checks - checksBefore;
    EXPECT_GT(rescueChecks, 20);
    EXPECT_LT(rescueChecks, seen.positions - positionsBefore - 20);
    EXPECT_GT(seen.checks, 100);
    EXPECT_GT(seen.evasionCapturesOnBase, 0);
    EXPECT_GT(seen.handOversToPartners, 10);
    EXPECT_GT(seen.promotionTwins, 10);
    EXPECT_GT(seen.exchangeTwins, 10);
    EXPECT_GT(seen.twoLeaders, 50);
    std::cout << "positions " << seen.positions << " in check " << seen.checks << " moves " << seen.moves
              << " evasion captures onto base squares " << seen.evasionCapturesOnBase << " hand-overs to partners "
              << seen.handOversToPartners << " promotion twins " << seen.promotionTwins << " exchange twins "
              << seen.exchangeTwins << " led by two " << seen.twoLeaders << " not set up by checklegalitymatedraw "
              << seen.validatedAway << "\n";
}

// The reported texts: the move each names in every command, with its kind.
TEST_F(MoveText, ReportedTextsNameOneMoveEverywhere) {
    enum Kind { Plain, Promotion, Exchange, HandOver };
    struct Case {
        int type;
        const char* fen;
        const char* text;
        Kind kind;
        const char* san;
    };
    const Case cases[] = {
        // Evasions that capture onto a base square without promoting.
        {0, "8/1aJ5/j1A5/8/8/4S3/8/8 w 5 70", "c6b7", Plain, "Axb7+"},
        {0, "JS6/nN6/n2j4/8/8/8/8/8 w 0 1", "b7a7", Plain, "Nxa7"},
        {0, "JS6/nN6/n2j4/8/8/8/8/8 w 0 1", "b8a7", Plain, "Sxa7"},
        {1, "J2S4/1a6/isS5/8/8/8/8/8 w 0 1", "c6b7", Plain, "Sxb7+"},
        // A carrier hands its captive to a Warrior it may not exchange with.
        {3, "7k/8/8/8/WI6/8/8/7F w 0 1 b4 Tower { d4 e4 d5 e5 } Breached { d4 }", "b4a4", HandOver, "-K-a4^#"},
        {3, "8/F3k3/I3s3/WA6/8/8/1n6/8 w 0 1 a6 Tower { d4 e4 d5 e5 } Breached { d4 }", "a6a5", HandOver, "-K-a5^"},
        // Two moves share the squares: the promotion, the exchange.
        {0, "8/8/8/3K4/4N3/4n1s1/4Mmm1/4isFA b 17 1", "g2h2", Promotion, "Mh2=H"},
        {1, "8/8/1M6/8/4k3/8/6S1/7I w 0 1", "b6b7", Promotion, "Mb7=H"},
        {3, "JWis4/1m1S4/Hf1S4/2s4F/8/8/8/8 w 9 1 A8", "a8b8", Exchange, "K-b8$K"},
        {3, "3F4/8/a1ka4/N7/W7/1J1f4/8/2Sf4 w 0 1 b3 Tower { d4 e4 d5 e5 } Breached { d4 }", "b3a4", Exchange,
         "K-a4$K"},
    };
    for (const Case& c : cases) {
        Position pos;
        ASSERT_TRUE(testing::setUpGame(pos, c.type, c.fen)) << c.fen;
        const std::string where = std::string(c.fen) + " " + c.text;
        std::string text = c.text;
        const Move m = findLegalMove(pos, text);
        ASSERT_NE(m, NoMove) << where;
        EXPECT_TRUE(textReadsBack(pos, m)) << where;
        switch (c.kind) {
        case Plain: EXPECT_EQ(moveType(m), NORMAL) << where; break;
        case Promotion: EXPECT_EQ(moveType(m), PROMOTION) << where; break;
        case Exchange: EXPECT_EQ(moveType(m), EXCHANGE) << where; break;
        case HandOver: EXPECT_TRUE(isSiegeExchange(pos, m)) << where; break;
        }
        // Characters after the fourth and the case of the letters play no part.
        for (const std::string& variant : {std::string(c.text) + "w", std::string(c.text) + "X", upperSquares(c.text)}) {
            std::string longer = variant;
            EXPECT_EQ(findLegalMove(pos, longer), m) << where << " as " << variant;
        }
        EXPECT_EQ(checkMoveLegalityMateDraw(c.text, toFen(pos)).san, c.san) << where;
        std::string result;
        Position converted;
        StateQueueOwner states;
        EXPECT_TRUE(convertMovesToSan(converted, std::string("fen ") + c.fen + " moves " + c.text, result, states))
            << where;
        EXPECT_EQ(result, std::string(c.san) + " ") << where;
        checkPosition(toFen(pos));
        if (HasFatalFailure())
            return;
    }
}

// A text that names no legal move names nothing, silently: the commands
// that replay records say why with parseMove's reading.
TEST_F(MoveText, TextsNamingNoLegalMoveNameNothing) {
    Position pos;
    ASSERT_TRUE(testing::setUpGame(pos, 0, "8/1aJ5/j1A5/8/8/4S3/8/8 w 5 70"));
    for (const char* t : {"a6a5", "A6A5", "e3e3", "e3e5", "d4d5", "x9y9", "c6", ""}) {
        std::string text = t;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(findLegalMove(pos, text), NoMove) << t;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << t;
    }
}

}  // namespace
}  // namespace varlok
