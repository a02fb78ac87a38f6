#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/fen.h"
#include "board/piece.h"
#include "board/position.h"
#include "board/values.h"
#include "rule_settings_guard.h"
#include "squares.h"

namespace varlok {
namespace {

using testing::sq;
constexpr Bitboard bb(const char* name) { return Bitboard(1) << sq(name); }
constexpr Piece W(PieceType pt) { return makePiece(WHITE, pt); }
constexpr Piece B(PieceType pt) { return makePiece(BLACK, pt); }

struct ReadResult {
    bool ok;
    std::string out;
};

ReadResult read(Position& pos, const std::string& text) {
    ::testing::internal::CaptureStdout();
    const bool ok = setFen(pos, text, nullptr);
    return {ok, ::testing::internal::GetCapturedStdout()};
}

class Fen : public ::testing::Test {
protected:
    void SetUp() override {
        Position pos;
        clear(pos);
        setRuleValues(pos);
    }
    void TearDown() override {
        guard.reset();
        validateZarnCount = validateLeaderSafety = false;
    }

    // Sets the game type and the siege globals to its defaults.
    void useGameType(int type) {
        setGameType(type);
        Position pos;
        clear(pos);
        initSieges(pos, false);
    }

    std::optional<testing::RuleSettingsGuard> guard{std::in_place};
};

TEST_F(Fen, ReaderMessages) {
    struct Case {
        const char* text;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/8/8 w 0 1", false, "No white zarn on board\n"},
        {"9/8/8/8/8/8/8/K7 w 0 1", false, "Too many squares specified on rank 8, max is 8 squares per row\n"},
        // On rank 8 a ninth letter meets the end of the board first.
        {"SSSSSSSSS/8/8/8/8/8/8/K7 w 0 1", false, "? illegal board configuration, encountered 'S' at rank=8\n"},
        {"k7/SSSSSSSSS/8/8/8/8/8/K7 w 0 1", false,
         "Too many squares specified on rank 7, max is 8 squares per row\n"},
        {"k7/44S/8/8/8/8/8/K7 w 0 1", false, "Too many squares specified on rank 7, max is 8 squares per row\n"},
        {"k7/8/8/8/8/8/8/K6/1 w 0 1", false, "Too many ranks on board, maximum 8 rows on board\n"},
        {"80/8/8/8/8/8/8/K7 w 0 1", false, "? illegal board configuration, encountered '0' at rank=8\n"},
        {"k7/8/8/8/8/8/8/8 w 0 1", false, "No white zarn on board\n"},
        {"K7/8/8/8/8/8/8/8 w 0 1", false, "No black zarn on board\n"},
        {"k7/8/8/8/8/8/8/KJ6 w 0 1", false, "Two or more white zarns on board\n"},
        {"ki6/8/8/8/8/8/8/KS6 w 0 1", false, "Two or more black zarns on board\n"},
        // A white leader is checked before a black one, and both before the count.
        {"kji5/8/8/8/8/8/8/8 w 0 1", false, "No white zarn on board\n"},
        // More pieces of one kind than a piece list holds.
        {"k7/8/SSSSSSSS/SSSSSSSS/S7/8/8/K7 w 0 1", false, "Too many Sword pieces for white, max is 16\n"},
        {"k7/ssssssss/ssssssss/8/8/8/8/K7 w 0 1", true, ""},
        // Characters that are no piece are skipped.
        {"k7/8/8/8/8/8/8/K7x w 0 1", true, ""},
        {"k7/8/8/8/8/8/8/K7", true, ""},
        {"k7/8/8/8/8/8/8/K7 w", true, ""},
        {"", false, "No white zarn on board\n"},
    };
    for (const Case& c : cases) {
        Position pos;
        const ReadResult r = read(pos, c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.out, c.message) << c.text;
    }
}

TEST_F(Fen, ValidationFlagsAndLeaderMessages) {
    Position pos;
    validateLeaderSafety = true;
    // White to move and Black's Zarn stands next to a White Archer.
    ReadResult r = read(pos, "k7/A7/8/8/8/8/8/K7 w 0 1");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, "BLACK leader capture error\n");
    EXPECT_EQ(lastError, "BLACK leader capture error");
    // With Black to move the attack is a check, not an error.
    EXPECT_TRUE(read(pos, "k7/A7/8/8/8/8/8/K7 b 0 1").ok);
    // Magicians never count; a Sword does not against a Zarn unless the rule lets it.
    EXPECT_TRUE(read(pos, "k7/M7/8/8/8/8/8/K7 w 0 1").ok);
    EXPECT_TRUE(read(pos, "k7/1S6/8/8/8/8/8/K7 w 0 1").ok);
    rules.swordsCaptureMounts = 1;
    r = read(pos, "k7/1S6/8/8/8/8/8/K7 w 0 1");
    EXPECT_EQ(r.out, "BLACK leader capture error\n");
    rules.swordsCaptureMounts = 0;
    // A Zarn_sword leader is no mount: a Sword attacks it.
    EXPECT_FALSE(read(pos, "i7/1S6/8/8/8/8/8/K7 w 0 1").ok);
    // A side with two leaders is not royal and may stand attacked.
    EXPECT_TRUE(read(pos, "kf6/A7/8/8/8/8/8/K7 w 0 1").ok);
    // Every set-up refuses a leader that the side to move could take.
    validateLeaderSafety = false;
    r = read(pos, "k7/A7/8/8/8/8/8/K7 w 0 1");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, "BLACK leader capture error\n");

    // Two Zarn forms never get past the reader; the validation itself reports them.
    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/8/K7 w 0 1").ok);
    putPiece(pos, W(Zarn_sword), sq("d4"));
    EXPECT_TRUE(boardIsValid(pos));
    validateZarnCount = true;
    EXPECT_FALSE(boardIsValid(pos));
    EXPECT_EQ(lastError, "Too many white zarns on the board.");

    // A leading Bondsman needs the rule.
    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/8/F7 w 0 1").ok);
    rules.bondsmenLeaders = 0;
    EXPECT_FALSE(boardIsValid(pos));
    EXPECT_EQ(lastError, "No white leader on the board");
    EXPECT_EQ(read(pos, "k7/8/8/8/8/8/8/F7 w 0 1").out, "No white zarn on board\n");
}

TEST_F(Fen, SecondAlphabetKeepsColours) {
    Position pos;
    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/pbrq4/K3PBRQ w 0 1").ok);
    EXPECT_EQ(pos.boardPieces[sq("a2")], B(Sword));
    EXPECT_EQ(pos.boardPieces[sq("b2")], B(Assassin));
    EXPECT_EQ(pos.boardPieces[sq("c2")], B(Archer));
    EXPECT_EQ(pos.boardPieces[sq("d2")], B(Magician));
    EXPECT_EQ(pos.boardPieces[sq("e1")], W(Sword));
    EXPECT_EQ(pos.boardPieces[sq("f1")], W(Assassin));
    EXPECT_EQ(pos.boardPieces[sq("g1")], W(Archer));
    EXPECT_EQ(pos.boardPieces[sq("h1")], W(Magician));
    EXPECT_EQ(toFen(pos), "k7/8/8/8/8/8/snam4/K3SNAM w 0 1");
}

TEST_F(Fen, SideToMoveAndCounters) {
    Position pos;
    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/8/K7  w 0 1").ok);
    EXPECT_EQ(pos.sideToMove, BLACK);  // the character after the first blank decides

    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/8/K7 b 3 12").ok);
    EXPECT_EQ(pos.st->pliesSinceCapture, 3);
    EXPECT_EQ(pos.plyCount, 23);
    EXPECT_EQ(toFen(pos), "k7/8/8/8/8/8/8/K7 b 3 12");

    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/8/K7 w 7 0").ok);
    EXPECT_EQ(pos.plyCount, 0);
    EXPECT_EQ(toFen(pos), "k7/8/8/8/8/8/8/K7 w 7 1");

    // Counters that overflow or make no sense are held within bounds.
    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/8/K7 b 5 99999999999").ok);
    EXPECT_EQ(pos.st->pliesSinceCapture, 5);
    EXPECT_EQ(pos.plyCount, 2 * (1000000 - 1) + 1);
    // A number that cannot be read ends the reading, as in a stream.
    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/8/K7 b 99999999999 5").ok);
    EXPECT_EQ(pos.st->pliesSinceCapture, 1000000);
    EXPECT_EQ(pos.plyCount, 1);
    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/8/K7 w -5 x").ok);
    EXPECT_EQ(pos.st->pliesSinceCapture, 0);
    EXPECT_EQ(pos.plyCount, 0);
    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/8/K7 b 0 -2147483648").ok);
    EXPECT_EQ(pos.plyCount, 1);
}

TEST_F(Fen, StartPositionsRoundTrip) {
    for (int type = 0; type < GameTypeCount; ++type) {
        useGameType(type);
        for (const StartSetup& setup : GameTypeTable[type].setups) {
            if (setup.squares == 0)
                continue;
            SCOPED_TRACE(setup.fen);
            Position pos;
            const ReadResult r = read(pos, setup.fen);
            ASSERT_TRUE(r.ok) << r.out;
            EXPECT_EQ(r.out, "");
            // The captive Zarns of "rescuezarn" leave b7 and g2 empty.
            EXPECT_EQ(pos.byType[0], type == 4 ? setup.squares & ~(bb("b7") | bb("g2")) : setup.squares);
            EXPECT_EQ(pos.sideToMove, WHITE);
            EXPECT_EQ(pos.st->checkers, 0u);
            EXPECT_EQ(pos.st, &pos.initialState);

            const std::string written = toFen(pos);
            if (type == 4)
                EXPECT_EQ(written, std::string(setup.fen) +
                                       " -  1  -  1 TowerWhite { H5 H6  } BreachedWhite {  } "
                                       "TowerBlack { A3 A4  } BreachedBlack {  } DropoffSquaresWhite { A1  } "
                                       "DropoffSquaresBlack { H8  } ");
            else
                EXPECT_EQ(written, setup.fen);

            Position again;
            ASSERT_TRUE(read(again, written).ok);
            EXPECT_EQ(toFen(again), written);
            EXPECT_EQ(again.st->key, pos.st->key);
            EXPECT_EQ(again.st->materialKey, pos.st->materialKey);
            EXPECT_EQ(std::memcmp(again.boardPieces, pos.boardPieces, sizeof pos.boardPieces), 0);
        }
    }
}

TEST_F(Fen, StateRecordMatchesFromScratch) {
    Position pos;
    ASSERT_TRUE(read(pos, GameTypeTable[1].setups[0].fen).ok);
    EXPECT_EQ(pos.st->key, computeKey(pos));
    EXPECT_EQ(pos.st->materialKey, computeMaterialKey(pos));
    EXPECT_EQ(pos.st->psqScore, computePsqScore(pos));
    EXPECT_EQ(pos.st->npm[WHITE], computeNpm(pos, WHITE));
    EXPECT_EQ(pos.st->npm[BLACK], computeNpm(pos, BLACK));
    EXPECT_EQ(pos.st->npm[WHITE], pos.st->npm[BLACK]);

    // Counters are no part of the key; the side to move is.
    Position other;
    ASSERT_TRUE(read(other, "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 9 40").ok);
    EXPECT_EQ(other.st->key, pos.st->key);
    ASSERT_TRUE(read(other, "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW b 0 1").ok);
    EXPECT_EQ(other.st->key, pos.st->key ^ sideKey);
    EXPECT_EQ(other.st->materialKey, pos.st->materialKey);
}

TEST_F(Fen, Checkers) {
    Position pos;
    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/1a6/K7 w 0 1").ok);
    EXPECT_EQ(pos.st->checkers, bb("b2"));
    // A Sword next to a Zarn checks only when Swords capture mounts.
    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/1s6/K7 w 0 1").ok);
    EXPECT_EQ(pos.st->checkers, 0u);
    rules.swordsCaptureMounts = 1;
    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/1s6/K7 w 0 1").ok);
    EXPECT_EQ(pos.st->checkers, bb("b2"));
    // Magicians never check; a side with two leaders is never in check.
    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/1m6/K7 w 0 1").ok);
    EXPECT_EQ(pos.st->checkers, 0u);
    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/1a6/KF6 w 0 1").ok);
    EXPECT_EQ(pos.st->checkers, 0u);
}

TEST_F(Fen, RescueGeneralExtras) {
    useGameType(3);
    const std::string board = "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1";
    Position pos;

    // "startpos" in place of the captive ends the extras quietly.
    ReadResult r = read(pos, board + " startpos moves");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(pos.siege1CaptiveSquare, NoSquare);
    EXPECT_EQ(pos.siege1Towers, bb("d4") | bb("e4") | bb("d5") | bb("e5"));

    // A list without its brace keeps the defaults and ends the extras.
    r = read(pos, board + " - Tower d4 { e4 }");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.out, "Error: fen missing '{' after Tower\n");
    EXPECT_EQ(siegeTowers, defaultSiegeTowers);

    r = read(pos, board + " - Breached { d4 x9 } WinSquaresWhite { a1 }");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.out, "Error: illegal square 'x9' in fen option list for Breached\n");
    EXPECT_EQ(pos.siege1Breached, 0u);
    EXPECT_EQ(winSquares[WHITE], bb("a4"));

    r = read(pos, board + " - Breached { d4 } Gates { a1 } WinSquaresWhite { a1 }");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.out, "Unknown fen option 'Gates'\n");
    EXPECT_EQ(pos.siege1Breached, bb("d4"));
    EXPECT_EQ(pos.siege1Towers, bb("e4") | bb("d5") | bb("e5"));
    EXPECT_EQ(pos.st->siegeScore, Score(120 * 0x10001));  // the set-up scores the siege

    // A list that runs to the end of the text is broken.
    r = read(pos, board + " - Breached { d4");
    EXPECT_EQ(r.out, "Error: illegal square '' in fen option list for Breached\n");

    // Breached tower, carried captive, moved win squares: written and read back.
    r = read(pos, "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW b 4 9 G4 Tower { d4 e4 d5 e5 } Breached { E4 } "
                  "WinSquaresWhite { a4 a3 } WinSquaresBlack { }");
    ASSERT_TRUE(r.ok) << r.out;
    EXPECT_EQ(pos.siege1CaptiveSquare, sq("g4"));
    EXPECT_EQ(pos.siege1LastCaptiveSquare, sq("g4"));
    EXPECT_EQ(winSquareCount[WHITE], 2);
    EXPECT_EQ(lowestWinSquare[WHITE], sq("a3"));
    EXPECT_EQ(winSquareCount[BLACK], 0);
    EXPECT_EQ(lowestWinSquare[BLACK], 0);
    const std::string written = toFen(pos);
    EXPECT_EQ(written,
              "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW b 4 9 G4 Tower { D4 E4 D5 E5  } Breached { E4  } "
              "WinSquaresWhite { A3 A4  } WinSquaresBlack {  } ");
    Position again;
    ASSERT_TRUE(read(again, written).ok);
    EXPECT_EQ(again.siege1CaptiveSquare, pos.siege1CaptiveSquare);
    EXPECT_EQ(again.siege1Towers, pos.siege1Towers);
    EXPECT_EQ(again.siege1Breached, pos.siege1Breached);
    EXPECT_EQ(winSquares[WHITE], bb("a3") | bb("a4"));
    EXPECT_EQ(toFen(again), written);

    // Intact towers with the captive out: only the captive square is written.
    ASSERT_TRUE(read(pos, board + " g4").ok);
    EXPECT_EQ(toFen(pos), board + " G4 ");

    // Intact towers with other win squares: the lists keep them.
    ASSERT_TRUE(read(pos, board + " - WinSquaresBlack { h4 }").ok);
    EXPECT_EQ(toFen(pos), board + " - Tower { D4 E4 D5 E5  } Breached {  } WinSquaresWhite { A4  } "
                                  "WinSquaresBlack { H4  } ");
}

TEST_F(Fen, RescueZarnExtrasRoundTrip) {
    useGameType(4);
    Position pos;
    const std::string text =
        "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1 c3 0 h6 1 TowerWhite { h5 h6 } BreachedWhite { h5 } "
        "TowerBlack { a3 a4 } BreachedBlack { } DropoffSquaresWhite { a1 b1 } DropoffSquaresBlack { h8 } startpos";
    const ReadResult r = read(pos, text);
    ASSERT_TRUE(r.ok) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(pos.siege2CaptiveSquare[WHITE], sq("c3"));
    EXPECT_EQ(pos.siege2CaptiveAlive[WHITE], 0);
    EXPECT_EQ(pos.siege2CaptiveSquare[BLACK], sq("h6"));
    EXPECT_EQ(pos.siege2CaptiveAlive[BLACK], 1);
    EXPECT_EQ(pos.siege2Towers[WHITE], bb("h6"));
    EXPECT_EQ(pos.siege2Breached[WHITE], bb("h5"));
    EXPECT_EQ(pos.siege2Towers[BLACK], bb("a3") | bb("a4"));
    EXPECT_EQ(winSquareCount[WHITE], 2);

    const std::string written = toFen(pos);
    EXPECT_EQ(written,
              "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1 C3  0  H6  1 TowerWhite { H5 H6  } "
              "BreachedWhite { H5  } TowerBlack { A3 A4  } BreachedBlack {  } DropoffSquaresWhite { A1 B1  } "
              "DropoffSquaresBlack { H8  } ");
    Position again;
    ASSERT_TRUE(read(again, written).ok);
    for (int c = 0; c < ColorNb; ++c) {
        EXPECT_EQ(again.siege2CaptiveSquare[c], pos.siege2CaptiveSquare[c]);
        EXPECT_EQ(again.siege2CaptiveAlive[c], pos.siege2CaptiveAlive[c]);
        EXPECT_EQ(again.siege2Towers[c], pos.siege2Towers[c]);
        EXPECT_EQ(again.siege2Breached[c], pos.siege2Breached[c]);
    }
    EXPECT_EQ(toFen(again), written);
}

// No move brings a living captive onto a square where nothing carries it
// outside the towers, both living captives onto one square, or a leader
// into an unbreached tower: texts that say so are refused.
TEST_F(Fen, CaptivesAndLeadersStandWherePlayCanBringThem) {
    struct Case {
        int type;
        bool bondsmenLeaders;
        const char* text;
        const char* refusal;  // the reader's message, or "" for a text it takes
    };
    const Case cases[] = {
        {3, false, "4k3/8/8/8/4K3/8/8/8 w 0 1", "Error: leader on E4 stands in an unbreached tower"},
        {3, false, "4k3/8/8/8/4K3/8/8/8 w 0 1 - Tower { d4 e4 d5 e5 } Breached { e4 }", ""},
        {3, false, "4k3/8/8/8/4A3/8/8/1K6 w 0 1", ""},
        {3, false, "4k3/8/8/8/8/8/8/1K6 w 0 1 c3", "Error: captive on C3 is neither carried nor in a tower"},
        {3, false, "4k3/8/8/8/8/8/8/1K6 w 0 1 e4 Tower { d4 e4 d5 e5 } Breached { e4 }", ""},
        {3, false, "4k3/8/8/8/8/2A5/8/1K6 w 0 1 c3", ""},
        {4, false, "7k/8/8/8/8/F7/8/K7 w 0 1 - 1 - 1", ""},
        {4, true, "7k/8/8/8/8/F7/8/K7 w 0 1 - 1 - 1", ""},
        {4, true, "7k/8/8/8/8/F7/8/8 w 0 1 - 1 - 1", "Error: leader on A3 stands in an unbreached tower"},
        {4, false, "7k/8/8/7K/8/8/8/8 w 0 1 - 1 - 1", "Error: leader on H5 stands in an unbreached tower"},
        {4, false, "7k/8/8/8/8/8/3W4/K7 w 0 1 d2 1 d2 1", "Error: both captives on D2"},
        {4, false, "7k/8/8/8/8/8/3W4/K7 w 0 1 d2 1 d2 0", ""},
        {4, false, "7k/8/8/8/8/8/8/K7 w 0 1 c3 0 - 1", ""},
        {4, false, "7k/8/8/8/8/8/8/K7 w 0 1 - 1 c3 1", "Error: captive on C3 is neither carried nor in a tower"},
        {4, false, "7k/8/8/8/8/8/8/K7 w 0 1 - 1 h6 1", ""},
    };
    for (const Case& c : cases) {
        useGameType(c.type);
        rules.bondsmenLeaders = c.bondsmenLeaders;
        Position pos;
        const ReadResult r = read(pos, c.text);
        EXPECT_EQ(r.ok, !*c.refusal) << c.text << "\n" << r.out;
        if (*c.refusal) {
            EXPECT_EQ(r.out, std::string(c.refusal) + "\n") << c.text;
        }
    }
}

TEST_F(Fen, FlipMirrorsThePosition) {
    Position pos;
    ASSERT_TRUE(read(pos, "k7/8/8/8/8/8/S7/K7 w 5 3").ok);
    const Key key = pos.st->key;
    pos.st->pliesSinceNull = 2;
    flip(pos);
    EXPECT_EQ(pos.sideToMove, BLACK);
    EXPECT_EQ(pos.boardPieces[sq("a7")], B(Sword));
    EXPECT_EQ(pos.boardPieces[sq("a8")], B(Zarn));
    EXPECT_EQ(pos.boardPieces[sq("a1")], W(Zarn));
    EXPECT_EQ(pos.plyCount, 4 + 2);
    EXPECT_EQ(pos.st, &pos.initialState);
    EXPECT_EQ(pos.st->pliesSinceNull, 0);
    EXPECT_EQ(pos.st->pliesSinceCapture, 0);
    EXPECT_EQ(pos.st->key, computeKey(pos));
    EXPECT_EQ(pos.st->psqScore, computePsqScore(pos));
    EXPECT_EQ(toFen(pos), "k7/s7/8/8/8/8/8/K7 b 0 3");

    flip(pos);
    EXPECT_EQ(pos.st->key, key);
    EXPECT_EQ(toFen(pos), "k7/8/8/8/8/8/S7/K7 w 0 4");  // the plies went into plyCount

    // The mirror image scores the exact negation for White.
    ASSERT_TRUE(read(pos, GameTypeTable[1].setups[0].fen).ok);
    const Score psq = pos.st->psqScore;
    ASSERT_NE(psq, 0);
    flip(pos);
    EXPECT_EQ(pos.st->psqScore, Score(0u - uint32_t(psq)));
    EXPECT_EQ(pos.st->checkers, 0u);
}

TEST_F(Fen, FlipOfRescuePositionsMirrorsTheSiege) {
    useGameType(4);
    Position pos;
    ASSERT_TRUE(read(pos, "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1 g3 1 - 1 BreachedBlack { a4 }").ok);
    const std::string written = toFen(pos);
    flip(pos);
    EXPECT_EQ(pos.siege2CaptiveSquare[BLACK], sq("g6"));
    EXPECT_EQ(pos.siege2CaptiveSquare[WHITE], NoSquare);
    EXPECT_EQ(pos.siege2Breached[WHITE], bb("a5"));
    EXPECT_EQ(pos.siege2Towers[WHITE], bb("a6"));
    EXPECT_EQ(winSquares[BLACK], bb("a8"));
    flip(pos);
    EXPECT_EQ(toFen(pos), written);

    useGameType(3);
    ASSERT_TRUE(read(pos, "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1 d4 Breached { d4 }").ok);
    const std::string general = toFen(pos);
    flip(pos);
    EXPECT_EQ(pos.siege1CaptiveSquare, sq("d5"));
    EXPECT_EQ(pos.siege1Breached, bb("d5"));
    EXPECT_EQ(winSquares[BLACK], bb("a5"));
    EXPECT_EQ(winSquares[WHITE], bb("h4"));
    EXPECT_EQ(pos.st->siegeScore, Score(0u - 120u * 0x10001u));
    flip(pos);
    EXPECT_EQ(toFen(pos), general);
}

TEST_F(Fen, TextHelpers) {
    EXPECT_EQ(squareListText(bb("d4") | bb("e4") | bb("d5") | bb("e5")), "D4 E4 D5 E5 ");
    EXPECT_EQ(squareListText(0), "");

    Position pos;
    clear(pos);
    const std::string longText(2000, 'x');
    setInitialFen(pos, longText);
    EXPECT_EQ(std::strlen(pos._initialFen), size_t(InitialFenSize - 1));
    setInitialFen(pos, "k7/8/8/8/8/8/8/K7 w 0 1");
    EXPECT_STREQ(pos._initialFen, "k7/8/8/8/8/8/8/K7 w 0 1");
}

// Any text, however broken, is either rejected or gives a position whose
// records agree and which reads back from its own text.
TEST_F(Fen, ArbitraryTextNeverBreaksTheReader) {
    const std::string alphabet = "SGNAMWHFKJIsgnamwhfkjiPpQq0123456789//   wb-{}TowerBreachedx\t";
    SmallFastRandom rng(11);
    for (int type : {1, 3, 4}) {
        useGameType(type);
        for (int i = 0; i < 3000; ++i) {
            std::string text;
            const int length = int(rng.rand64() % 120);
            for (int j = 0; j < length; ++j)
                text += alphabet[rng.rand64() % alphabet.size()];
            if (i % 3 == 0)
                text = "k7/8/8/8/8/8/8/K7 " + text;
            Position pos;
            const ReadResult r = read(pos, text);
            if (!r.ok)
                continue;
            ASSERT_EQ(pos.st->key, computeKey(pos)) << text;
            for (int c = 0; c < ColorNb; ++c)
                for (int pt = 0; pt < 12; ++pt)
                    ASSERT_LE(pos.Piececount[c][pt], PieceListSlots);
            const std::string written = toFen(pos);
            Position again;
            const ReadResult r2 = read(again, written);
            ASSERT_TRUE(r2.ok) << text << " -> " << written << ": " << r2.out;
            ASSERT_EQ(toFen(again), written) << text;
        }
    }
}

// What the reader took from a text: its fields as toFen writes them, and
// none of the rest. A number glued to a word is taken without the word (the
// reader goes on from there), the side to move is the first letter of its
// word, the board drops the letters that are no pieces, a square is its
// first two letters, an alive flag is "1" or not, and unknown words, broken
// lists and what follows them are left out.
TEST_F(Fen, TextAsReadHoldsWhatTheReaderTook) {
    const std::string rg = "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1";
    const std::string rz = "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1";
    struct Case {
        int type;
        std::string text;
        std::string read;  // "" for a text the reader refuses
    };
    const Case cases[] = {
        {1, "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 37gameoptions 12",
         "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 37"},
        {1, "k7/8/8/8/8/8/8/7K b 5 12gameoptions [ x ]", "k7/8/8/8/8/8/8/7K b 5 12"},
        {1, "k7/8/8/8/8/8/8/7K wgameoptions 3 4", "k7/8/8/8/8/8/8/7K w"},
        {1, "k7/8/8/8/8/8/8/7K b5 3 4", "k7/8/8/8/8/8/8/7K b 5 3"},
        {1, "gameoptions/8/8/8/8/8/8/7K w 0 1", "gamsins1/8/8/8/8/8/8/7K w 0 1"},
        {1, "k/8/8/8/8/8/8/K1Q w", "k7/8/8/8/8/8/8/K1M5 w"},
        {1, "k7/8/8/8/8/8/8/7K", "k7/8/8/8/8/8/8/7K b"},
        {1, "k7/8/8/8/8/8/8/7K w 99999999999 5", "k7/8/8/8/8/8/8/7K w 1000000"},
        {1, "k7/8/8/8/8/8/8/7K w -5 0 e4 Tower { d4 }", "k7/8/8/8/8/8/8/7K w 0 1"},
        {1, "k7/8/8/8/8/8/8/8 w 0 1", ""},
        {3, rg + " startpos moves", rg},
        {3, rg + " e4gameoptions", rg + " E4"},
        {3, "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1gameoptions e4", rg + " -"},
        {3, rg + " - Tower { d4gameoptions e4 } Gates { a1 }", rg + " - Tower { D4 E4 }"},
        {3, rg + " - Breached { d4 x9 } WinSquaresWhite { a1 }", rg + " -"},
        {3, rg + " - Tower d4 { e4 }", rg + " -"},
        {3, rg + " c3", ""},
        {4, rz + " - 1gameoptions - 1", rz + " - 0 - 1"},
        {4, rz + " - 1 xstartpos 1", rz + " - 1 - 1"},
        {4, rz + " h6", rz + " H6 0 - 0"},
        {4, rz + " - 1 - 1 TowerWhite { h5 h6 } BreachedWhite { h5gameoptions } startpos",
         rz + " - 1 - 1 TowerWhite { H5 H6 } BreachedWhite { H5 }"},
    };
    for (const Case& c : cases) {
        useGameType(c.type);
        const SiegeSettings before = SiegeSettings::current();
        ::testing::internal::CaptureStdout();
        const std::string read = positionTextAsRead(c.text);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.text;
        EXPECT_EQ(read, c.read) << c.text;
        const SiegeSettings after = SiegeSettings::current();
        EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0) << c.text;
    }
}

// Whatever the text, what the reader took reads as the same position, also
// with "startpos" after it as in a game record, and reads as itself; it
// never holds a word of the game file ("gameoptions", "startpos", "moves").
TEST_F(Fen, TextAsReadGivesTheSamePosition) {
    const std::vector<std::string> boards = {"k7/8/8/8/8/8/8/7K", "gameoptions/8/8/8/8/8/8/7K",
                                             "k/8/8/8/8/8/8/K1Qeo", "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW",
                                             "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW"};
    // Texts made of a board, a side, two counters, the captives, square lists
    // and stray words, each now and then glued to the one before.
    const std::vector<std::string> sides = {"w", "b", "wgameoptions", "x", "b5"};
    const std::vector<std::string> counters[] = {{"0", "1", "37", "12", "-5"},
                                                 {"99999999999", "9x", "37gameoptions", "1startpos"}};
    const std::vector<std::string> captives[] = {
        {"-", "e4", "E4gameoptions", "d5 Tower"},
        {"- 1 - 1", "h6 1 - 0", "- 1gameoptions a3 1", "- 0 xstartpos 1", "h5 1"}};
    const std::vector<std::string> lists[] = {
        {"Tower { d4 e4 d5 e5 }", "Breached { e4gameoptions }", "WinSquaresWhite { a4 a3 }", "WinSquaresBlack { }",
         "Tower { d4 x9 }", "Tower d4"},
        {"TowerWhite { h5 h6 }", "BreachedWhite { h5 }", "TowerBlack { a3 }", "BreachedBlack { a3 a4 }",
         "DropoffSquaresWhite { a1 b1 }", "DropoffSquaresBlack { h8gameoptions }"}};
    const std::vector<std::string> strays = {"-", "1", "e4", "x9", "xstartpos", "startpos", "]", "gameoptions", "{",
                                             "}", "Tower", "TowerWhite"};
    auto sameState = [](const Position& a, const Position& b) {
        return std::memcmp(a.boardPieces, b.boardPieces, sizeof a.boardPieces) == 0 &&
               std::memcmp(a.pieceList, b.pieceList, sizeof a.pieceList) == 0 && a.sideToMove == b.sideToMove &&
               a.plyCount == b.plyCount && a.st->pliesSinceCapture == b.st->pliesSinceCapture &&
               a.st->key == b.st->key && a.st->siegeScore == b.st->siegeScore &&
               a.siege1CaptiveSquare == b.siege1CaptiveSquare &&
               a.siege1LastCaptiveSquare == b.siege1LastCaptiveSquare && a.siege1Towers == b.siege1Towers &&
               a.siege1Breached == b.siege1Breached &&
               std::memcmp(a.siege2CaptiveSquare, b.siege2CaptiveSquare, sizeof a.siege2CaptiveSquare) == 0 &&
               std::memcmp(a.siege2LastCaptiveSquare, b.siege2LastCaptiveSquare,
                           sizeof a.siege2LastCaptiveSquare) == 0 &&
               std::memcmp(a.siege2Towers, b.siege2Towers, sizeof a.siege2Towers) == 0 &&
               std::memcmp(a.siege2Breached, b.siege2Breached, sizeof a.siege2Breached) == 0 &&
               std::memcmp(a.siege2CaptiveAlive, b.siege2CaptiveAlive, sizeof a.siege2CaptiveAlive) == 0;
    };
    SmallFastRandom rng(5);
    auto pick = [&rng](const std::vector<std::string>& from) {
        return (rng.rand64() % 8 == 0 ? "" : " ") + from[rng.rand64() % from.size()];
    };
    for (int type : {1, 3, 4}) {
        useGameType(type);
        int accepted = 0;
        int withLists = 0;
        for (int i = 0; i < 1000; ++i) {
            std::string text = boards[rng.rand64() % boards.size()] + pick(sides);
            for (int n = 0; n < 2; ++n)
                text += pick(counters[rng.rand64() % 4 == 0]);
            const int rescue = std::max(0, type - 3);
            if (type != 1 && rng.rand64() % 4 != 0)
                text += pick(captives[rescue]);
            for (int n = int(rng.rand64() % 6); n > 0; --n)
                text += pick(rng.rand64() % 4 != 0 ? lists[rescue] : strays);
            Position pos;
            const bool ok = read(pos, text).ok;
            const SiegeSettings settings = SiegeSettings::current();
            const std::string taken = positionTextAsRead(text);
            ASSERT_EQ(taken.empty(), !ok) << text;
            if (!ok)
                continue;
            ++accepted;
            withLists += taken.find('{') != std::string::npos;
            for (const char* word : {"gameoptions", "startpos", "moves"})
                ASSERT_EQ(taken.find(word), std::string::npos) << text << " -> " << taken;
            for (const std::string& again : {taken, taken + " startpos"}) {
                Position other;
                const ReadResult r = read(other, again);
                ASSERT_TRUE(r.ok) << text << " -> " << again << ": " << r.out;
                ASSERT_TRUE(sameState(pos, other)) << text << " -> " << again;
                const SiegeSettings otherSettings = SiegeSettings::current();
                ASSERT_EQ(std::memcmp(&otherSettings, &settings, sizeof settings), 0) << text << " -> " << again;
            }
            ASSERT_EQ(positionTextAsRead(taken), taken) << text;
        }
        EXPECT_GT(accepted, 500) << type;
        if (type != 1) {
            EXPECT_GT(withLists, 30) << type;
        }
    }
}

}  // namespace
}  // namespace varlok
