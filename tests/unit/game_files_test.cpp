#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "board/piece.h"
#include "board/rule_settings.h"
#include "interface/console_game.h"
#include "interface/console_settings.h"
#include "interface/game_files.h"
#include "interface/settings.h"
#include "rule_settings_guard.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace varlok;

namespace {

class GameFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::cout.rdbuf(out_.rdbuf());
        msgLevel = 0;
        resetConsoleSettings();
        char pattern[] = "/tmp/varlok-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::cout.rdbuf(saved_);
        msgLevel = 0;
        resetConsoleSettings();
        std::filesystem::remove_all(dir_);
    }
    std::string output() {
        std::string s = out_.str();
        out_.str("");
        return s;
    }
    static std::string fileText(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    varlok::testing::RuleSettingsGuard rules_;
    std::string dir_;

private:
    std::ostringstream out_;
    std::streambuf* saved_ = nullptr;
};

const std::string MagicianStart = GameTypeTable[1].setups[0].fen;

std::string defaultFile(const std::string& moves) {
    return MagicianStart +
           " \ngameoptions [\n board magician\n rules:\n  bondsmenLeaders 1\n  basePromotions 1\n"
           "  capturePromotions 0\n  exchanges 1\n  swordsCaptureMounts 0\n  magicianDemotesZarn 1\n"
           "  magicianExtendedDemotionSqs 0\n  powerMagicianExtendedDemotionSqs 0\n  siegeExchanges 1\n"
           " search:\n  defaultMoveTime 3\n  blackMoveTime 0\n  defaultDepth 0\n  blackDepth 0\n"
           "  computerOnComputer 0\n  msgLevel 0\n ]\n startpos moves" +
           moves + "\n";
}

}  // namespace

TEST(GameFileText, CollapseSpacesKeepsTheFirstOfEachRun) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},      {"a", "a"},         {"a  b", "a b"},  {"a\n \tb", "a\nb"},
        {"a b ", "a b"}, {"a \n ", "a"}, {"  a", " a"},     {"\t\r\fx", "\tx"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(collapseSpaces(in), out) << '"' << in << '"';
}

TEST(GameFileText, ValueAfterKeyIsTheNextWord) {
    EXPECT_EQ(valueAfterKey("board  magician rules", "board"), "magician");
    EXPECT_EQ(valueAfterKey("x exchanges\n\t0 y exchanges 1", "exchanges"), "0");
    EXPECT_EQ(valueAfterKey("exchanges", "exchanges"), "");
    EXPECT_EQ(valueAfterKey("exchanges   ", "exchanges"), "");
    EXPECT_EQ(valueAfterKey("nothing here", "board"), "");
    EXPECT_EQ(valueAfterKey("siegeExchanges 0", "exchanges"), "");  // keys compare case-sensitively
}

TEST(GameFileText, NumbersAsTheStreamWritesThem) {
    EXPECT_EQ(intText(-12), "-12");
    EXPECT_EQ(doubleText(3.0), "3");
    EXPECT_EQ(doubleText(2.5), "2.5");
    EXPECT_EQ(doubleText(1.0 / 3), "0.333333");
}

TEST_F(GameFilesTest, SaveWritesTheGameFileAndOverwrites) {
    const std::string path = dir_ + "/game";
    std::ofstream(path) << "old";
    EXPECT_TRUE(saveGame(path, "fen " + MagicianStart + "  startpos moves ", true));
    EXPECT_EQ(output(), "Saved game to " + path + "\n");
    EXPECT_EQ(fileText(path), defaultFile(""));

    EXPECT_TRUE(saveGame(path, "fen " + MagicianStart + " startpos moves  e2e3   a8b8 ", false));
    EXPECT_EQ(output(), "");
    EXPECT_EQ(fileText(path), defaultFile(" e2e3 a8b8"));
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(GameFilesTest, FailedSavesSayNoAndLoseNothing) {
    EXPECT_FALSE(saveGame("", "fen x startpos moves", true));
    EXPECT_EQ(output(), "?No filename entered\n");

    const std::string missing = dir_ + "/no/such/folder/game";
    EXPECT_FALSE(saveGame(missing, "fen x startpos moves", true));
    EXPECT_EQ(output(), "Can't create file " + missing + "\n");

    // A folder in the place of the file stays as it is, with its contents.
    const std::string folder = dir_ + "/folder";
    std::filesystem::create_directory(folder);
    std::ofstream(folder + "/inside") << "kept";
    EXPECT_FALSE(saveGame(folder, "fen x startpos moves", true));
    EXPECT_EQ(output(), "Can't create file " + folder + "\n");
    EXPECT_EQ(fileText(folder + "/inside"), "kept");
    EXPECT_FALSE(saveGame(folder, "fen x startpos moves", false));
    EXPECT_EQ(output(), "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);

    // A record too short to hold "fen " is written as far as it goes.
    EXPECT_TRUE(saveGame(dir_ + "/short", "fe", false));
    EXPECT_EQ(fileText(dir_ + "/short").substr(0, 14), "\ngameoptions [");
}

// A save writes the position as the reader took it. A set-up position's
// record keeps every word typed, but the words the reader leaves unread, and
// the rest of a word it reads only in part, are not written: "open" would
// read one holding "gameoptions" as the start of the block, and one holding
// "startpos" as the end of the position. A position the reader refuses is
// written as it stands, less the words from one holding "gameoptions" on.
TEST_F(GameFilesTest, SaveWritesThePositionAsTheReaderTookIt) {
    const std::string head = "k7/8/8/8/8/8/8/7K w 0 1";
    const std::string block = writeGameOptions();
    const std::pair<std::string, std::string> cases[] = {
        {"fen " + head + " gameoptions [ defaultMoveTime 7 ] startpos moves h1g1",
         head + " " + block + " startpos moves h1g1\n"},
        {"fen " + head + " extra xgameoptions [ startpos moves", head + " " + block + " startpos moves\n"},
        {"fen " + head + " gameoptions", head + " " + block + " startpos moves\n"},
        {"fen " + head + " [ defaultMoveTime 7 ] startpos moves", head + " " + block + " startpos moves\n"},
        {"fen  k7/8/8/8/8/8/8/7K w 37gameoptions 12 startpos moves  h1g1 a8b8 ",
         "k7/8/8/8/8/8/8/7K w 37 " + block + " startpos moves h1g1 a8b8\n"},
        {"fen k7/8/8/8/8/8/8/K7 b 1 9x startpos x moves", "k7/8/8/8/8/8/8/K7 b 1 9 " + block + " startpos moves\n"},
        // Refused positions.
        {"fen x extra xgameoptions [ startpos moves", "x extra " + block + " startpos moves\n"},
        {"fen x [ defaultMoveTime 7 ] startpos moves", "x [ defaultMoveTime 7 ] " + block + " startpos moves\n"},
    };
    const std::string path = dir_ + "/game";
    for (const auto& [record, file] : cases) {
        EXPECT_TRUE(saveGame(path, record, false)) << record;
        EXPECT_EQ(fileText(path), file) << record;
    }
    EXPECT_EQ(output(), "");
}

// A position the reader refuses is written with its words up to the words
// "startpos moves", whatever other words hold "startpos" or "moves": the
// block goes before those two, so that only the moves follow it, as in
// every game file.
TEST_F(GameFilesTest, ARefusedPositionGetsTheBlockBeforeTheWordsStartposMoves) {
    const std::string block = writeGameOptions();
    const std::pair<std::string, std::string> cases[] = {
        {"fen x startpos moves2 startpos moves e2e3", "x startpos moves2 " + block + " startpos moves e2e3\n"},
        {"fen x xstartpos moves startpos moves", "x xstartpos moves " + block + " startpos moves\n"},
        {"fen x startpos moves2 gameoptions [ startpos moves e2e3",
         "x startpos moves2 " + block + " startpos moves e2e3\n"},
    };
    const std::string path = dir_ + "/game";
    for (const auto& [record, file] : cases) {
        EXPECT_TRUE(saveGame(path, record, false)) << record;
        EXPECT_EQ(fileText(path), file) << record;
    }
    EXPECT_EQ(output(), "");
}

// A game file taken apart for "open": a leading UTF-8 byte-order mark is no
// word of the game, and a block without its end brace gives neither a game
// nor options, so that its words never become part of the game.
TEST(GameFileText, SplitGameFile) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string unclosed = defaultFile(" e2e3 e7e6");
    ASSERT_NE(unclosed.find("\n ]\n"), std::string::npos);
    struct Case {
        std::string content;
        std::string game;
        std::string options;
        bool unclosedBlock;
    };
    const Case cases[] = {
        {"k7/8/8/8/8/8/8/7K w 0 1\ngameoptions [\n board basic\n ]\n startpos moves h1g1\n",
         "k7/8/8/8/8/8/8/7K w 0 1 startpos moves h1g1", "gameoptions [  board basic  ]", false},
        {bom + "k7/8/8/8/8/8/8/7K w 0 1\ngameoptions [\n board basic\n ]\n startpos moves h1g1\n",
         "k7/8/8/8/8/8/8/7K w 0 1 startpos moves h1g1", "gameoptions [  board basic  ]", false},
        // Without a block the lines are only joined; a mark is skipped only
        // at the start.
        {bom + "a  b\nc\n", "a  b c ", "", false},
        {"a" + bom + "\n", "a" + bom + " ", "", false},
        {"", "", "", false},
        {std::string(unclosed).erase(unclosed.find("\n ]\n"), 3), "", "", true},
        {bom + "k7/8/8/8/8/8/8/7K w 0 1 gameoptions [ board basic startpos moves\n", "", "", true},
    };
    for (const Case& c : cases) {
        const GameFileParts parts = splitGameFile(c.content);
        EXPECT_EQ(parts.game, c.game) << c.content;
        EXPECT_EQ(parts.options, c.options) << c.content;
        EXPECT_EQ(parts.unclosedBlock, c.unclosedBlock) << c.content;
    }
}

// A save writes through links to the real file: the links stay links,
// also a link to a file that does not exist yet and a chain of links.
TEST_F(GameFilesTest, SaveFollowsLinks) {
    const std::string record = "fen " + MagicianStart + " startpos moves e2e3";
    std::ofstream(dir_ + "/real") << "old";
    ASSERT_EQ(symlink("real", (dir_ + "/link").c_str()), 0);
    ASSERT_EQ(symlink("link", (dir_ + "/chain").c_str()), 0);
    ASSERT_EQ(symlink("later", (dir_ + "/dangling").c_str()), 0);
    for (const char* name : {"link", "chain"}) {
        std::ofstream(dir_ + "/real") << "old";
        EXPECT_TRUE(saveGame(dir_ + "/" + name, record, false)) << name;
        EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/" + name)) << name;
        EXPECT_EQ(fileText(dir_ + "/real"), defaultFile(" e2e3")) << name;
    }
    EXPECT_TRUE(saveGame(dir_ + "/dangling", record, false));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/dangling"));
    EXPECT_EQ(fileText(dir_ + "/later"), defaultFile(" e2e3"));
    // A loop of links names no file.
    ASSERT_EQ(symlink("loop2", (dir_ + "/loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", (dir_ + "/loop2").c_str()), 0);
    EXPECT_FALSE(saveGame(dir_ + "/loop1", record, true));
    EXPECT_EQ(output(), "Can't create file " + dir_ + "/loop1\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 7) << "no file left beside";
}

// The file keeps its permissions; one the user may not write is refused and
// kept. Root may write any file, so there the save goes through and only
// the permissions are checked.
TEST_F(GameFilesTest, SaveKeepsPermissionsAndRefusesWhatTheUserCannotWrite) {
    const std::string record = "fen " + MagicianStart + " startpos moves";
    const std::string path = dir_ + "/game";
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0444)}) {
        std::ofstream(path) << "old";
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        const bool writable = (mode & 0200) || geteuid() == 0;
        EXPECT_EQ(saveGame(path, record, true), writable) << std::oct << mode;
        EXPECT_EQ(output(), writable ? "Saved game to " + path + "\n" : "Can't create file " + path + "\n");
        EXPECT_EQ(fileText(path), writable ? defaultFile("") : "old") << std::oct << mode;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        chmod(path.c_str(), 0600);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

// A pipe in the place of the file is refused, never replaced (the same rule
// keeps a save from replacing a device).
TEST_F(GameFilesTest, SaveRefusesWhatIsNoRegularFile) {
    const std::string pipe = dir_ + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(symlink("pipe", (dir_ + "/to-pipe").c_str()), 0);
    for (const std::string& name : {pipe, dir_ + "/to-pipe"}) {
        EXPECT_FALSE(saveGame(name, "fen x startpos moves", true));
        EXPECT_EQ(output(), "Can't create file " + name + "\n");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

// A writable file in a folder that takes no new file is written in place;
// a new file there cannot be made. (Root may create files in any folder:
// there the file is replaced as usual, with the same result.)
TEST_F(GameFilesTest, SaveInAFolderThatTakesNoNewFile) {
    const std::string folder = dir_ + "/locked";
    std::filesystem::create_directory(folder);
    std::ofstream(folder + "/game") << "old";
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const std::string record = "fen " + MagicianStart + " startpos moves e2e3";
    EXPECT_TRUE(saveGame(folder + "/game", record, true));
    EXPECT_EQ(output(), "Saved game to " + folder + "/game\n");
    EXPECT_EQ(fileText(folder + "/game"), defaultFile(" e2e3"));
    if (geteuid() != 0) {
        EXPECT_FALSE(saveGame(folder + "/new", record, true));
        EXPECT_EQ(output(), "Can't create file " + folder + "/new\n");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    chmod(folder.c_str(), 0755);
}

// Names the old way of saving got wrong: a name as long as a file name may
// be, a name with a NUL byte (the system would see only the part before
// it), and planted links under the names a predictable temporary file
// would have taken.
TEST_F(GameFilesTest, SaveNames) {
    const std::string record = "fen " + MagicianStart + " startpos moves";
    const std::string longName = dir_ + "/" + std::string(250, 'g');
    EXPECT_TRUE(saveGame(longName, record, false));
    EXPECT_EQ(fileText(longName), defaultFile(""));

    const std::string withNul = dir_ + "/ab" + std::string(1, '\0') + "cd.txt";
    EXPECT_FALSE(saveGame(withNul, record, true));
    EXPECT_EQ(output(), "Can't create file " + withNul + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/ab"));

    std::ofstream(dir_ + "/victim") << "kept";
    const std::string target = dir_ + "/x";
    for (int i = 0; i <= 1000; ++i) {
        const std::string planted = target + ".saving" + (i ? std::to_string(i) : std::string());
        ASSERT_EQ(symlink((dir_ + "/victim").c_str(), planted.c_str()), 0);
    }
    EXPECT_TRUE(saveGame(target, record, false));
    EXPECT_EQ(fileText(target), defaultFile(""));
    EXPECT_EQ(fileText(dir_ + "/victim"), "kept");
}

TEST_F(GameFilesTest, PartialOptionsChangeOnlyTheKeysGiven) {
    readGameOptions("exchanges 0 ", true);
    EXPECT_EQ(rules.exchanges, 0);
    EXPECT_EQ(rules.bondsmenLeaders, 1);
    EXPECT_EQ(rules.siegeExchanges, 1);
    EXPECT_EQ(gameType, 1);

    readGameOptions("board rescuezarn ", true);
    EXPECT_EQ(gameType, 4);
    EXPECT_EQ(rescueZarn, 1);
    EXPECT_EQ(rescueGeneral, 0);
    // "startpos" now names the start of the game type set.
    EXPECT_STREQ(startFen, GameTypeTable[4].setups[0].fen);
    EXPECT_EQ(output(), "");
    readGameOptions("exchanges 1 ", true);
    EXPECT_STREQ(startFen, GameTypeTable[4].setups[0].fen) << "no board word, no change";

    // Search settings are never read in partial mode.
    readGameOptions("defaultMoveTime 9 msgLevel 2 computerOnComputer 1", true);
    EXPECT_EQ(defaultMoveTime, 3.0);
    EXPECT_EQ(msgLevel, 0);
    EXPECT_EQ(computerOnComputer, 0);
}

TEST_F(GameFilesTest, AFullBlockSetsEveryAbsentKeyToZero) {
    readGameOptions("gameoptions [ board Magician rules: exchanges 1 search: msgLevel 1 ]", false);
    EXPECT_EQ(output(), "? unknown gameType Magician, using default 1\n");
    EXPECT_EQ(gameType, 1);
    EXPECT_EQ(rules.exchanges, 1);
    EXPECT_EQ(rules.bondsmenLeaders, 0);
    EXPECT_EQ(rules.basePromotions, 0);
    EXPECT_EQ(rules.siegeExchanges, 0);
    // No move time: "g" gives the side one when it starts the search.
    EXPECT_EQ(defaultMoveTime, 0.0);
    EXPECT_EQ(msgLevel, 1);
    EXPECT_EQ(msgMask, 13u);

    readGameOptions("board basic magicianExtendedDemotionSqs 7 defaultDepth 4 blackMoveTime 2.5 msgLevel 5 "
                    "computerOnComputer 1",
                    false);
    EXPECT_EQ(output(), "Message level must be between [0-2]\n");
    EXPECT_EQ(gameType, 0);
    EXPECT_EQ(rules.magicianExtendedDemotionSqs, 7);  // stored as given; the rules read it as 0
    EXPECT_EQ(defaultDepth, 4);
    EXPECT_EQ(blackMoveTime, 2.5);
    EXPECT_EQ(computerOnComputer, 1);
    EXPECT_EQ(msgLevel, 1);
}

TEST_F(GameFilesTest, MoveTimesAndDepthsFromAFileStayUsable) {
    // A value that is no time (the console commands refuse it) keeps the
    // time held before.
    for (const char* time : {"nan", "inf", "-3", "1e300", "181", "200"}) {
        defaultMoveTime = 2.5;
        blackMoveTime = 7;
        readGameOptions(std::string("defaultMoveTime ") + time + " blackMoveTime " + time, false);
        EXPECT_EQ(defaultMoveTime, 2.5) << time;
        EXPECT_EQ(blackMoveTime, 7.0) << time;
    }
    // 0 (a word that is no number reads as 0, as in "mt" and "mtb") is no
    // time of White's own, as an absent key is; for Black it means White's
    // time. Either way it reads back as it was saved.
    readGameOptions("defaultMoveTime 0 blackMoveTime 0", false);
    EXPECT_EQ(defaultMoveTime, 0.0);
    EXPECT_EQ(blackMoveTime, 0.0);
    defaultMoveTime = 2.5;
    blackMoveTime = 7;
    readGameOptions("defaultMoveTime x blackMoveTime x", false);
    EXPECT_EQ(defaultMoveTime, 0.0);
    EXPECT_EQ(blackMoveTime, 0.0);
    readGameOptions("defaultMoveTime 180 blackMoveTime 0.0004", false);
    EXPECT_EQ(defaultMoveTime, 180.0);
    EXPECT_EQ(blackMoveTime, 0.0004);
    readGameOptions("defaultDepth -4 blackDepth 99999999999", false);
    EXPECT_EQ(defaultDepth, 0);
    EXPECT_EQ(blackDepth, INT32_MAX);
}

// A side's search limits come from its own settings as the file gives them,
// never from the other side's: an absent move time reads as 0 whatever the
// depths are, and the console's search start alone gives a side without a
// time one (the depth limit's cap, or else the start time), so every search
// ends by itself. White's limits once hung on Black's: 3 s with Black
// unlimited, none at all with a Black depth limit.
TEST_F(GameFilesTest, EachSidesLimitsComeFromItsOwnSettings) {
    const struct {
        const char* text;
        double whiteTime;
        int32_t whiteDepth, whiteMs;  // White's search limits
        int32_t blackDepth, blackMs;  // Black's
    } cases[] = {
        {"defaultDepth 30", 0, 30, 60000, 60, 3000},
        {"defaultDepth 30 blackDepth 30", 0, 30, 60000, 30, 60000},
        {"defaultDepth 30 blackMoveTime 2", 0, 30, 60000, 60, 2000},
        {"defaultDepth 0", 0, 60, 3000, 60, 3000},
        {"blackDepth 3 blackMoveTime 2", 0, 60, 3000, 3, 2000},
        {"defaultMoveTime 5 defaultDepth 4", 5, 4, 5000, 60, 5000},
        {"defaultMoveTime 5 blackDepth 4", 5, 60, 5000, 4, 5000},
    };
    for (const auto& c : cases) {
        defaultMoveTime = 2.5;
        blackMoveTime = 7;
        readGameOptions(std::string("gameoptions [ board magician search: ") + c.text + " msgLevel 0 ]", false);
        EXPECT_EQ(defaultMoveTime, c.whiteTime) << c.text;
        for (const Color us : {WHITE, BLACK}) {
            std::istringstream noWords;
            SearchLimits limits;
            ASSERT_TRUE(setConsoleGoLimits(us, noWords, limits)) << c.text;
            EXPECT_EQ(limits.depth, us == WHITE ? c.whiteDepth : c.blackDepth) << c.text << " " << us;
            EXPECT_EQ(limits.moveTime, us == WHITE ? c.whiteMs : c.blackMs) << c.text << " " << us;
        }
    }
    EXPECT_EQ(output(), "");
}

TEST_F(GameFilesTest, WrittenOptionsReadBackTheSame) {
    setGameType(3);
    rules.exchanges = 0;
    rules.powerMagicianExtendedDemotionSqs = 2;
    defaultMoveTime = 2.5;
    blackMoveTime = 7;
    defaultDepth = 6;
    blackDepth = 3;
    const std::string block = writeGameOptions();
    setGameType(1);
    rules.exchanges = 1;
    rules.powerMagicianExtendedDemotionSqs = 0;
    resetConsoleSettings();
    readGameOptions(block, false);
    EXPECT_EQ(writeGameOptions(), block);
    EXPECT_EQ(rescueGeneral, 1);
    EXPECT_EQ(output(), "");
}

// Each game-file key reads into its own setting and is written from it, in
// the order of the block; the record is written out member by member.
TEST_F(GameFilesTest, EachRuleKeyReachesItsOwnSetting) {
    readGameOptions("siegeExchanges 19 powerMagicianExtendedDemotionSqs 18 magicianExtendedDemotionSqs 17 "
                    "magicianDemotesZarn 16 swordsCaptureMounts 15 exchanges 14 capturePromotions 13 "
                    "basePromotions 12 bondsmenLeaders 11",
                    true);
    EXPECT_TRUE(rules == (RuleSettings{11, 12, 13, 14, 15, 16, 17, 18, 19}));
    const std::string block = writeGameOptions();
    EXPECT_NE(block.find(" rules:\n  bondsmenLeaders 11\n  basePromotions 12\n  capturePromotions 13\n"
                         "  exchanges 14\n  swordsCaptureMounts 15\n  magicianDemotesZarn 16\n"
                         "  magicianExtendedDemotionSqs 17\n  powerMagicianExtendedDemotionSqs 18\n"
                         "  siegeExchanges 19\n search:"),
              std::string::npos)
        << block;
}
