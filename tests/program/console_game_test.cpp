// The console game as a person plays it: moves with every refusal reason,
// stepping through the game, the move list, new games and set-up
// positions, the mirrored board, and the backup file written after a move.
// Board drawings are checked in full where the drawing is the point;
// elsewhere each drawing is folded to "<board>" and its state line kept.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine_runner.h"

using namespace varlok::testing;

namespace {

const std::string StartText = "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1";

// The answers after the greeting, boards folded.
std::string answersOf(const RunResult& r) { return foldBoards(afterGreeting(r)); }

std::string run(const std::string& input) { return answersOf(runEngine(input)); }

std::string rulesListing() {
    return "\nCurrent game rules:\n===================\n"
           "bondsmen leaders are: ON\t..[bondsmenleaders/nobondsmenleaders]\n"
           "Enemy base promotions are: ON\t..[basepromotions/nobasepromotions]\n"
           "Capture promotions are: OFF\t..[capturepromotions/nocapturepromotions]\n"
           "Exchanges moves are: ON\t\t..[exchanges/noexchanges]\n"
           "Swords capture mounts is: OFF\t..[swordscapturemounts/noswordscapturemounts]\n"
           "Magician demotes Zarn is: ON\t..[magiciandemoteszarn/nomagiciandemoteszarn]\n"
           "# Magician extended demotions squares is: 0 ..[magicianextendeddemotionsqs  0-2]\n"
           "# Power magician extended demotions squares is: 0 ..[powermagicianextendeddemotionsqs  0-2]\n"
           "siege exchanges are: ON\t..[siegeexchanges/nosiegeexchanges]\n";
}

std::string settingsListing(const std::string& type) {
    return "\nGame settings:\n==============\n\nGame is currently set to '" + type +
           "'...\nComputer on Computer is set to: OFF\nMove time   (White): 3s\n" + rulesListing();
}

// A rank of the drawing with the given cell texts (files a to h).
std::string rank(int number, const std::string cells[8]) {
    std::string row = std::to_string(number);
    for (int f = 0; f < 8; ++f)
        row += "|" + cells[f];
    return row + "|\n";
}

std::string emptyCell(int file) { return file % 2 == 0 ? "   " : " . "; }

// The drawing of a board given as (square, piece text) pairs.
std::string drawing(const std::vector<std::pair<std::string, std::string>>& pieces) {
    const std::string separator = " +---+---+---+---+---+---+---+---+\n";
    std::string text = "\n";
    for (int r = 8; r >= 1; --r) {
        std::string cells[8];
        for (int f = 0; f < 8; ++f) {
            cells[f] = emptyCell(f);
            for (const auto& [square, piece] : pieces)
                if (square == std::string{char('a' + f), char('0' + r)})
                    cells[f] = piece;
        }
        text += separator + rank(r, cells);
    }
    return text + separator + "---a---b---c---d---e---f---g---h--\n";
}

}  // namespace

// Every answer of "m" in the start position: the missing, short and
// three-character word, an empty square, an enemy piece, a move the piece
// cannot make, a word that is no move at all, and a legal move.
TEST(ConsoleGame, MoveRefusalsAndALegalMove) {
    EXPECT_EQ(run("m\nm e2\nm e2e\nm c3c4\nm b7b6\nm d1d3\nm quit\nmove d2d3\n"),
              "No move specified... type: m e2e3 for example\n"
              "Moves must be 4 characters long, ex a2b3 <square from> + <square to>\n"
              // A three-character word names no move: the reader refuses it and
              // its from-square reads as a1, which is empty.
              "Invalid Move: e2e\n?Illegal move e2e\nThere is no WHITE piece at square e2\n"
              "Invalid Move: c3c4\nThere is no WHITE piece at square c3\n"
              "Invalid Move: b7b6\nYou cannot move the enemy [ k ]\n"
              "Invalid Move: d1d3\n[ A ] cannot move like that\n"
              "Invalid Move: quit\nThere is no WHITE piece at square qu\n"
              "<board>\nBLACK to move\n\nok, moved d2d3\n");
}

// The record after a move ends with two blanks and the move text, and the
// engine still runs after "m quit".
TEST(ConsoleGame, RecordAfterAMove) {
    const std::string out = run("msglevel 2\nm d2d3\nm quit\nisready\n");
    EXPECT_NE(out.find("searchFen = fen " + StartText + " startpos moves  d2d3\nok, moved d2d3\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("readyok\n"), std::string::npos);
}

// A move that uncovers the Zarn on a1 to the enemy Zarn's ride from a4
// gets the threat text, not "cannot move like that".
TEST(ConsoleGame, MoveLeavingTheLeaderCapturable) {
    EXPECT_EQ(run("sp 8/8/8/8/k7/8/S7/K7 w 0 1\nm a2b3\nm a2a3\n"),
              "<board>\nWHITE to move\n\n"
              "Invalid Move: a2b3\n[ a4 ] threatens [ a1 ]\n"
              "Invalid Move: a2a3\n[ a4 ] threatens [ a1 ]\n");
}

// The Archer on f1 completes the cage of Swords around the Zarn on h1,
// which Swords cannot capture and which cannot take a defended Sword: Black
// has no move, White has won, and "g" refuses to search.
TEST(ConsoleGame, MoveThatLeavesNoReply) {
    EXPECT_EQ(run("sp 8/8/8/8/8/K6A/6SS/4A1Sk w 0 1\nm e1f1\ng\n"),
              "<board>\nWHITE to move\n\n"
              "<board>\nBLACK to move\n\n\nGame is over, WHITE wins...\n"
              "BLACK can't move, game is over\n");
}

// Taking the last Sword leaves a Zarn against a Zarn.
TEST(ConsoleGame, MoveThatDraws) {
    EXPECT_EQ(run("sp 8/8/8/8/8/8/1s6/K6k w 0 1\nm a1b2\n"),
              "<board>\nWHITE to move\n\n"
              "<board>\nBLACK to move\n\n\nGame is a draw...not enough material for anyone to win\n");
}

TEST(ConsoleGame, UndoAndRedo) {
    EXPECT_EQ(run("undo\nredo\nm d2d3\nu\nundo\nshowmoves\nr\nredo\nshowmoves\n"),
              "No moves to undo\n"
              "No moves to redo\n"
              "<board>\nBLACK to move\n\nok, moved d2d3\n"
              "<board>\nWHITE to move\n\n  Undid > d2d3\n"
              "No moves to undo\n"
              "\n1.. d2d3\n"  // the undone move is still listed
              "<board>\nBLACK to move\n\n  Redid > d2d3\n"
              "No moves to redo\n"
              "\n1.. d2d3\n");
}

const char* const FiveMoves = "m d2d3\nm a5a4\nm d3c3\nm b5b4\nm c3d3\n";

TEST(ConsoleGame, StartAndEnd) {
    const std::string played = run(FiveMoves);
    EXPECT_EQ(run(std::string(FiveMoves) + "start 2\nshowmoves\nend\nshowmoves\nundo\nstart\nredo\n"),
              played +
                  "<board>\nWHITE to move\n\n"
                  "\n1.. d2d3 a5a4\n2.. d3c3 b5b4\n3.. c3d3\n"
                  "<board>\nBLACK to move\n\n"
                  "\n1.. d2d3 a5a4\n2.. d3c3 b5b4\n3.. c3d3\n"
                  "<board>\nWHITE to move\n\n  Undid > c3d3\n"
                  "<board>\nWHITE to move\n\n"
                  "<board>\nBLACK to move\n\n  Redid > d2d3\n");
    EXPECT_EQ(run("start\nend\nshowmoves\n"), "No moves\nNo moves\nNo moves\n");
}

// After undoing two moves and redrawing the board (which recounts the
// moves of the shortened record), "start" still puts every move on the
// redo stack, and "redo" replays the first move of the game.
TEST(ConsoleGame, StartAfterUndoAndRedraw) {
    const std::string out = run(std::string(FiveMoves) + "undo\nundo\nd\nstart\nredo\nend\nshowmoves\n");
    EXPECT_NE(out.find("  Redid > d2d3\n<board>\nBLACK to move\n\n\n1.. d2d3 a5a4\n2.. d3c3 b5b4\n3.. c3d3\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("?Illegal"), std::string::npos) << out;
}

// A game longer than anything a fixed stack would hold: "start" then "end"
// gives back every move, the position after the last one, and "m" goes on
// from there. The moves shuffle two pieces back and forth.
TEST(ConsoleGame, StartAndEndGiveBackALongGame) {
    std::string moves = " f2e3 a5a4";
    for (int round = 0; round < 105; ++round)
        moves += " g2f3 b7c6 f3g2 c6b7";
    const std::string dir = makeWorkDir();
    std::ofstream(dir + "/long") << StartText << " startpos moves" << moves << "\n";
    const RunResult r =
        runProgram(programCommand(), "open long\nsave before\nstart\nend\nsave after\nstart 3\nend\nm g2f3\n", {}, dir);
    const std::string before = readFile(dir + "/before");
    ASSERT_NE(before.find(" startpos moves" + moves + "\n"), std::string::npos) << before;
    EXPECT_EQ(readFile(dir + "/after"), before);
    const std::string backup = readFile(dir + "/backup.txt");
    EXPECT_EQ(backup.substr(backup.find(" startpos moves")), " startpos moves" + moves + " g2f3\n");
    EXPECT_EQ(answersOf(r).find("?Illegal"), std::string::npos) << answersOf(r);
}

// Once the rules change so that the record no longer replays, "m" answers
// with the move that broke it and appends nothing; the move is taken again
// once the record replays.
TEST(ConsoleGame, ARecordThatNoLongerReplaysTakesNoMove) {
    const RunResult r = runEngine("m e2e1\nrules noexchanges\nm f2e3\nm a5a4\nsave x\nrules exchanges\nm a5a4\n");
    const std::string out = answersOf(r);
    const std::string refused = "siege exchanges are: ON\t..[siegeexchanges/nosiegeexchanges]\n"
                                "?Illegal move...e2e1, fen file is broken, fix it..\n"
                                "?Illegal move...e2e1, fen file is broken, fix it..\n"
                                "Saved game to x\n";
    EXPECT_NE(out.find(refused), std::string::npos) << out;
    const std::string end = "<board>\nWHITE to move\n\nok, moved a5a4\n";
    ASSERT_GE(out.size(), end.size());
    EXPECT_EQ(out.substr(out.size() - end.size()), end);
    const std::string saved = readFile(r.workDir + "/x");
    EXPECT_EQ(saved.substr(saved.find(" startpos moves")), " startpos moves e2e1\n");
    const std::string backup = readFile(r.workDir + "/backup.txt");
    EXPECT_EQ(backup.substr(backup.find(" startpos moves")), " startpos moves e2e1 a5a4\n");
}

TEST(ConsoleGame, ARecordThatNoLongerReplaysTakesNoEngineMove) {
    const RunResult r = runEngine("m e2e1\nrules noexchanges\ng 1\nshowmoves\n");
    const std::string out = answersOf(r);
    EXPECT_NE(out.find("?Illegal move...e2e1, fen file is broken, fix it..\n\n1.. e2e1\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("thinking"), std::string::npos) << out;
    const std::string backup = readFile(r.workDir + "/backup.txt");
    EXPECT_EQ(backup.substr(backup.find(" startpos moves")), " startpos moves e2e1\n");
}

// Replays of other texts ("position", the tool commands, even a rejected
// line) and of the record itself ("d", "dms", "eval") leave the console
// game's move list and counts alone.
TEST(ConsoleGame, OtherReplaysLeaveTheGameAlone) {
    struct Case {
        const char* input;
        const char* tail;  // the end of the answers
    };
    const Case cases[] = {
        {"m e2e3\ncheckl zzzz startpos moves f2e1\nshowmoves\n", "\n1.. e2e3\n"},
        {"m f2e3\nm a5a4\nposition startpos moves g2f3 b7c6\nshowmoves\n", "\n1.. f2e3 a5a4\n"},
        {"m f2e3\nm a5a4\ncheckl g2f3 startpos moves\nstart\nshowmoves\n",
         "<board>\nWHITE to move\n\n\n1.. f2e3 a5a4\n"},
        {"m f2e3\nm a5a4\nundo\nundo\nd\nend\nshowmoves\n", "<board>\nWHITE to move\n\n\n1.. f2e3 a5a4\n"},
        {"m f2e3\nm a5a4\nundo\nundo\ndms\neval\nend\nshowmoves\n",
         "<board>\nWHITE to move\n\n\n1.. f2e3 a5a4\n"},
        {"m f2e3\nm a5a4\nundo\nposition startpos\nredo\nstart\nshowmoves\n",
         "<board>\nWHITE to move\n\n\n1.. f2e3 a5a4\n"},
    };
    for (const Case& c : cases) {
        std::string input = c.input;
        for (size_t at; (at = input.find("checkl ")) != std::string::npos;)
            input.replace(at, 7, "checklegalitymatedraw ");
        const std::string out = run(input);
        const std::string tail = c.tail;
        ASSERT_GE(out.size(), tail.size()) << c.input;
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << c.input << out;
    }
}

TEST(ConsoleGame, HintBeforeAnEngineMove) {
    EXPECT_EQ(run("hint\nh\n"),
              "Computer must make a move first...type 'g'\nComputer must make a move first...type 'g'\n");
}

TEST(ConsoleGame, NewGame) {
    EXPECT_EQ(run("m d2d3\nnew\nshowmoves\nnew basic\nnew nosuchgame\n"),
              "<board>\nBLACK to move\n\nok, moved d2d3\n"
              "<board>\nWHITE to move\n\n" + settingsListing("magician") +
                  "No moves\n"
                  "<board>\nWHITE to move\n\n" + settingsListing("basic") +
                  "<board>\nWHITE to move\n\n" + settingsListing("magician"));
}

// The basic game has a Bondsman where the magician game has its Magician.
TEST(ConsoleGame, NewGameOfAType) {
    const std::string out = run("new basic\nm e2h5\nnew\nm e2h5\n");
    EXPECT_NE(out.find("Invalid Move: e2h5\n[ F ] cannot move like that\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Invalid Move: e2h5\n[ M ] cannot move like that\n"), std::string::npos) << out;
}

// A game type whose start needs bondsmen leaders ("rescuezarn": both Zarns
// start as captives) is not started while they are off, and they are not
// switched off under such a game: the game goes on as it was, with its
// type, board, moves and redo stack, where it used to keep the new type on
// the old board and refuse every later move for want of a Zarn.
TEST(ConsoleGame, AStartThatNeedsBondsmenLeadersIsNeverLeftWithoutThem) {
    const std::string refusedNew = "? rescuezarn refused: the game starts without Zarns and needs bondsmen leaders\n";
    const std::string newGame = run("rules nobondsmenleaders\nm d2d3\nm a5a4\nundo\nnew rescuezarn\ngame\nd\nredo\n"
                                    "showmoves\nm e2e3\n");
    const std::string afterNew = "  Undid > a5a4\n" + refusedNew +
                                 "\nGame settings:\n==============\n\nGame is currently set to 'magician'...\n";
    EXPECT_NE(newGame.find(afterNew), std::string::npos) << newGame;
    const std::string tail = "<board>\nBLACK to move\n\n"
                             "<board>\nWHITE to move\n\n  Redid > a5a4\n"
                             "\n1.. d2d3 a5a4\n"
                             "<board>\nBLACK to move\n\nok, moved e2e3\n";
    ASSERT_GE(newGame.size(), tail.size()) << newGame;
    EXPECT_EQ(newGame.substr(newGame.size() - tail.size()), tail) << newGame;

    // Under a game that starts without Zarns the directive is refused; the
    // others of the line still apply, and the game takes its moves.
    const std::string rulesOff = run("new rescuezarn\nrules nobondsmenleaders noexchanges\nm d2d4\n");
    EXPECT_NE(rulesOff.find("? nobondsmenleaders refused: the game starts without Zarns and needs bondsmen leaders\n"
                            "\nCurrent game rules:\n===================\n"
                            "bondsmen leaders are: ON\t..[bondsmenleaders/nobondsmenleaders]\n"),
              std::string::npos)
        << rulesOff;
    EXPECT_NE(rulesOff.find("Exchanges moves are: OFF"), std::string::npos) << rulesOff;
    const std::string moved = "captive alive (black): 1\n\nok, moved d2d4\n";
    ASSERT_GE(rulesOff.size(), moved.size()) << rulesOff;
    EXPECT_EQ(rulesOff.substr(rulesOff.size() - moved.size()), moved) << rulesOff;
    EXPECT_EQ(rulesOff.find("zarn on board"), std::string::npos) << rulesOff;
}

// "ucinewgame" changes the game type and the rules as the console's own
// commands do, and is refused as they are.
TEST(ConsoleGame, UcinewgameNeverLeavesAGameWithoutItsLeaders) {
    const std::string newType =
        run("ucinewgame board rescuezarn bondsmenLeaders 0\ngame\nrules\nm g2f3\n");
    EXPECT_NE(newType.find("? rescuezarn refused: the game starts without Zarns and needs bondsmen leaders\n"
                           "\nGame settings:\n==============\n\nGame is currently set to 'magician'...\n"),
              std::string::npos)
        << newType;
    EXPECT_NE(newType.find(rulesListing()), std::string::npos) << newType;
    const std::string moved = "BLACK to move\n\nok, moved g2f3\n";
    ASSERT_GE(newType.size(), moved.size()) << newType;
    EXPECT_EQ(newType.substr(newType.size() - moved.size()), moved) << newType;

    const std::string sameType = run("new rescuezarn\nucinewgame bondsmenLeaders 0\nm d2d4\n");
    EXPECT_NE(sameType.find("? bondsmenLeaders 0 refused: the game starts without Zarns and needs bondsmen leaders\n"),
              std::string::npos)
        << sameType;
    const std::string movedThere = "captive alive (black): 1\n\nok, moved d2d4\n";
    ASSERT_GE(sameType.size(), movedThere.size()) << sameType;
    EXPECT_EQ(sameType.substr(sameType.size() - movedThere.size()), movedThere) << sameType;
    EXPECT_EQ(sameType.find("zarn on board"), std::string::npos) << sameType;
}

// A position in force that a side leads only with Bondsmen (the UCI
// position, which is no console game) keeps bondsmen leaders on, whichever
// command would turn them off: the change is refused with the console's
// message and changes nothing, so the search after it is the one without it
// (where it used to find no leader and answer "bestmove (none)").
TEST(ConsoleGame, BondsmenLeadersStayOnUnderAPositionThatNeedsThem) {
    const std::string refusal = "? bondsmenLeaders 0 refused: the game starts without Zarns and needs bondsmen leaders\n";
    const std::string position = "position fen wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSFW/3AWWFW w 0 1";
    const auto search = [&](const std::vector<SessionStep>& change) {
        std::vector<SessionStep> steps = OneThreadNoBook;
        steps.push_back({"ucinewgame board basic bondsmenLeaders 1", ""});
        steps.push_back({position, ""});
        steps.insert(steps.end(), change.begin(), change.end());
        steps.push_back({"go depth 3", "bestmove "});
        const SessionResult r = engineSession(steps);
        EXPECT_EQ(r.exitCode, 0) << endingOf(r);
        return withoutNumbersAfter(afterGreeting(r), {" nps ", " time "});
    };
    const std::string plain = search({});
    ASSERT_NE(plain.find("info depth 3 "), std::string::npos) << plain;
    EXPECT_EQ(search({{"ucinewgame bondsmenLeaders 0", ""}}), refusal + plain);
    // The other options of the line are refused with it.
    EXPECT_EQ(search({{"ucinewgame exchanges 0 bondsmenLeaders 0", ""}, {"rules", ""}}),
              refusal + rulesListing() + plain);

    const std::string console = run("ucinewgame board basic\n" + position + "\nrules nobondsmenleaders\n");
    EXPECT_EQ(console, "? nobondsmenleaders refused: the game starts without Zarns and needs bondsmen leaders\n" +
                           rulesListing());
}

TEST(ConsoleGame, SetUpPosition) {
    const std::string start = drawing({{"a8", " w "}, {"b8", " f "}, {"c8", " w "}, {"d8", " w "}, {"e8", " a "},
                                       {"a7", " w "}, {"b7", " k "}, {"c7", " s "}, {"d7", " m "}, {"e7", " a "},
                                       {"a6", " w "}, {"b6", " n "}, {"a5", " a "}, {"b5", " a "},
                                       {"g4", " A "}, {"h4", " A "}, {"g3", " N "}, {"h3", " W "},
                                       {"d2", " A "}, {"e2", " M "}, {"f2", " S "}, {"g2", " K "}, {"h2", " W "},
                                       {"d1", " A "}, {"e1", " W "}, {"f1", " W "}, {"g1", " F "}, {"h1", " W "}});
    const RunResult r = runEngine("sp\nsp 8/8/8/8/k7/8/S7/K7 w 0 1\nsp 9/zz w\n");
    const std::string out = afterGreeting(r);
    const std::string small = drawing({{"a4", " k "}, {"a2", " S "}, {"a1", " K "}});
    EXPECT_EQ(out, "?No fen string entered\n" + small + "WHITE to move\n\n" +
                       "Too many squares specified on rank 8, max is 8 squares per row\n" + start +
                       "WHITE to move\n\n");
}

// "flip" mirrors only the loop's position ("leg" lists the mirrored side's
// moves); "flipb" mirrors the record's position and draws it; "d" rebuilds
// from the record.
TEST(ConsoleGame, Flip) {
    const RunResult r = runEngine("sp 8/8/8/8/k7/8/S7/K7 w 0 1\nflip\nleg\nflipb\nd\n");
    const std::string out = afterGreeting(r);
    const std::string original = drawing({{"a4", " k "}, {"a2", " S "}, {"a1", " K "}});
    const std::string mirrored = drawing({{"a5", " K "}, {"a7", " s "}, {"a8", " k "}});
    const std::string set = original + "WHITE to move\n\n";
    ASSERT_EQ(out.substr(0, set.size()), set);
    const std::string rest = out.substr(set.size());
    const std::string tail = mirrored + "BLACK to move\n\n" + original + "WHITE to move\n\n";
    ASSERT_GE(rest.size(), tail.size());
    EXPECT_EQ(rest.substr(rest.size() - tail.size()), tail);
    // Black to move in the mirrored position: the list is numbered "..".
    EXPECT_EQ(rest.substr(0, 16), "\nlegal moves: ..") << rest;
}

TEST(ConsoleGame, GoRefusals) {
    EXPECT_EQ(run("g 0\ng 181\ng -3\n"),
              "moveTime (s) is out of range (0) Valid range[0-180s]\n"
              "moveTime (s) is out of range (181) Valid range[0-180s]\n"
              "moveTime (s) is out of range (-3) Valid range[0-180s]\n");
}

TEST(ConsoleGame, BackupAfterAMove) {
    const RunResult r = runEngine("m d2d3\n");
    EXPECT_EQ(readFile(r.workDir + "/backup.txt"),
              StartText +
                  " \ngameoptions [\n board magician\n rules:\n"
                  "  bondsmenLeaders 1\n  basePromotions 1\n  capturePromotions 0\n  exchanges 1\n"
                  "  swordsCaptureMounts 0\n  magicianDemotesZarn 1\n  magicianExtendedDemotionSqs 0\n"
                  "  powerMagicianExtendedDemotionSqs 0\n  siegeExchanges 1\n"
                  " search:\n  defaultMoveTime 3\n  blackMoveTime 0\n  defaultDepth 0\n  blackDepth 0\n"
                  "  computerOnComputer 0\n  msgLevel 0\n ]\n"
                  " startpos moves d2d3\n");
}

// In check, the Archer's capture onto the base square b7 is no promotion.
// The game record replays it as played: "d" draws the board that "m" drew,
// and Black's reply is a move of that game.
TEST(ConsoleGame, ACaptureOntoABaseSquareInCheckReplaysAsPlayed) {
    const std::string out =
        afterGreeting(runEngine("sp 8/1aJ5/j1A5/8/8/4S3/8/8 w 5 70\nm c6b7\nd\nm a6a5\n"));
    const std::string captured = drawing({{"b7", " A "}, {"c7", " KA"}, {"a6", " ka"}, {"e3", " S "}});
    const std::string replied = drawing({{"b7", " A "}, {"c7", " KA"}, {"a5", " ka"}, {"e3", " S "}});
    const std::string blackToMove = "BLACK to move, [ b7 ] threatens [ a6 ]\nLegal moves: K-a5 K-b5 \n";
    EXPECT_NE(out.find(captured + blackToMove + "ok, moved c6b7\n" + captured + blackToMove + replied +
                       "WHITE to move\n\nok, moved a6a5\n"),
              std::string::npos)
        << out;
}

// A game file replays under the rules written in it, whatever the rules
// were when it is opened: a demotion at the magicians' extended reach is
// read back as the move it was, and saving again gives the same file.
TEST(ConsoleGame, AGameFileReplaysUnderItsOwnRules) {
    struct Case {
        const char* game;    // the words of "ucinewgame" the game is played under
        const char* fen;
        const char* move;
        const char* before;  // the words of "ucinewgame" in force at "open"
    };
    const Case cases[] = {
        {"board magician magicianExtendedDemotionSqs 2", "k7/8/8/2M5/8/8/5m2/7K w 0 1", "c5f2",
         "magicianExtendedDemotionSqs 0"},
        {"board powermagician powerMagicianExtendedDemotionSqs 1", "k7/8/8/2H5/8/8/5m2/7K w 0 1", "c5f2",
         "board basic powerMagicianExtendedDemotionSqs 0"},
    };
    for (const Case& c : cases) {
        const RunResult r = runEngine(std::string("ucinewgame ") + c.game + "\nsp " + c.fen + "\nm " + c.move +
                                      "\nsave played\nucinewgame " + c.before + "\nopen played\nsave opened\n");
        const std::string out = answersOf(r);
        EXPECT_NE(out.find("ok, moved " + std::string(c.move) + "\n"), std::string::npos) << c.game << "\n" << out;
        EXPECT_EQ(out.find("?Illegal"), std::string::npos) << c.game << "\n" << out;
        const std::string played = readFile(r.workDir + "/played");
        EXPECT_NE(played.find(" startpos moves " + std::string(c.move)), std::string::npos) << played;
        EXPECT_EQ(readFile(r.workDir + "/opened"), played) << c.game;
    }
}

// A set-up text that holds "startpos moves" only inside a word ("moves2")
// gets the words "startpos moves" of its own in the record, so that a move
// the console reports as played stands on the board, and stays there
// through "d", undo and redo, the backup, and save then open. The move used
// to be appended to the position text, where every replay passed over it.
TEST(ConsoleGame, AMoveAfterStartposMovesInsideAWordIsOnTheBoard) {
    struct Case {
        const char* newGame;  // the line that starts the game type; none for "magician"
        const char* text;     // the set-up text before " startpos moves2"
        const char* move;
        const char* before;   // the "Fen:" lines before and after the move
        const char* after;
    };
    const std::string rescueLists = " -  1  -  1 TowerWhite { H5 H6  } BreachedWhite {  } TowerBlack { A3 A4  }"
                                    " BreachedBlack {  } DropoffSquaresWhite { A1  } DropoffSquaresBlack { H8  } ";
    const std::string rescueBefore = "Fen: wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1" + rescueLists;
    const std::string rescueAfter = "Fen: wfwwa3/w1sah3/wn6/aa6/6AA/5N1W/3HAS1W/3AWWFW b 1 1" + rescueLists;
    const Case cases[] = {
        {"", "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1", "g2f3",
         "Fen: wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1",
         "Fen: wfwwa3/wksma3/wn6/aa6/6AA/5KNW/3AMS1W/3AWWFW b 1 1"},
        {"new basic\n", "wwwwa3/wksfa3/wn6/aa6/6AA/6NW/3AFSKW/3AWWWW w 0 1", "g2f3",
         "Fen: wwwwa3/wksfa3/wn6/aa6/6AA/6NW/3AFSKW/3AWWWW w 0 1",
         "Fen: wwwwa3/wksfa3/wn6/aa6/6AA/5KNW/3AFS1W/3AWWWW b 1 1"},
        {"new rescuezarn\n", "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1", "g3f3", rescueBefore.c_str(),
         rescueAfter.c_str()},
    };
    for (const Case& c : cases) {
        const std::string move = c.move;
        const RunResult r = runEngine(std::string(c.newGame) + "msglevel 2\nsp " + c.text + " startpos moves2\nm " +
                                      move + "\nd\nundo\nredo\nsave s.txt\nopen s.txt\nshowmoves\n");
        // The lines that say where the game stands, in order.
        std::string kept;
        for (const std::string& line : linesOf(afterGreeting(r)))
            for (const char* head : {"Fen: ", "ok, moved", "  Undid", "  Redid", "Saved", "1..", "No moves"})
                if (line.rfind(head, 0) == 0)
                    kept += line + "\n";
        const std::string before = std::string(c.before) + "\n";
        const std::string after = std::string(c.after) + "\n";
        EXPECT_EQ(kept, before + after + "ok, moved " + move + "\n" + after + before + "  Undid > " + move + "\n" +
                            after + "  Redid > " + move + "\nSaved game to s.txt\n" + after + "1.. " + move + "\n")
            << c.text;
        for (const char* file : {"/s.txt", "/backup.txt"}) {
            const std::string text = readFile(r.workDir + file);
            const std::string tail = "\n startpos moves " + move + "\n";
            ASSERT_GE(text.size(), tail.size()) << file << "\n" << text;
            EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << file << "\n" << text;
        }
    }
}
