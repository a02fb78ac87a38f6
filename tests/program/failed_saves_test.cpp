// Writes that fail for real, in the folder the program works in: a limit
// on the size of every file it writes stops a write part way, a folder
// whose file system has no inode left takes no new file, and a file
// mounted on itself cannot be replaced by a rename. "save" says whether
// the file holds the new game or still its old text; backup.txt after a
// move says nothing and keeps its old text in the same way, so that "open
// backup.txt" gives the old game back; both keep an old file longer than
// the limit whole; a log stops growing at the limit; and the program goes
// on answering.
//
// The programs meet the limit as the system starts them: a write past it
// raises a signal whose default ends the process at once. Nothing here
// changes what that signal does, so each program must keep itself alive.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_runner.h"

namespace varlok::testing {
namespace {

enum class Folder {
    Usual,        // takes new files
    Full,         // a file system of its own with no inode left
    OwnMountFile  // the file is mounted on itself
};

enum class Holds { NewGame, OldText };

// Every file the program writes stops at this many bytes, less than any
// saved game.
constexpr int SizeLimit = 200;

bool sizeLimitsAllowed() { return std::system("prlimit --version >/dev/null 2>&1") == 0; }

// The command, run under the limit.
std::string underSizeLimit(const std::string& command) {
    return "prlimit --fsize=" + std::to_string(SizeLimit) + " " + command;
}

// What the other tests rest on: a program started from here that does
// nothing about the limit is ended by its first write past it. Were the
// signal ignored on the way (by whatever started these tests), a program
// that guards itself and one that does not would pass alike.
TEST(SizeLimits, EndAProgramThatDoesNotGuardItself) {
    if (!engineIsNative() || !sizeLimitsAllowed())
        GTEST_SKIP() << "file-size limits are Linux behaviour, set here by prlimit";
    const RunResult r = runProgram(underSizeLimit("sh -c 'printf %0999d 0 > big'"), "");
    EXPECT_TRUE(r.signal == SIGXFSZ || r.exitCode == 128 + SIGXFSZ)
        << "a write past the limit reaches the programs started here without ending them, so the tests of the "
           "limit cannot tell whether a program guards itself; the writer "
        << endingOf(r);
}

struct FailingSave {
    const char* what;
    Folder folder;
    bool limited;
    const char* file;
    std::string oldText;
    const char* command;  // one line or several
    std::string answer;   // the last line of the answers
    Holds holds;
    const char* moves;  // the moves a new game in the file ends with
};

const std::string OldText = "OLD GAME CONTENT\n";
const std::string LongOldText = std::string(299, 'o') + "\n";
// A game file as "save" writes it, longer than the limit; the piece it
// moved last, Black's magician now on d6, stands on d7 in a new game.
const std::string OldGame = R"(wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1
gameoptions [
 board magician
 rules:
  bondsmenLeaders 1
  basePromotions 1
  capturePromotions 0
  exchanges 1
  swordsCaptureMounts 0
  magicianDemotesZarn 1
  magicianExtendedDemotionSqs 0
  powerMagicianExtendedDemotionSqs 0
  siegeExchanges 1
 search:
  defaultMoveTime 3
  blackMoveTime 0
  defaultDepth 0
  blackDepth 0
  computerOnComputer 0
  msgLevel 0
 ]
 startpos moves d2d3 d7d6 e2e3
)";

const FailingSave FailingSaves[] = {
    {"usual folder, the new file stops at the limit", Folder::Usual, true, "keep.txt", OldText, "save keep.txt",
     "Can't write file keep.txt, the old file is kept", Holds::OldText, ""},
    {"full folder, in place", Folder::Full, false, "keep.txt", OldText, "save keep.txt", "Saved game to keep.txt",
     Holds::NewGame, ""},
    {"full folder, in place stops at the limit", Folder::Full, true, "keep.txt", OldText, "save keep.txt",
     "Can't write file keep.txt, the old file is kept", Holds::OldText, ""},
    {"full folder, neither text fits", Folder::Full, true, "keep.txt", LongOldText, "save keep.txt",
     "Can't write file keep.txt, the old file is kept", Holds::OldText, ""},
    {"usual folder, the backup stops at the limit", Folder::Usual, true, "backup.txt", OldText, "m d2d3",
     "ok, moved d2d3", Holds::OldText, ""},
    {"full folder, the backup stops at the limit", Folder::Full, true, "backup.txt", OldText, "m d2d3",
     "ok, moved d2d3", Holds::OldText, ""},
    {"full folder, the backup and its old game past the limit", Folder::Full, true, "backup.txt", OldGame,
     "m d2d3\nopen backup.txt\nm d6d5", "ok, moved d6d5", Holds::OldText, ""},
    {"file mounted on itself", Folder::OwnMountFile, false, "keep.txt", OldText, "save keep.txt",
     "Saved game to keep.txt", Holds::NewGame, ""},
    {"backup mounted on itself", Folder::OwnMountFile, false, "backup.txt", OldText, "m d2d3", "ok, moved d2d3",
     Holds::NewGame, " d2d3"},
};

const char* const StartText = "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1";

// The engine runs in the folder "game" of the working folder, or in a
// file system of its own filled with copies of its files, which are copied
// back when the engine has ended.
std::string commandFor(const FailingSave& c) {
    const std::string file = c.file;
    std::string setup = "cd game";
    std::string after;
    if (c.folder == Folder::Full) {
        setup = "mount -t tmpfs -o size=1m,nr_inodes=8 tmpfs full && cp game/* full/ && cd full && i=0 && "
                "while [ $i -lt 64 ] && touch f$i 2>/dev/null; do i=$((i+1)); done; [ $i -lt 64 ]";
        after = "; cp " + file + " ../game/";
    } else if (c.folder == Folder::OwnMountFile) {
        setup += " && mount --bind " + file + " " + file;
    }
    const std::string program = "\"$0\" \"$@\"";
    const std::string script = setup + " && " + (c.limited ? underSizeLimit(program) : program) + "; s=$?" + after
                               + "; exit $s";
    return std::string(c.folder == Folder::Usual ? "" : "unshare -m ") + "sh -c '" + script + "' " + programCommand();
}

bool mountsAllowed(const std::string& dir) {
    std::filesystem::create_directory(dir + "/probe");
    return std::system(("unshare -m sh -c 'mount -t tmpfs tmpfs " + dir + "/probe' >/dev/null 2>&1").c_str()) == 0;
}

TEST(GameFiles, AFailedSaveKeepsTheOldText) {
    if (!engineIsNative())
        GTEST_SKIP() << "file-size limits and mounts are Linux behaviour";
    const bool limits = sizeLimitsAllowed();
    const bool mounts = mountsAllowed(makeWorkDir());
    int run = 0;
    for (const FailingSave& c : FailingSaves) {
        if ((c.limited && !limits) || (c.folder != Folder::Usual && !mounts))
            continue;
        SCOPED_TRACE(c.what);
        ++run;
        const std::string dir = makeWorkDir();
        std::filesystem::create_directories(dir + "/game");
        std::filesystem::create_directories(dir + "/full");
        std::ofstream(dir + "/game/" + c.file, std::ios::binary) << c.oldText;
        // The engine answers the line after the write as well.
        const RunResult r = runProgram(commandFor(c), std::string(c.command) + "\nisready\n", {}, dir);
        EXPECT_EQ(r.exitCode, 0) << endingOf(r);
        const std::vector<std::string> lines = linesOf(afterGreeting(r));
        EXPECT_EQ(lines.size() < 2 ? "" : lines[lines.size() - 2], c.answer);
        EXPECT_EQ(lines.empty() ? "" : lines.back(), "readyok");
        const std::string text = readFile(dir + "/game/" + c.file);
        switch (c.holds) {
        case Holds::NewGame: {
            const std::string tail = std::string(" startpos moves") + c.moves + "\n";
            EXPECT_EQ(text.substr(0, std::string(StartText).size()), StartText) << text;
            ASSERT_GE(text.size(), tail.size());
            EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
            break;
        }
        case Holds::OldText:
            EXPECT_EQ(text, c.oldText);
            break;
        }
        // No temporary file is left beside the file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir + "/game"), {}), 1);
    }
    if (run < int(std::size(FailingSaves)))
        GTEST_SKIP() << "only " << run << " of the cases: this system refuses "
                     << (limits ? "" : "file-size limits (no prlimit) ") << (mounts ? "" : "mounts");
}

// A log that meets the limit stops growing there, holding what fitted, and
// the program answers every line of the session.
struct GrowingLog {
    const char* what;
    const char* program;  // the environment variable naming it
    const char* file;
    const char* begins;  // the text the log begins with
    std::vector<SessionStep> start;
    SessionStep step;  // sent RepeatedSteps times; its wait text is its answer
};

constexpr int RepeatedSteps = 20;

const GrowingLog GrowingLogs[] = {
    {"the engine's input/output log", "VARLOK_ENGINE", "io_log.txt", ">> isready\n<< readyok\n>> isready\n",
     {{"setoption name Use Debug Log value true", ""}}, {"isready", "readyok"}},
    {"the engine's search log", "VARLOK_ENGINE", "SearchLog.txt", "\nSearching: ",
     {{"setoption name Threads value 1", ""},
      {"setoption name OwnBook value false", ""},
      {"setoption name Use Search Log value true", ""}},
     {"go depth 2", "bestmove"}},
    {"the rules service's input/output log", "VARLOK_RULES", "io_log.txt", ">> isready\n<< readyok\n>> isready\n",
     {{"setoption name Use Debug Log value true", ""}}, {"isready", "readyok"}},
};

TEST(SizeLimits, ALogStopsGrowingAtTheLimit) {
    if (!engineIsNative() || !sizeLimitsAllowed())
        GTEST_SKIP() << "file-size limits are Linux behaviour, set here by prlimit";
    for (const GrowingLog& c : GrowingLogs) {
        SCOPED_TRACE(c.what);
        const char* program = std::getenv(c.program);
        if (!program || !*program)
            continue;
        std::vector<SessionStep> steps = c.start;
        steps.insert(steps.end(), RepeatedSteps, c.step);
        const SessionResult r = runSession(underSizeLimit(program), steps);
        EXPECT_EQ(r.exitCode, 0) << endingOf(r);
        const std::string& answer = c.step.waitFor.texts[0];
        int answers = 0;
        for (const std::string& line : linesOf(r.out))
            answers += line.rfind(answer, 0) == 0;
        EXPECT_EQ(answers, RepeatedSteps) << r.out;
        const std::string logged = readFile(r.workDir + "/" + c.file);
        EXPECT_EQ(logged.substr(0, std::string(c.begins).size()), c.begins);
        EXPECT_LE(logged.size(), size_t(SizeLimit));
    }
}

// varlok-book's book stops at the limit: it says it cannot write the file,
// removes what it wrote and measures nothing.
TEST(SizeLimits, StopTheBookMeasurementWithNoBookLeft) {
    const char* book = std::getenv("VARLOK_BOOK");
    if (!book || !*book)
        GTEST_SKIP() << "no varlok-book in this build";
    if (!sizeLimitsAllowed())
        GTEST_SKIP() << "no prlimit to set a file-size limit";
    const std::string folder = makeWorkDir();
    const RunResult r = runProgram("env TMPDIR=" + folder + " " + underSizeLimit(book), "", {"1000", "1"});
    EXPECT_EQ(r.exitCode, 1) << endingOf(r);
    EXPECT_EQ(r.out, "");
    const std::string said = "Can't write file " + folder + "/varlok-book-";
    EXPECT_TRUE(r.errors.starts_with(said) && r.errors.ends_with(".bin\n")
                && r.errors.find_first_not_of("0123456789", said.size()) == r.errors.size() - 5)
        << r.errors;
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace varlok::testing
