#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/check.h"
#include "board/fen.h"
#include "board/givescheck.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/siege.h"
#include "board/values.h"
#include "game_setup.h"
#include "rule_settings_guard.h"
#include "squares.h"

namespace varlok {
namespace {

using testing::sq;
constexpr Bitboard bb(const char* name) { return Bitboard(1) << sq(name); }

// The position with the bytes that carry no meaning or may change cleared:
// the node count, move-log entries beyond the count, and piece-list indices
// of empty squares.
Position normalized(const Position& pos) {
    Position n = pos;
    n.nodeCount = 0;
    for (int i = std::max(0, n.moveLog.count); i < MoveLogSize; ++i) {
        n.moveLog.moves[i] = 0;
        n.moveLog.captured[i] = 0;
    }
    for (Square s = 0; s < SquareNb; ++s)
        if (n.boardPieces[s] == NoPiece)
            n.pieceListIndex[s] = 0;
    return n;
}

bool sameBytes(const Position& a, const Position& b) {
    const Position na = normalized(a), nb = normalized(b);
    return std::memcmp(static_cast<const void*>(&na), static_cast<const void*>(&nb), sizeof(Position)) == 0;
}


Bitboard checkersFromScratch(const Position& pos) {
    Position copy = pos;
    PositionState st = *pos.st;
    copy.st = &st;
    setCheckers(copy);
    return st.checkers;
}

// What the walk met, so a walk that misses the rules it is meant to cover fails.
struct Coverage {
    int captures = 0, promotions = 0, demotions = 0, exchanges = 0, breaches = 0, walkIns = 0, pickups = 0,
        transfers = 0, dropoffs = 0, releases = 0, siegeExchanges = 0, checks = 0;
};

class MakeMove : public ::testing::Test {
protected:
    void TearDown() override { guard.reset(); }

    // Sets a game type with its start position and the rule-dependent tables.
    void startGame(int type, Position& pos, int setup = 0) {
        setGameType(type);
        startFen = GameTypeTable[type].setups[setup].fen;
        ASSERT_TRUE(testing::setUpGame(pos, type, startFen));
    }

    bool setUp(Position& pos, const std::string& fen) {
        initBasePromotableTypes();
        initLeaderDemotionCaptureType();
        if (!setFen(pos, fen, nullptr))
            return false;
        setRuleValues(pos);
        return setFen(pos, fen, nullptr);
    }

    // Makes the move and checks every incremental field against its value
    // computed from the board; the captive and tower key terms and the first
    // breach bonus, which only the move maker keeps, may change only with a
    // move that handles a captive or a tower.
    void makeAndCheck(Position& pos, Move m, PositionState& st, Coverage& seen) {
        const Key siegeKeyBefore = pos.st->key ^ computeKey(pos);
        const Score psqExtraBefore = Score(uint32_t(pos.st->psqScore) - uint32_t(computePsqScore(pos)));
        const bool towerMove = (towerSquares(pos) & SquareMask[toSquare(m)]) != 0;
        const bool captiveMove = captiveAction(m) != NoCaptiveAction;
        const bool ownTarget = (pos.byColor[pos.sideToMove] & SquareMask[toSquare(m)]) != 0;
        const int logCount = pos.moveLog.count;
        const bool plainMove = moveType(m) == NORMAL && !captiveMove && !towerMove && !ownTarget;
        const Key likelyKey = likelyKeyAfter(pos, m);

        CheckContext ci(pos);
        const bool givesCheck = moveGivesCheck(pos, m, ci);
        do_move(pos, m, st, givesCheck);

        const std::string where = "move " + std::to_string(m) + " game type " + std::to_string(gameType);
        testing::expectConsistent(pos, where);
        ASSERT_EQ(pos.st, &st);
        ASSERT_EQ(pos.st->materialKey, computeMaterialKey(pos)) << where;
        ASSERT_EQ(pos.st->npm[WHITE], computeNpm(pos, WHITE)) << where;
        ASSERT_EQ(pos.st->npm[BLACK], computeNpm(pos, BLACK)) << where;
        ASSERT_EQ(pos.st->siegeScore, computeSiegeScore(pos)) << where;
        ASSERT_EQ(pos.st->checkers, checkersFromScratch(pos)) << where;
        ASSERT_EQ(pos.moveLog.count, std::min(logCount + 1, MoveLogSize - 1)) << where;
        if (!towerMove && !captiveMove) {
            ASSERT_EQ(pos.st->key ^ computeKey(pos), siegeKeyBefore) << where;
        }
        if (plainMove) {
            ASSERT_EQ(pos.st->key, likelyKey) << where;  // the table entry fetched ahead is the right one
        }
        const Score psqExtra = Score(uint32_t(pos.st->psqScore) - uint32_t(computePsqScore(pos)));
        if (!(towerMove && moveType(m) == DEMOTION)) {
            ASSERT_EQ(psqExtra, psqExtraBefore) << where;
        }

        seen.captures += pos.st->capturedPieceType != 0 && !ownTarget;
        seen.promotions += moveType(m) == PROMOTION;
        seen.demotions += moveType(m) == DEMOTION && !towerMove;
        seen.exchanges += moveType(m) == EXCHANGE;
        seen.breaches += moveType(m) == DEMOTION && towerMove;
        seen.walkIns += moveType(m) != DEMOTION && towerMove;
        seen.pickups += captiveAction(m) == Pickup;
        seen.transfers += captiveAction(m) == Transfer;
        seen.dropoffs += captiveAction(m) == Dropoff;
        seen.releases += pos.st->isSuccessfulDropoff;
        seen.siegeExchanges += pos.st->isSiege1Exchange;
        seen.checks += pos.st->checkers != 0;
    }

    // Random games from the start position: at every node each legal move is
    // made, checked and taken back, then one of them is played, with a bias
    // towards the moves that handle captives, towers and piece types.
    void walk(int type, int games, int plies, uint32_t seed, Coverage& seen, int setup = 0, const char* fen = nullptr) {
        std::mt19937 rng(seed);
        for (int g = 0; g < games; ++g) {
            Position pos;
            startGame(type, pos, setup);
            if (fen) {
                ASSERT_TRUE(setUp(pos, fen));
            }
            std::vector<PositionState> states(size_t(plies) + 1);
            std::vector<Move> line;
            for (int ply = 0; ply < plies; ++ply) {
                ScoredMove moves[MoveListCapacity];
                ScoredMove* end = generateLegal(pos, moves);
                if (end == moves)
                    break;
                std::vector<Move> special;
                for (ScoredMove* it = moves; it != end; ++it) {
                    const Position before = pos;
                    PositionState st;
                    makeAndCheck(pos, it->move, st, seen);
                    if (::testing::Test::HasFatalFailure())
                        return;
                    undo_move(pos, it->move);
                    ASSERT_TRUE(sameBytes(before, pos)) << "undo of move " << it->move << " game type " << type;
                    const Move m = it->move;
                    if (captiveAction(m) != NoCaptiveAction || moveType(m) != NORMAL ||
                        (towerSquares(pos) & SquareMask[toSquare(m)]))
                        special.push_back(m);
                }
                const bool pickSpecial = !special.empty() && rng() % 4 != 0;
                const Move m = pickSpecial ? special[rng() % special.size()] : moves[rng() % (end - moves)].move;
                makeAndCheck(pos, m, states[size_t(ply)], seen);
                if (::testing::Test::HasFatalFailure())
                    return;
                line.push_back(m);
                if (leaderMissing(pos))
                    break;
            }
            // Taking the whole line back leads to the start position, byte for byte.
            Position start;
            startGame(type, start, setup);
            if (fen) {
                ASSERT_TRUE(setUp(start, fen));
            }
            while (!line.empty()) {
                undo_move(pos, line.back());
                line.pop_back();
            }
            start.st = pos.st = &pos.initialState;
            start.moveLog = pos.moveLog;
            EXPECT_TRUE(sameBytes(start, pos)) << "game type " << type;
        }
    }

    std::optional<testing::RuleSettingsGuard> guard{std::in_place};
};

TEST_F(MakeMove, RandomGamesKeepEveryFieldExact) {
    Coverage seen;
    for (int type = 0; type < GameTypeCount; ++type) {
        walk(type, 3, 120, 1000 + uint32_t(type), seen);
        if (HasFatalFailure())
            return;
    }
    walk(3, 2, 120, 77, seen, 1);  // the second "rescuegeneral" start
    // Both "rescuezarn" captives carried next to their dropoff squares.
    walk(4, 6, 40, 99, seen, 0,
         "wfwwa3/w1sah1w1/wn6/aa6/6AA/6NW/1W1HAS1W/3AWWFW w 0 1 b2 1 g7 1 TowerWhite { H5 H6 } "
         "BreachedWhite { H5 H6 } TowerBlack { A3 A4 } BreachedBlack { A3 A4 } "
         "DropoffSquaresWhite { A1 } DropoffSquaresBlack { H8 }");
    EXPECT_GT(seen.captures, 0);
    EXPECT_GT(seen.promotions, 0);
    EXPECT_GT(seen.demotions, 0);
    EXPECT_GT(seen.exchanges, 0);
    EXPECT_GT(seen.breaches, 0);
    EXPECT_GT(seen.walkIns, 0);
    EXPECT_GT(seen.pickups, 0);
    EXPECT_GT(seen.transfers, 0);
    EXPECT_GT(seen.siegeExchanges, 0);
    EXPECT_GT(seen.checks, 0);
    EXPECT_GT(seen.dropoffs, 0);
    EXPECT_GT(seen.releases, 0);
    std::cout << "captures " << seen.captures << " promotions " << seen.promotions << " demotions " << seen.demotions
              << " exchanges " << seen.exchanges << " breaches " << seen.breaches << " walk-ins " << seen.walkIns
              << " pickups " << seen.pickups << " transfers " << seen.transfers << " dropoffs " << seen.dropoffs
              << " releases " << seen.releases << " siege exchanges " << seen.siegeExchanges << " checks "
              << seen.checks << "\n";
}

TEST_F(MakeMove, RandomGamesUnderOtherRules) {
    struct Rules {
        int bondsmen, base, capture, exchange, swordsMounts, demotesZarn, extended, powerExtended, siegeEx;
    };
    const Rules variants[] = {
        {1, 1, 1, 1, 1, 1, 1, 2, 1},
        {0, 0, 1, 0, 0, 0, 2, 1, 0},
        {1, 0, 0, 1, 1, 1, 0, 0, 0},
    };
    Coverage seen;
    uint32_t seed = 5;
    for (const Rules& r : variants) {
        rules.bondsmenLeaders = r.bondsmen;
        rules.basePromotions = r.base;
        rules.capturePromotions = r.capture;
        rules.exchanges = r.exchange;
        rules.swordsCaptureMounts = r.swordsMounts;
        rules.magicianDemotesZarn = r.demotesZarn;
        rules.magicianExtendedDemotionSqs = r.extended;
        rules.powerMagicianExtendedDemotionSqs = r.powerExtended;
        rules.siegeExchanges = r.siegeEx;
        for (int type = 0; type < GameTypeCount; ++type) {
            if (type == 4 && !r.bondsmen)
                continue;  // "rescuezarn" starts led by Bondsmen
            walk(type, 2, 100, seed++, seen);
            if (HasFatalFailure())
                return;
        }
    }
    EXPECT_GT(seen.captures, 0);
    EXPECT_GT(seen.promotions, 0);
    EXPECT_GT(seen.breaches, 0);
}

// "rescuezarn" with White's captive on its dropoff square: the carrier steps
// off and the released Zarn appears on a1.
TEST_F(MakeMove, DropoffReleasesTheZarn) {
    Position pos;
    startGame(4, pos);
    ASSERT_TRUE(setUp(pos, "k7/8/8/8/8/8/8/FW6 w 0 1 a1 1 - 1 TowerWhite { } TowerBlack { A3 A4 } "
                           "BreachedWhite { H5 H6 } DropoffSquaresWhite { A1 } DropoffSquaresBlack { H8 }"));
    ASSERT_EQ(pos.siege2CaptiveSquare[WHITE], sq("a1"));
    const Move m = moveWord(sq("a1"), sq("a2"), Dropoff, NORMAL);
    const int32_t npmBefore = pos.st->npm[WHITE];
    const Position before = pos;
    PositionState st;
    do_move(pos, m, st);
    EXPECT_EQ(pos.boardPieces[sq("a1")], makePiece(WHITE, Zarn));
    EXPECT_EQ(pos.boardPieces[sq("a2")], makePiece(WHITE, Bondsman));
    EXPECT_EQ(st.isSuccessfulDropoff, 1);
    EXPECT_EQ(pos.siege2CaptiveReleased[WHITE], 1);
    EXPECT_EQ(pos.siege2CaptiveSquare[WHITE], NoSquare);
    EXPECT_EQ(pos.st->npm[WHITE], npmBefore + PieceValue[MG][Zarn]);
    EXPECT_EQ(pos.st->materialKey, computeMaterialKey(pos));
    undo_move(pos, m);
    EXPECT_TRUE(sameBytes(before, pos));
}

TEST_F(MakeMove, TowerWalkInAndBreach) {
    Position pos;
    startGame(3, pos);
    // A Warrior that walks into the intact d4 tower leaves the board.
    ASSERT_TRUE(setUp(pos, "k7/8/8/8/8/3W4/8/K2M4 w 7 1"));
    const Move walkIn = moveWord(sq("d3"), sq("d4"));
    const Position before = pos;
    const int32_t npmBefore = pos.st->npm[WHITE];
    PositionState st;
    do_move(pos, walkIn, st);
    EXPECT_EQ(pos.Piececount[WHITE][Warrior], 0);
    EXPECT_EQ(pos.boardPieces[sq("d4")], NoPiece);
    EXPECT_EQ(pos.st->npm[WHITE], npmBefore - PieceValue[MG][Warrior]);
    EXPECT_EQ(pos.st->pliesSinceCapture, 0);
    EXPECT_EQ(pos.siege1Towers, defaultSiegeTowers);
    undo_move(pos, walkIn);
    EXPECT_TRUE(sameBytes(before, pos));

    // The first breach in the own half earns the bonus once; a second does not.
    ASSERT_TRUE(setUp(pos, "k7/8/8/8/8/3M4/4M3/K7 w 0 1"));
    const Score psq0 = pos.st->psqScore;
    PositionState s1, s2, s3;
    const Move first = moveWord(sq("d3"), sq("d4"), NoCaptiveAction, DEMOTION);
    do_move(pos, first, s1);
    EXPECT_EQ(pos.siege1Breached, bb("d4"));
    EXPECT_EQ(uint32_t(pos.st->psqScore), uint32_t(psq0) + uint32_t(FirstBreachBonus));
    EXPECT_EQ(pos.st->siegeScore, Score(120 * 0x10001));
    do_move(pos, moveWord(sq("a8"), sq("b8")), s2);
    const Score psq1 = pos.st->psqScore;
    const Move second = moveWord(sq("e2"), sq("e4"), NoCaptiveAction, DEMOTION);
    do_move(pos, second, s3);
    EXPECT_EQ(pos.st->psqScore, psq1);
    EXPECT_EQ(pos.siege1Towers, bb("d5") | bb("e5"));
}

// An exchange word with a partner inside a tower (legality refuses it) is
// still made as an exchange in place and taken back exactly.
TEST_F(MakeMove, ExchangeWithAPieceInATowerIsTakenBackExactly) {
    Position pos;
    startGame(3, pos);
    ASSERT_TRUE(setUp(pos, "k7/8/8/2MW4/8/8/8/7K w 0 1"));
    const Move m = moveWord(sq("c5"), sq("d5"), NoCaptiveAction, EXCHANGE);
    const Position before = pos;
    PositionState st;
    do_move(pos, m, st);
    testing::expectConsistent(pos, "after the exchange");
    EXPECT_EQ(pos.boardPieces[sq("c5")], makePiece(WHITE, Magician2));
    EXPECT_EQ(pos.boardPieces[sq("d5")], makePiece(WHITE, Archer));
    EXPECT_EQ(pos.st->key, computeKey(pos));
    undo_move(pos, m);
    EXPECT_TRUE(sameBytes(before, pos));
}

TEST_F(MakeMove, SiegeExchangeMovesOnlyTheCaptive) {
    Position pos;
    startGame(3, pos);
    ASSERT_TRUE(setUp(pos, "k7/8/8/8/8/8/1WW5/K7 w 0 1 b2"));
    ASSERT_EQ(pos.siege1CaptiveSquare, sq("b2"));
    const Move m = moveWord(sq("b2"), sq("c2"), Transfer, NORMAL);
    const Position before = pos;
    PositionState st;
    do_move(pos, m, st);
    EXPECT_EQ(st.isSiege1Exchange, 1);
    EXPECT_EQ(pos.boardPieces[sq("b2")], makePiece(WHITE, Warrior));
    EXPECT_EQ(pos.boardPieces[sq("c2")], makePiece(WHITE, Warrior));
    EXPECT_EQ(pos.siege1CaptiveSquare, sq("c2"));
    EXPECT_EQ(pos.siege1LastCaptiveSquare, sq("b2"));
    undo_move(pos, m);
    EXPECT_TRUE(sameBytes(before, pos));
}

// "rescuezarn": a Transfer onto the square of the other colour's captive
// kills the carried enemy captive or the one it arrives on, whether the one
// on the to-square is alive (standing under its carrier) or dead (it died in
// a tower and kept that square). The carried captive is always a living one.
// The captive term of the key changes by the from-square's key alone, and
// the move is taken back exactly, the dead captive staying dead.
TEST_F(MakeMove, TransferOntoTheOtherCaptiveKillsOne) {
    struct Case {
        const char* why;
        const char* board;  // with side to move and counters
        const char* captives;  // White's square and alive flag, then Black's
        const char* move;
        const char* whiteAfter;  // square name ("-" for none), alive flag
        const char* blackAfter;
        uint16_t kill;  // isSiege2EnemyTransferKill
    };
    // In every row the piece on h7 carries Black's captive; White's captive
    // lies on h5 or h6, breached squares of White's tower: dead, or alive
    // under its carrier.
    const Case cases[] = {
        // Our captive arrives on theirs.
        {"takes the carrier of their living captive", "1s2a3/w2a3w/a1wf4/7W/3S1S2/1n1A1J2/8/8 b 10 1", "H5 1 H7 1",
         "h7h5", "- 0", "H5 1", 1},
        {"steps onto their dead captive", "1s2a3/w2a3w/a1wf4/8/3S1S2/1n1A1J2/8/8 b 10 1", "H5 0 H7 1", "h7h5", "- 0",
         "H5 1", 1},
        {"takes a piece standing on their dead captive", "1s2a3/w2a3w/a1wf4/7W/3S1S2/1n1A1J2/8/8 b 10 1",
         "H5 0 H7 1", "h7h5", "- 0", "H5 1", 1},
        {"hands it to an own piece on their dead captive", "1s2a3/w2a3w/a1wf3w/8/3S1S2/1n1A1J2/8/8 b 10 1",
         "H6 0 H7 1", "h7h6", "- 0", "H6 1", 1},
        // Their captive, carried by us, arrives on ours.
        {"hands theirs to the carrier of our living captive", "1s2a3/w2a3W/a1wf3W/8/3S1S2/1n1A1J2/8/8 w 10 1",
         "H6 1 H7 1", "h7h6", "H6 1", "- 0", 0xFFFF},
        {"carries theirs onto our dead captive", "1s2a3/w2a3W/a1wf4/8/3S1S2/1n1A1J2/8/8 w 10 1", "H5 0 H7 1",
         "h7h5", "H5 0", "- 0", 0xFFFF},
        {"hands theirs to an own piece on our dead captive", "1s2a3/w2a3W/a1wf3W/8/3S1S2/1n1A1J2/8/8 w 10 1",
         "H6 0 H7 1", "h7h6", "H6 0", "- 0", 0xFFFF},
    };
    const auto captiveText = [](const Position& pos, Color c) {
        return squareName(pos.siege2CaptiveSquare[c]) + (pos.siege2CaptiveAlive[c] ? " 1" : " 0");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Position pos;
        startGame(4, pos);
        ASSERT_TRUE(setUp(pos, std::string(c.board) + " " + c.captives +
                                   " TowerWhite { H5 H6 } BreachedWhite { H5 H6 } TowerBlack { A3 A4 } "
                                   "BreachedBlack { A3 } DropoffSquaresWhite { A1 } DropoffSquaresBlack { H8 }"));
        std::string text = c.move;
        const Move m = findLegalMove(pos, text);
        ASSERT_NE(m, NoMove);
        ASSERT_EQ(captiveAction(m), Transfer);
        const Square from = fromSquare(m);
        const Color us = pos.sideToMove;
        const Color carried = pos.siege2CaptiveSquare[us] == from ? us : ~us;
        const Key captiveTermBefore = pos.st->key ^ computeKey(pos);
        const Position before = pos;

        PositionState st;
        do_move(pos, m, st);
        testing::expectConsistent(pos, c.why);
        EXPECT_EQ(captiveText(pos, WHITE), c.whiteAfter);
        EXPECT_EQ(captiveText(pos, BLACK), c.blackAfter);
        EXPECT_EQ(pos.siege2LastCaptiveSquare[carried], from);
        EXPECT_EQ(st.isSiege2EnemyTransferKill, c.kill);
        EXPECT_EQ(pos.st->key ^ computeKey(pos), captiveTermBefore ^ captiveSquareKeys[from]);
        EXPECT_EQ(pos.st->siegeScore, computeSiegeScore(pos));

        undo_move(pos, m);
        EXPECT_TRUE(sameBytes(before, pos));
        EXPECT_EQ(captiveText(pos, WHITE), captiveText(before, WHITE));
    }
}

// The key after a demotion equals the key of the same position set up from
// text (no captive or tower term is involved).
TEST_F(MakeMove, DemotionKeyMatchesSetUp) {
    Position pos;
    startGame(1, pos);
    ASSERT_TRUE(setUp(pos, "k7/8/8/8/8/2w5/2M5/K7 w 0 1"));
    PositionState st;
    do_move(pos, moveWord(sq("c2"), sq("c3"), NoCaptiveAction, DEMOTION), st);
    EXPECT_EQ(pos.boardPieces[sq("c3")], makePiece(BLACK, Archer));
    Position fromText;
    ASSERT_TRUE(setFen(fromText, "k7/8/8/8/8/2a5/2M5/K7 b 0 1", nullptr));
    EXPECT_EQ(pos.st->key, fromText.st->key);
    EXPECT_EQ(pos.st->materialKey, fromText.st->materialKey);
    EXPECT_EQ(pos.st->psqScore, fromText.st->psqScore);
}

// The log keeps its last entries free: after 199 logged moves the rest are
// not logged, and taking back an unlogged move leaves the count alone.
TEST_F(MakeMove, MoveLogIsBounded) {
    Position pos;
    startGame(1, pos);
    ASSERT_TRUE(setUp(pos, "k7/8/8/8/8/8/8/K7 w 0 1"));
    resetMoveLog(pos);
    std::vector<PositionState> states(210);
    std::vector<Move> line;
    for (int i = 0; i < 210; ++i) {
        const Square k = leaderSquare(pos, pos.sideToMove);
        const Move m = pos.sideToMove == WHITE ? moveWord(k, k == sq("a1") ? sq("b1") : sq("a1"))
                                               : moveWord(k, k == sq("a8") ? sq("b8") : sq("a8"));
        do_move(pos, m, states[size_t(i)]);
        line.push_back(m);
    }
    EXPECT_EQ(pos.moveLog.count, MoveLogSize - 1);
    EXPECT_EQ(pos.moveLog.moves[MoveLogSize - 1], NoMove);
    for (int i = 0; i < 11; ++i) {
        undo_move(pos, line.back());
        line.pop_back();
    }
    EXPECT_EQ(pos.moveLog.count, MoveLogSize - 1);
    undo_move(pos, line.back());
    EXPECT_EQ(pos.moveLog.count, MoveLogSize - 2);
}

}  // namespace
}  // namespace varlok
