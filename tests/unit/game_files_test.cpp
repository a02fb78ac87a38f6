#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "board/piece.h"
#include "interface/console_settings.h"
#include "interface/game_files.h"
#include "interface/settings.h"
#include "rule_settings_guard.h"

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

TEST_F(GameFilesTest, PartialOptionsChangeOnlyTheKeysGiven) {
    readGameOptions("exchanges 0 ", true);
    EXPECT_EQ(exchanges, 0);
    EXPECT_EQ(bondsmenLeaders, 1);
    EXPECT_EQ(siegeExchanges, 1);
    EXPECT_EQ(gameType, 1);

    const char* const savedStart = startFen;
    readGameOptions("board rescuezarn ", true);
    EXPECT_EQ(gameType, 4);
    EXPECT_EQ(rescueZarn, 1);
    EXPECT_EQ(rescueGeneral, 0);
    EXPECT_EQ(startFen, savedStart);
    EXPECT_EQ(output(), "");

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
    EXPECT_EQ(exchanges, 1);
    EXPECT_EQ(bondsmenLeaders, 0);
    EXPECT_EQ(basePromotions, 0);
    EXPECT_EQ(siegeExchanges, 0);
    EXPECT_EQ(defaultMoveTime, 0.0);
    EXPECT_EQ(msgLevel, 1);
    EXPECT_EQ(msgMask, 13u);

    readGameOptions("board basic magicianExtendedDemotionSqs 7 defaultDepth 4 blackMoveTime 2.5 msgLevel 5 "
                    "computerOnComputer 1",
                    false);
    EXPECT_EQ(output(), "Message level must be between [0-2]\n");
    EXPECT_EQ(gameType, 0);
    EXPECT_EQ(magicianExtendedDemotionSqs, 7);  // stored as given; the rules read it as 0
    EXPECT_EQ(defaultDepth, 4);
    EXPECT_EQ(blackMoveTime, 2.5);
    EXPECT_EQ(computerOnComputer, 1);
    EXPECT_EQ(msgLevel, 1);
}

TEST_F(GameFilesTest, MoveTimesAndDepthsFromAFileStayUsable) {
    for (const char* time : {"nan", "inf", "-3", "1e300", "181", "x"}) {
        readGameOptions(std::string("defaultMoveTime ") + time + " blackMoveTime " + time, false);
        EXPECT_EQ(defaultMoveTime, 0.0) << time;
        EXPECT_EQ(blackMoveTime, 0.0) << time;
    }
    readGameOptions("defaultDepth -4 blackDepth 99999999999", false);
    EXPECT_EQ(defaultDepth, 0);
    EXPECT_EQ(blackDepth, INT32_MAX);
}

TEST_F(GameFilesTest, WrittenOptionsReadBackTheSame) {
    setGameType(3);
    exchanges = 0;
    powerMagicianExtendedDemotionSqs = 2;
    defaultMoveTime = 2.5;
    blackMoveTime = 7;
    defaultDepth = 6;
    blackDepth = 3;
    const std::string block = writeGameOptions();
    setGameType(1);
    exchanges = 1;
    powerMagicianExtendedDemotionSqs = 0;
    resetConsoleSettings();
    readGameOptions(block, false);
    EXPECT_EQ(writeGameOptions(), block);
    EXPECT_EQ(rescueGeneral, 1);
    EXPECT_EQ(output(), "");
}
