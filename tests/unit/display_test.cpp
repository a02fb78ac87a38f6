/*
 * Tests the board printer and the debug printers of board/display. boardText returns the board as
 * text: a grid of three-character cells, then a state line, and, depending on the message mask,
 * legal moves and a Fen line. The other printers write to std::cout, which CoutCapture collects
 * for the length of its scope. The fixture empties a position under game type 1 with message mask
 * 5, places pieces one by one, and sets siege and state fields directly. Those positions are built
 * straight, without going through a game, and DisplayMovesTest reuses the same fixture.
 */
#include "board/display.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "board/fen.h"
#include "board/piece.h"
#include "board/values.h"
#include "rule_settings_guard.h"
#include "slow_moves.h"

namespace varlok {
namespace {

using namespace testref;

// Collects what a call writes to standard output.
class CoutCapture {
public:
    // old_ is declared after out_, so out_ already exists when its buffer is swapped into
    // std::cout in the initializer. The destructor puts the old buffer back, so each capture
    // covers exactly its own scope.
    CoutCapture() : old_(std::cout.rdbuf(out_.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old_); }
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
    std::streambuf* old_;
};

class DisplayTest : public ::testing::Test {
protected:
    // The tests treat mask 5 as message level 0: no Fen line, and legal moves only when there are
    // threats. TearDown restores the saved mask.
    void SetUp() override {
        guard = std::make_unique<testing::RuleSettingsGuard>();
        savedMask = msgMask;
        msgMask = 5;
        setGameType(1);
        clear(pos);
    }
    void TearDown() override {
        msgMask = savedMask;
        guard.reset();
    }

    void put(Color c, PieceType t, const char* square) { putPiece(pos, makePiece(c, t), sq(square)); }

    // The three characters of a square's cell.
    std::string cell(const std::string& text, const char* square) {
        const Square s = sq(square);
        // Each rank takes 70 characters: a newline, the 34-character separator, a newline and a
        // 34-character row of "r|" plus eight four-character cells. Rank 8 comes first. For file 0
        // and rank 0 (s = 0) the offset is 528, just after "1|" on the last row. Each file adds 4,
        // and each rank up subtracts 70.
        return text.substr(size_t(529 + 4 * (s % 8) - 70 * (s / 8) - 1), 3);
    }

    std::unique_ptr<testing::RuleSettingsGuard> guard;
    uint32_t savedMask = 5;
    Position pos;
};

// Every rank row has the same pattern, blank cells on the a, c, e and g files and " . " on the
// others. The cleared position leaves White to move.
TEST_F(DisplayTest, EmptyBoardGrid) {
    const std::string text = boardText(pos, false);
    const std::string separator = " +---+---+---+---+---+---+---+---+";
    std::string want;
    for (int rank = 8; rank >= 1; --rank)
        want += "\n" + separator + "\n" + std::to_string(rank) + "|   | . |   | . |   | . |   | . |";
    want += "\n" + separator + "\n---a---b---c---d---e---f---g---h--\nWHITE to move\n";
    EXPECT_EQ(text, want);
}

// Colour sets the letter case. Magician1 and Magician2 add '-' and '+' after the letter, the Zarn
// forms add the second piece's letter, and Zarn_sword puts '-' before the K. The empty b2 and c2
// cells keep the plain grid pattern.
TEST_F(DisplayTest, PieceCells) {
    const struct {
        Color c;
        PieceType t;
        const char* square;
        const char* cell;
    } cases[] = {
        {WHITE, Sword, "a1", " S "},       {BLACK, Sword, "b1", " s "},       {WHITE, Magician1, "c3", " M-"},
        {WHITE, Assassin, "d3", " N "},    {WHITE, Archer, "e3", " A "},      {WHITE, Magician, "f3", " M "},
        {BLACK, Warrior, "g3", " w "},     {WHITE, Magician2, "h3", " M+"},   {BLACK, Bondsman, "a5", " f "},
        {WHITE, Zarn, "b5", " K "},        {WHITE, Zarn_archer, "c5", " KA"}, {WHITE, Zarn_sword, "d5", "-KS"},
        {BLACK, Zarn_archer, "e5", " ka"}, {BLACK, Zarn_sword, "f5", "-ks"},  {BLACK, Magician2, "h8", " m+"},
    };
    for (const auto& c : cases)
        put(c.c, c.t, c.square);
    pos.sideToMove = BLACK;
    const std::string text = boardText(pos, false);
    for (const auto& c : cases)
        EXPECT_EQ(cell(text, c.square), c.cell) << c.square;
    EXPECT_EQ(cell(text, "b2"), " . ");
    EXPECT_EQ(cell(text, "c2"), "   ");
    EXPECT_NE(text.find("\nBLACK to move\n"), std::string::npos);
}

// Under game type 3, tower squares show '#' in the middle and the captive's square gets '@' in the
// first character. A breached, empty square shows blank. The state line prints the captive square
// in capitals and the empty last square as '-'. The state number is 1 while the captive sits in a
// tower and 2 once it is on a piece.
TEST_F(DisplayTest, RescueGeneralTowersAndCaptive) {
    setGameType(3);
    pos.siege1Towers = bbOf({"d4", "e4", "d5"});
    pos.siege1Breached = bbOf({"e5"});
    pos.siege1CaptiveSquare = sq("d4");  // inside an intact tower
    pos.siege1LastCaptiveSquare = NoSquare;
    put(WHITE, Warrior, "a1");
    std::string text = boardText(pos, false);
    EXPECT_EQ(cell(text, "d4"), "@# ");
    EXPECT_EQ(cell(text, "e4"), " # ");
    EXPECT_EQ(cell(text, "e5"), "   ");  // breached and empty
    EXPECT_NE(text.find("WHITE to move, captive square: D4, last square: -, state=1\n"), std::string::npos);

    // A carried captive shows before its carrier.
    pos.siege1CaptiveSquare = sq("a1");
    text = boardText(pos, false);
    EXPECT_EQ(cell(text, "a1"), "@W ");
    EXPECT_NE(text.find("state=2"), std::string::npos);
}

// Under game type 4, a piece standing on a tower square makes boardText write a warning to
// std::cout while the cell still shows the piece. Black's empty tower square a3 shows '*', while
// White's h6 shows '#'. Black's captive-alive flag was never set after clear, so it reads 0.
TEST_F(DisplayTest, PieceOnTowerIsReportedAndDrawn) {
    setGameType(4);
    pos.siege2Towers[WHITE] = bbOf({"h5", "h6"});
    pos.siege2Towers[BLACK] = bbOf({"a3", "a4"});
    pos.siege2CaptiveSquare[WHITE] = pos.siege2CaptiveSquare[BLACK] = NoSquare;
    pos.siege2LastCaptiveSquare[WHITE] = pos.siege2LastCaptiveSquare[BLACK] = NoSquare;
    pos.siege2CaptiveAlive[WHITE] = 1;
    put(BLACK, Sword, "a4");
    CoutCapture capture;
    const std::string text = boardText(pos, false);
    EXPECT_EQ(capture.text(), "?Piece on siege2 tower square =A4,piece=17\n");
    EXPECT_EQ(cell(text, "a4"), " s ");
    EXPECT_EQ(cell(text, "a3"), " * ");
    EXPECT_EQ(cell(text, "h6"), " # ");
    EXPECT_NE(text.find("WHITE to move, captive square (white): -, last square (white): -, captive alive (white): 1, "
                        "captive square (black): -, last square (black): -, captive alive (black): 0\n"),
              std::string::npos);
}

// The checkers set is written straight into the state, and the line lists those squares and the
// square of the side's Zarn.
TEST_F(DisplayTest, ThreatsOnTheStateLine) {
    put(WHITE, Zarn, "e4");
    pos.st->checkers = bbOf({"d5", "f5"});
    const std::string text = boardText(pos, false);
    EXPECT_NE(text.find("WHITE to move, [ d5 f5 ] threatens [ e4 ]\n"), std::string::npos);
    EXPECT_EQ(text.find("Fen: "), std::string::npos);  // message level 0
}

// At mask 63 the Fen line is the final line of the text and matches toFen for the same position.
TEST_F(DisplayTest, FenLineFollowsTheMessageMask) {
    put(WHITE, Zarn, "e1");
    put(BLACK, Zarn, "e8");
    msgMask = 63;
    const std::string text = boardText(pos, false);
    const std::string fenLine = "Fen: " + toFen(pos) + "\n";
    ASSERT_GE(text.size(), fenLine.size());
    EXPECT_EQ(text.substr(text.size() - fenLine.size()), fenLine);
}

// Each move prints the moving piece's letter and the squares in capitals. A demotion adds '<', a
// promotion adds '=', and the Pickup flag adds its name after a space. The pieces are White's
// though Black is to move.
TEST_F(DisplayTest, MoveAndListPrinters) {
    put(WHITE, Warrior, "d2");
    put(WHITE, Magician, "b2");
    pos.sideToMove = BLACK;
    const ScoredMove moves[] = {{moveWord(sq("d2"), sq("d4")), 0},
                                {moveWord(sq("b2"), sq("b4"), 0, DEMOTION), 0},
                                {moveWord(sq("d2"), sq("e4"), Pickup, PROMOTION), 0}};
    CoutCapture capture;
    printMoveList("quiet", pos, moves, moves + 3);
    EXPECT_EQ(capture.text(), "\nquiet moves: ..WD2D4 MB2B4< WD2E4= Pickup \n");
}

// printPieceList returns the count it prints after the squares. checkPieceCounts returns true only
// on a mismatch, shown here by raising the stored Black Zarn count to 2 while one Zarn stands on
// the board.
TEST_F(DisplayTest, PieceListsAndCountCheck) {
    put(WHITE, Sword, "a2");
    put(WHITE, Sword, "c2");
    put(BLACK, Zarn, "h8");
    {
        CoutCapture capture;
        EXPECT_EQ(printPieceList(pos, Sword, WHITE), 2);
        EXPECT_EQ(capture.text(), "Sword A2 C2 2\n");
    }
    {
        CoutCapture capture;
        EXPECT_FALSE(checkPieceCounts(pos));
        EXPECT_EQ(capture.text().find("mismatch"), std::string::npos);
    }
    pos.Piececount[BLACK][Zarn] = 2;
    CoutCapture capture;
    EXPECT_TRUE(checkPieceCounts(pos));
    EXPECT_NE(capture.text().find("Piece Count mismatch! BLACK Zarn\nactual 1 Piececount[c][pt]=2\n"),
              std::string::npos);
    EXPECT_NE(capture.text().find("byColor[BLACK]\n"), std::string::npos);
}

// A Warrior moving with Transfer onto its own Archer under game type 3 reports isSiege1Exchange as
// 1. Only the first line and one state line are checked.
TEST_F(DisplayTest, MoveState) {
    setGameType(3);
    put(WHITE, Warrior, "d2");
    put(WHITE, Archer, "d3");
    CoutCapture capture;
    printMoveState(pos, moveWord(sq("d2"), sq("d3"), Transfer));
    const std::string text = capture.text();
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "Move:WD2D3 dropoff:0,transfer:1,pickup:0,isDemotion:0,isPromotion:0,isExchange:0,isSiege1Exchange:1\n");
    EXPECT_NE(text.find("st->siege2_color=0,st->isSuccessfulDropoff=0,st->isSiege2EnemyTransferKill=0\n"),
              std::string::npos);
}

}  // namespace
}  // namespace varlok

namespace varlok {
namespace {

class DisplayMovesTest : public DisplayTest {};

// With an empty stack only the ply and the initial text are printed. After two moves each stack
// entry is printed in the move printer's form, and the last line lists them in lowercase from-to
// form.
TEST_F(DisplayMovesTest, MoveStackDump) {
    put(WHITE, Magician, "c2");
    put(BLACK, Warrior, "c3");
    setInitialFen(pos, "start text");
    {
        CoutCapture capture;
        printMoveStack(pos);
        EXPECT_EQ(capture.text(), " -- MOVE STACK -- ply=0\n_initialFen=start text\n-- ---------- --\n\n");
    }
    pos.moveStack[0] = moveWord(sq("c2"), sq("c3"), 0, DEMOTION);
    pos.moveStack[1] = moveWord(sq("c3"), sq("c4"));
    pos.moveStackCount = 2;
    pos.moveLog.count = 2;
    CoutCapture capture;
    printMoveStack(pos);
    EXPECT_EQ(capture.text(),
              " -- MOVE STACK -- ply=2\nMC2C3<-\nwC3C4\n_initialFen=start text\n-- ---------- --\nc2c3 c3c4 \n");
}

// The two initialisers and setRuleValues prepare the tables the legal move generator uses before
// moves are listed. The second argument of boardText asks for the legal moves, but at mask 5 they
// only appear when the side is threatened. At mask 63 they appear even for the quiet position.
TEST_F(DisplayMovesTest, LegalMovesLine) {
    initBasePromotableTypes();
    initLeaderDemotionCaptureType();
    ASSERT_TRUE(setFen(pos, "7k/8/8/8/8/2w5/2M5/K7 w 0 1", nullptr));
    setRuleValues(pos);
    // Message level 0: only with threats (the Warrior attacks the Zarn on a1).
    const std::string text = boardText(pos, true);
    EXPECT_EQ(text.substr(text.find("Legal moves: ")), "Legal moves: Kxc3 Mxc3<A Mb2 ");
    EXPECT_EQ(boardText(pos, false).find("Legal moves: "), std::string::npos);
    ASSERT_TRUE(setFen(pos, "7k/8/8/8/8/8/2M5/K7 w 0 1", nullptr));
    EXPECT_EQ(boardText(pos, true).find("Legal moves: "), std::string::npos);
    msgMask = 63;  // message level 2 lists the moves always
    EXPECT_NE(boardText(pos, true).find("Legal moves: Mc1 Mb2 Md2 Mc3 Kb1 "), std::string::npos);
}

}  // namespace
}  // namespace varlok
