// The engine's console commands for settings, game files and debugging, as
// a person at the console sees them: exact answer lines, and the files the
// engine writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "engine_runner.h"

using namespace varlok::testing;

namespace {

std::string answers(const RunResult& r) { return afterGreeting(r); }

std::string run(const std::string& input) { return engineAnswers(input); }

std::string rulesListing(const char* onOff9) {
    auto on = [&](int i) { return std::string(onOff9[i] == '1' ? "ON" : "OFF"); };
    return "\nCurrent game rules:\n===================\n"
           "bondsmen leaders are: " + on(0) + "\t..[bondsmenleaders/nobondsmenleaders]\n"
           "Enemy base promotions are: " + on(1) + "\t..[basepromotions/nobasepromotions]\n"
           "Capture promotions are: " + on(2) + "\t..[capturepromotions/nocapturepromotions]\n"
           "Exchanges moves are: " + on(3) + "\t\t..[exchanges/noexchanges]\n"
           "Swords capture mounts is: " + on(4) + "\t..[swordscapturemounts/noswordscapturemounts]\n"
           "Magician demotes Zarn is: " + on(5) + "\t..[magiciandemoteszarn/nomagiciandemoteszarn]\n"
           "# Magician extended demotions squares is: " + onOff9[6] + " ..[magicianextendeddemotionsqs  0-2]\n"
           "# Power magician extended demotions squares is: " + onOff9[7] +
           " ..[powermagicianextendeddemotionsqs  0-2]\n"
           "siege exchanges are: " + on(8) + "\t..[siegeexchanges/nosiegeexchanges]\n";
}

const char* const DefaultRules = "110101001";

const char* const StartText = "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1";

}  // namespace

TEST(ConsoleSettings, MessagesAndRanges) {
    const RunResult r = runEngine(
        "mt 0\nmt 181\nmt 180\nmt 2.5\nmt\n"
        "mtb 0\nmtb 200\nmtb 4\n"
        "skill -3\nskill 25\nsb 0\nskillb 7\ns\n"
        "msglevel\nmsglevel 3\nmsglevel -1\nmsglevel 1\nmsglevel\nmsglevel 0\n"
        "setmem abc\nsetmem 0\nsetmem 2\nsetmem 64\n"
        "cc\ncc off\n");
    EXPECT_EQ(answers(r),
              "moveTime (s) is out of range (0) Valid range[0-180s]\n"
              "moveTime (s) is out of range (181) Valid range[0-180s]\n"
              "ok, move time set to 180 seconds\n"
              "ok, move time set to 2.5 seconds\n"
              "ok, BLACK move time reset, same as white 2.5 seconds\n"
              "moveTime (s) is out of range (200) Valid range[0-180s]\n"
              "ok, BLACK move time set to 4 seconds\n"
              "ok, skill level reset to the default skill level\n"
              "ok, new skill level is 25\n"
              "ok, skill level for BLACK reset to the default skill level\n"
              "ok, new skill level for BLACK is 7\n"
              "Message level is currently 0\n"
              "Message level must be between [0-2]\n"
              "Message level must be between [0-2]\n"
              "ok, Message level set to 1\n"
              "Message level is currently 1\n"
              "ok, Message level set to 0\n"
              "Memory size (MB) must be a positive number\n"
              "Memory size (MB) must be a positive number\n"
              "Current mem size: 32MB\n"
              "Current mem size: 64MB\n"
              "ok, computer on computer mode turned on, mem size: 64MB\n"
              "ok, computer on computer mode turned off\n");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(ConsoleSettings, GameAndRulesListings) {
    EXPECT_EQ(run("game\n"), std::string("\nGame settings:\n==============\n\nGame is currently set to 'magician'...\n"
                                         "Computer on Computer is set to: OFF\n"
                                         "Move time   (White): 3s\n") +
                                 rulesListing(DefaultRules));
    EXPECT_EQ(run("rules\nrules noexchanges nopromotions foo magicianextendeddemotionsqs 3\n"),
              rulesListing(DefaultRules) +
                  "Unknown directive 'foo'\n"
                  "? magician extended demotion squares must be in range [0-2]\n" +
                  rulesListing("110001001"));
    // The listing names "nocapturepromotions"; both that word and
    // "nopromotions" switch capture promotions off.
    EXPECT_EQ(run("rules capturepromotions\nrules nocapturepromotions\nrules capturepromotions nopromotions\n"),
              rulesListing("111101001") + rulesListing(DefaultRules) + rulesListing(DefaultRules));
    // "ucinewgame" words change only the rules they name, also for later commands.
    EXPECT_EQ(run("ucinewgame exchanges 0 board basic\ncap\nucinewgame\ncap\ngame\n"),
              "\ncaptures moves: \n\ncaptures moves: \n"
              "\nGame settings:\n==============\n\nGame is currently set to 'basic'...\n"
              "Computer on Computer is set to: OFF\nMove time   (White): 3s\n" +
                  rulesListing("110001001"));
}

TEST(GameFiles, SaveAndOpenRoundTrip) {
    const std::string dir = makeWorkDir();
    // A hand-written file: blanks and line breaks only separate words, and
    // absent keys of the block read as 0.
    std::ofstream(dir + "/written") << "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW   w 0 1\n"
                                       "gameoptions [\n board powermagician\n rules:\n  exchanges 1\n"
                                       "  magicianExtendedDemotionSqs 2\n"
                                       " search:\n  defaultMoveTime 2.5\n  blackDepth 4\n  msgLevel 2\n ]\n"
                                       " startpos moves e2e3\n   e7e6\n";
    const std::string saved = std::string(StartText) +
                              " \ngameoptions [\n board powermagician\n rules:\n  bondsmenLeaders 0\n"
                              "  basePromotions 0\n  capturePromotions 0\n  exchanges 1\n  swordsCaptureMounts 0\n"
                              "  magicianDemotesZarn 0\n  magicianExtendedDemotionSqs 2\n"
                              "  powerMagicianExtendedDemotionSqs 0\n  siegeExchanges 0\n"
                              " search:\n  defaultMoveTime 2.5\n  blackMoveTime 0\n  defaultDepth 0\n"
                              "  blackDepth 4\n  computerOnComputer 0\n  msgLevel 2\n ]\n"
                              " startpos moves e2e3 e7e6\n";

    const RunResult first = runProgram(programCommand(), "open written\nsave copy\nsave copy\n", {}, dir);
    const std::string a = answers(first);
    // The record is echoed at message level 2, and the board shows the position after the moves.
    EXPECT_EQ(a.substr(0, a.find('\n') + 1), "fen " + std::string(StartText) + " startpos moves e2e3 e7e6\n");
    EXPECT_NE(a.find("Fen: wfwwa3/wksm4/wn2a3/aa6/6AA/4M1NW/3A1SKW/3AWWFW w 2 1\n"), std::string::npos) << a;
    const std::string end = "\nSaved game to copy\nSaved game to copy\n";
    EXPECT_EQ(a.substr(a.size() - end.size()), end);
    EXPECT_EQ(readFile(dir + "/copy"), saved);

    // A new run opens the copy: the same game and settings, and saving again
    // gives the same file.
    const RunResult second =
        runProgram(programCommand(), "open copy\ngame\nsave again\n", {}, dir);
    const std::string b = answers(second);
    EXPECT_NE(b.find("fen " + std::string(StartText) + " startpos moves e2e3 e7e6\n"), std::string::npos) << b;
    EXPECT_NE(b.find("Fen: wfwwa3/wksm4/wn2a3/aa6/6AA/4M1NW/3A1SKW/3AWWFW w 2 1\n"), std::string::npos) << b;
    EXPECT_NE(b.find("Game is currently set to 'powermagician'...\nComputer on Computer is set to: OFF\n"
                     "Move time   (White): 2.5s\nSkill level (Black): 4\n"),
              std::string::npos)
        << b;
    EXPECT_EQ(readFile(dir + "/again"), saved);
}

// A move time out of the console's range in a game file ("mt" and "mtb"
// refuse it) keeps the time held before.
TEST(GameFiles, MoveTimesOutOfRangeKeepTheTimesHeld) {
    const std::string dir = makeWorkDir();
    std::ofstream(dir + "/wild") << std::string(StartText)
                                 << " gameoptions [ board magician search: defaultMoveTime 200 blackMoveTime nan ]"
                                    " startpos moves\n";
    std::ofstream(dir + "/negative") << std::string(StartText)
                                     << " gameoptions [ board magician search: defaultMoveTime -3"
                                        " blackMoveTime 1e300 ]  startpos moves\n";
    const RunResult r =
        runProgram(programCommand(), "mtb 7\nopen wild\ngame\nmt 2.5\nopen negative\ngame\n", {}, dir);
    const std::string a = answers(r);
    const std::vector<std::string> times = {"Move time   (White): 3s\nMove time   (Black): 7s\n",
                                            "Move time   (White): 2.5s\nMove time   (Black): 7s\n"};
    size_t at = 0;
    for (const std::string& t : times) {
        at = a.find("Computer on Computer is set to: OFF\n" + t, at);
        ASSERT_NE(at, std::string::npos) << t << "\n" << a;
        ++at;
    }
}

// A game file without a move time (the key deleted) and without a depth
// limit leaves White no time of its own, as the file says ("game" lists
// none), and "g" still ends by itself: the console's search start gives a
// side without a time the start time.
TEST(GameFiles, AFileWithoutAMoveTimeStillGivesTheSearchAnEnd) {
    const std::string dir = makeWorkDir();
    std::ofstream(dir + "/untimed") << std::string(StartText)
                                    << "\ngameoptions [\n board magician\n search:\n  blackMoveTime 0\n"
                                       "  defaultDepth 0\n  blackDepth 0\n  msgLevel 0\n ]\n startpos moves e2e3\n";
    const SessionResult r = engineSession({{"mt 0.5", "ok, move time set to 0.5 seconds"},
                                           {"open " + dir + "/untimed", "BLACK to move"},
                                           {"game", "siege exchanges are:"},
                                           {"g", "  BLACK moves "},
                                           {"isready", "readyok"}});
    const std::string out = answers(r);
    EXPECT_NE(out.find("Computer on Computer is set to: OFF\n" + rulesListing("000000000")), std::string::npos)
        << out;
    EXPECT_EQ(out.find("is still making a move"), std::string::npos) << out;
    EXPECT_EQ(r.exitCode, 0);
}

// White's settings from a game file are the file's own, whatever Black's
// are: the two files differ only in Black's depth limit, and White keeps
// its depth limit without a time in both (its search then gets the depth
// limit's cap). White used to keep the time held before in the first only.
TEST(GameFiles, WhitesSettingsFromAFileNeverDependOnBlacks) {
    const std::string dir = makeWorkDir();
    const std::string head = std::string(StartText) + " gameoptions [ board magician search: defaultDepth 30 ";
    std::ofstream(dir + "/white") << head << "msgLevel 0 ] startpos moves\n";
    std::ofstream(dir + "/both") << head << "blackDepth 30 msgLevel 0 ] startpos moves\n";
    const std::string a = answers(runProgram(programCommand(), "open white\ngame\nopen both\ngame\n", {}, dir));
    const std::string white = "Computer on Computer is set to: OFF\nSkill level (White): 30\n";
    const std::string rules = rulesListing("000000000");
    const size_t first = a.find(white + rules);
    ASSERT_NE(first, std::string::npos) << a;
    EXPECT_NE(a.find(white + "Skill level (Black): 30\n" + rules, first), std::string::npos) << a;
}

// The game type of an opened file is the one "startpos" starts: the
// "rescuezarn" move d2d4 is played, not refused as in the "magician" start.
// The block names the bondsmen leaders that the "rescuezarn" start needs (a
// full block without the key switches them off).
TEST(GameFiles, AnOpenedGameTypeGivesStartposItsStart) {
    const std::string dir = makeWorkDir();
    std::ofstream(dir + "/rz") << "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1 gameoptions [ board rescuezarn"
                                  " rules: bondsmenLeaders 1 search: defaultMoveTime 3 ] startpos moves\n";
    const RunResult r = runProgram(programCommand(), "open rz\nposition startpos moves d2d4\nisready\n", {}, dir);
    const std::string out = answers(r);
    EXPECT_EQ(out.find("Illegal"), std::string::npos) << out;
    EXPECT_EQ(out.find("zarn on board"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 9), "\nreadyok\n") << out;
}

// A file whose game does not replay falls back to its game type's start;
// when that start needs the bondsmen leaders the file switches off, the
// file is refused and the game, its type, rules and settings stay as they
// were. A game of that type whose own position has its Zarns opens.
TEST(GameFiles, AFileWhoseTypeCannotStartLeavesTheGameAsItWas) {
    const std::string dir = makeWorkDir();
    std::ofstream(dir + "/captives") << "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1 gameoptions [ board rescuezarn"
                                        " rules: bondsmenLeaders 0 search: defaultMoveTime 7 computerOnComputer 1"
                                        " msgLevel 1 ] startpos moves\n";
    std::ofstream(dir + "/zarns") << "k7/8/8/8/8/8/8/7K w 0 1 gameoptions [ board rescuezarn rules: bondsmenLeaders 0"
                                     " search: defaultMoveTime 7 ] startpos moves h1g1\n";
    const std::string a = answers(runProgram(
        programCommand(), "m d2d3\nundo\nopen captives\ngame\nmsglevel\nredo\nopen zarns\ngame\n", {}, dir));
    const std::string refused = "  Undid > d2d3\nNo white zarn on board\n"
                                "? rescuezarn refused: the game starts without Zarns and needs bondsmen leaders\n"
                                "\nGame settings:\n==============\n\nGame is currently set to 'magician'...\n"
                                "Computer on Computer is set to: OFF\nMove time   (White): 3s\n" +
                                rulesListing(DefaultRules) + "Message level is currently 0\n";
    EXPECT_NE(a.find(refused), std::string::npos) << a;
    EXPECT_NE(a.find("  Redid > d2d3\n"), std::string::npos) << a;
    const std::string opened = "\nGame is currently set to 'rescuezarn'...\n"
                               "Computer on Computer is set to: OFF\nMove time   (White): 7s\n" +
                               rulesListing("000000000");
    ASSERT_GE(a.size(), opened.size()) << a;
    EXPECT_EQ(a.substr(a.size() - opened.size()), opened) << a;
}

TEST(GameFiles, FailuresAreReported) {
    const std::string dir = makeWorkDir();
    std::ofstream(dir + "/kept") << "x";
    const RunResult r = runProgram(programCommand(),
                                   "save\nopen\nsave no-such-folder/game\nopen no-such-file\nopen .\nsave .\n", {},
                                   dir);
    EXPECT_EQ(answers(r),
              "?No filename entered\n"
              "?No filename entered\n"
              "Can't create file no-such-folder/game\n"
              "Unable to open file no-such-file\n"
              "Unable to open file .\n"
              "Can't create file .\n");
    EXPECT_EQ(readFile(dir + "/kept"), "x");
}

// "save" writes through a link to its file (also backup.txt), keeps the
// file's permissions, refuses a pipe and, for a user who may not write it,
// a read-only file; a name as long as a file name may be is saved. These
// are POSIX file-system rules, so only native engines are run here.
TEST(GameFiles, SaveKeepsLinksPermissionsAndWhatIsNoFile) {
    if (!engineIsNative())
        GTEST_SKIP() << "links, pipes and permission bits are POSIX behaviour";
    const std::string dir = makeWorkDir();
    std::ofstream(dir + "/real") << "old";
    std::ofstream(dir + "/real-backup") << "old";
    std::ofstream(dir + "/private") << "old";
    std::ofstream(dir + "/readonly") << "old";
    ASSERT_EQ(symlink("real", (dir + "/game").c_str()), 0);
    ASSERT_EQ(symlink("real-backup", (dir + "/backup.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(chmod((dir + "/private").c_str(), 0600), 0);
    ASSERT_EQ(chmod((dir + "/readonly").c_str(), 0444), 0);
    const std::string longName(250, 'g');
    // Root may write a read-only file, so that case is left out there.
    const bool root = geteuid() == 0;
    const std::string input = "save game\nm d2d3\nsave pipe\nsave private\nsave " + longName + "\n" +
                              (root ? "" : "save readonly\n");
    const std::string a = answers(runProgram(programCommand(), input, {}, dir));
    EXPECT_EQ(a.substr(0, 18), "Saved game to game") << a;
    const std::string rest = "ok, moved d2d3\nCan't create file pipe\nSaved game to private\nSaved game to " +
                             longName + "\n" + (root ? "" : "Can't create file readonly\n");
    ASSERT_GE(a.size(), rest.size());
    EXPECT_EQ(a.substr(a.size() - rest.size()), rest);

    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/game"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/backup.txt"));
    EXPECT_EQ(readFile(dir + "/real").substr(0, std::string(StartText).size()), StartText);
    const std::string backup = readFile(dir + "/real-backup");
    EXPECT_EQ(backup.substr(backup.find(" startpos moves")), " startpos moves d2d3\n");
    EXPECT_TRUE(std::filesystem::is_fifo(dir + "/pipe"));
    struct stat st;
    ASSERT_EQ(stat((dir + "/private").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(readFile(dir + "/private"), readFile(dir + "/" + longName));
    EXPECT_EQ(readFile(dir + "/readonly"), "old");
}

// A name holding a NUL byte names no file: "save" and "open" refuse it
// whole rather than use the part before the NUL byte.
TEST(GameFiles, ANameWithANulByteIsRefused) {
    const std::string dir = makeWorkDir();
    std::ofstream(dir + "/ab") << "kept";
    const std::string name = "ab" + std::string(1, '\0') + "cd.txt";
    EXPECT_EQ(answers(runProgram(programCommand(), "save " + name + "\nopen " + name + "\n", {}, dir)),
              "Can't create file " + name + "\nUnable to open file " + name + "\n");
    EXPECT_EQ(readFile(dir + "/ab"), "kept");
}

TEST(GameFiles, ABlockWithoutItsEndBraceRestartsTheGame) {
    const std::string dir = makeWorkDir();
    std::ofstream(dir + "/broken") << std::string(StartText) << "\ngameoptions [\n board basic\n startpos moves\n";
    const std::string a = answers(runProgram(programCommand(), "open broken\ngame\n", {}, dir));
    EXPECT_EQ(a.substr(0, 48), "?game file has no matching end brace ']' for '['") << a;
    EXPECT_NE(a.find("Game is currently set to 'magician'"), std::string::npos) << a;
}

// The end-brace message, and none of the block: not its settings, and not
// its words, which the game used to take after the position text and save
// again, so that the next "open" read the broken block's settings. The game
// starts anew from its type's start, and saving and opening keep it.
TEST(GameFiles, ABlockWithoutItsEndBraceGivesNoWordToTheGame) {
    const std::string dir = makeWorkDir();
    runProgram(programCommand(), "mt 0.03\nm e2e3\nm e7e6\nsave saved\n", {}, dir);
    std::string broken = readFile(dir + "/saved");
    ASSERT_NE(broken.find("\n  defaultMoveTime 0.03\n"), std::string::npos) << broken;
    ASSERT_NE(broken.find("\n ]\n"), std::string::npos) << broken;
    std::ofstream(dir + "/broken") << broken.erase(broken.find("\n ]\n"), 3);

    const std::string a = foldBoards(answers(
        runProgram(programCommand(), "open broken\ngame\nsave again\nopen again\ngame\nsave third\n", {}, dir)));
    const std::string settings = "\nGame settings:\n==============\n\nGame is currently set to 'magician'...\n"
                                 "Computer on Computer is set to: OFF\nMove time   (White): 3s\n" +
                                 rulesListing(DefaultRules);
    EXPECT_EQ(a, "?game file has no matching end brace ']' for '['\n<board>\nWHITE to move\n\n" + settings +
                     "Saved game to again\n<board>\nWHITE to move\n\n" + settings + "Saved game to third\n");
    const std::string newGame = std::string(StartText) +
                                " \ngameoptions [\n board magician\n rules:\n  bondsmenLeaders 1\n"
                                "  basePromotions 1\n  capturePromotions 0\n  exchanges 1\n  swordsCaptureMounts 0\n"
                                "  magicianDemotesZarn 1\n  magicianExtendedDemotionSqs 0\n"
                                "  powerMagicianExtendedDemotionSqs 0\n  siegeExchanges 1\n"
                                " search:\n  defaultMoveTime 3\n  blackMoveTime 0\n  defaultDepth 0\n"
                                "  blackDepth 0\n  computerOnComputer 0\n  msgLevel 0\n ]\n"
                                " startpos moves\n";
    EXPECT_EQ(readFile(dir + "/again"), newGame);
    EXPECT_EQ(readFile(dir + "/third"), newGame);
}

// Save, open, save: the same game, the same file and the same settings, for
// games of each type, from the start and set up, with and without settings
// of their own. The game is compared as "d" shows it at message level 2:
// board, captives, position text and legal moves. The file opens the same
// also after an editor put a UTF-8 byte-order mark before it.
//
// A set-up text is saved as the position reader took it, whatever words it
// holds: a number glued to a word is read and the word after it is not, the
// side to move is the first letter of its word, a board skips the letters
// that are no pieces, a square is read from the first two letters of its
// word and an alive flag is "1" or not; words the reader leaves unread may
// hold "gameoptions", the word that begins the file's block, or "startpos",
// the word that ends a position text.
TEST(GameFiles, SaveOpenSaveGivesTheSameFileAndSettings) {
    const std::string dir = makeWorkDir();
    const std::string rescueGeneral =
        "ucinewgame board rescuegeneral\nsp wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1 ";
    const std::string rescueZarn = "ucinewgame board rescuezarn\nsp wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1 ";
    const std::string games[] = {
        "",
        "m e2e3\nm e7e6\n",
        "ucinewgame board basic\nmt 2.5\nmtb 4\nm e2e3\nm e7e6\n",
        "ucinewgame board powermagician capturePromotions 1\nskill 6\nskillb 3\nmsglevel 1\nm e2e3\n",
        "ucinewgame board rescuegeneral\nmtb 0.25\nm e2e3\nm e7e6\n",
        "ucinewgame board rescuezarn\nrules noexchanges magicianextendeddemotionsqs 2\nm e2e3\n",
        "sp k7/8/8/8/8/8/8/7K w 0 1\nm h1g1\n",
        "ucinewgame board basic\nsp k7/8/8/8/8/8/8/7K b 0 1\nmt 0.03\nmsglevel 2\n",
        // Words after a set-up position's fields that read as the start of
        // a block.
        "sp k7/8/8/8/8/8/8/7K w 0 1 gameoptions [ defaultMoveTime 7 ]\nmt 0.5\n",
        // Numbers glued to words, also with moves after the set-up.
        "sp wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 37gameoptions 12\n",
        "sp k7/8/8/8/8/8/8/7K b 5 12gameoptions\n",
        "sp k7/8/8/8/8/8/8/7K w 3gameoptions 9 startpos moves h1g1 a8b8\n",
        // The side to move and the board.
        "sp k7/8/8/8/8/8/8/7K wgameoptions 3 4\n",
        "sp gameoptions/8/8/8/8/8/8/7K w 0 1\n",
        // Captive squares, list squares, alive flags, and a stray word.
        rescueGeneral + "e4gameoptions\n",
        rescueGeneral + "- Tower { d4gameoptions e4 } Breached { e4 }\n",
        rescueGeneral + "e4 xstartposy ] Tower { d4 }\n",
        rescueZarn + "- 1gameoptions - 1\n",
        rescueZarn + "- 1 xstartpos 1\n",
    };
    const std::string listed = "game\nmsglevel\nsave ";
    const std::string shown = "\nmsglevel 2\nd\nisready\n";
    // The "game" listing and the message level, up to the save's answer.
    auto settings = [](const std::string& out) {
        const size_t from = out.rfind("\nGame settings:");
        const size_t to = out.rfind("Saved game to ");
        return from == std::string::npos || to == std::string::npos || to < from ? out : out.substr(from, to - from);
    };
    // The game as "d" shows it after the save of the named file, from its
    // board on: a message of the position reader on words it does not know
    // is no part of the game.
    auto game = [](const std::string& out, const std::string& name) {
        const size_t saved = out.find("Saved game to " + name + "\nok, Message level set to 2\n");
        const size_t from = out.find(" +---", saved);
        const size_t to = out.find("readyok\n", from);
        return saved == std::string::npos || from == std::string::npos || to == std::string::npos
                   ? out
                   : out.substr(from, to - from);
    };
    for (const std::string& setUp : games) {
        const std::string before =
            answers(runProgram(programCommand(), setUp + listed + "first" + shown, {}, dir));
        ASSERT_NE(game(before, "first").find(" to move"), std::string::npos) << setUp << before;
        const std::string file = readFile(dir + "/first");
        std::ofstream(dir + "/marked") << "\xEF\xBB\xBF" << file;
        const std::string after = answers(runProgram(
            programCommand(), "open first\n" + listed + "second" + shown + "open marked\n" + listed + "third" + shown,
            {}, dir));
        const std::string savedSecond = "Saved game to second\n";
        const size_t second = after.find(savedSecond);
        ASSERT_NE(second, std::string::npos) << setUp << after;
        EXPECT_EQ(settings(after.substr(0, second + savedSecond.size())), settings(before)) << setUp;
        EXPECT_EQ(readFile(dir + "/second"), file) << setUp;
        EXPECT_EQ(settings(after), settings(before)) << setUp << "marked";
        EXPECT_EQ(readFile(dir + "/third"), file) << setUp << "marked";
        EXPECT_EQ(game(after, "second"), game(before, "first")) << setUp;
        EXPECT_EQ(game(after, "third"), game(before, "first")) << setUp << "marked";
    }
}

TEST(DebugCommands, StartPosition) {
    EXPECT_EQ(run("ev\nkey\n"),
              "Side is not in check\n"
              "position key: 1e3a3ee030235876\nmaterial key: b335c712c617e95\n");
    EXPECT_EQ(run("nev\ncap\nqc\n"),
              "\nnon evasions moves: SF2E3 NG3E3 NG3F3 AG4F3 AG4F4 AG4F5 AG4G5 AG4H5 AH4G5 AH4H5 AD2C1 AD2C2 AD2C3 "
              "AD2D3 AD2E3 AD1C1 AD1C2 ME2E1 ME2F1 ME2E3 KG2E3 KG2F3 KG2E4 KG2F4 KG2D5 \n"
              "\ncaptures moves: ME2E1 ME2F1 \n"
              "\nquiet check moves: \n");
    // With Black to move the titles end in "..".
    EXPECT_EQ(run("position startpos moves e2e3\nev\ncap\n"), "Side is not in check\n\ncaptures moves: ..mD7C8 mD7D8 \n");
    // The key is written in hexadecimal, and numbers after it in decimal again.
    const std::string a = run("key\nmsglevel 2\n");
    EXPECT_EQ(a.substr(a.find("\nok") + 1), "ok, Message level set to 2\n");
}
