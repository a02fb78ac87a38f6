// Saves whose writes fail for real, in the folder the engine works in: a
// limit on the size of every file it writes stops a write part way, a
// folder whose file system has no inode left takes no new file, and a file
// mounted on itself cannot be replaced by a rename. "save" says whether
// the file holds the new game or still its old text; backup.txt after a
// move says nothing and keeps its old text in the same way.
#include <gtest/gtest.h>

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

enum class Holds { NewGame, OldText, CutOldText };

// Every file the engine writes stops at this many bytes, less than any
// saved game.
constexpr int SizeLimit = 200;

struct FailingSave {
    const char* what;
    Folder folder;
    bool limited;
    const char* file;
    std::string oldText;
    const char* command;
    std::string answer;  // the last line of the answers
    Holds holds;
    const char* moves;  // the moves a new game in the file ends with
};

const std::string OldText = "OLD GAME CONTENT\n";
const std::string LongOldText = std::string(299, 'o') + "\n";

const FailingSave FailingSaves[] = {
    {"usual folder, the new file stops at the limit", Folder::Usual, true, "keep.txt", OldText, "save keep.txt",
     "Can't write file keep.txt, the old file is kept", Holds::OldText, ""},
    {"full folder, in place", Folder::Full, false, "keep.txt", OldText, "save keep.txt", "Saved game to keep.txt",
     Holds::NewGame, ""},
    {"full folder, in place stops at the limit", Folder::Full, true, "keep.txt", OldText, "save keep.txt",
     "Can't write file keep.txt, the old file is kept", Holds::OldText, ""},
    {"full folder, neither text fits", Folder::Full, true, "keep.txt", LongOldText, "save keep.txt",
     "Can't write file keep.txt, nor restore its old text: the file is incomplete", Holds::CutOldText, ""},
    {"full folder, the backup stops at the limit", Folder::Full, true, "backup.txt", OldText, "m d2d3",
     "ok, moved d2d3", Holds::OldText, ""},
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
    const std::string limit = c.limited ? "prlimit --fsize=" + std::to_string(SizeLimit) + " " : "";
    const std::string script = setup + " && trap \"\" XFSZ && " + limit + "\"$0\" \"$@\"; s=$?" + after + "; exit $s";
    return std::string(c.folder == Folder::Usual ? "" : "unshare -m ") + "sh -c '" + script + "' " + programCommand();
}

bool mountsAllowed(const std::string& dir) {
    std::filesystem::create_directory(dir + "/probe");
    return std::system(("unshare -m sh -c 'mount -t tmpfs tmpfs " + dir + "/probe' >/dev/null 2>&1").c_str()) == 0;
}

TEST(GameFiles, AFailedSaveKeepsTheOldText) {
    if (!engineIsNative())
        GTEST_SKIP() << "file-size limits and mounts are Linux behaviour";
    const bool limits = std::system("prlimit --version >/dev/null 2>&1") == 0;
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
        const RunResult r = runProgram(commandFor(c), std::string(c.command) + "\n", {}, dir);
        EXPECT_EQ(r.exitCode, 0) << endingOf(r);
        const std::vector<std::string> lines = linesOf(afterGreeting(r));
        EXPECT_EQ(lines.empty() ? "" : lines.back(), c.answer);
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
        case Holds::CutOldText:
            EXPECT_EQ(text, c.oldText.substr(0, SizeLimit));
            break;
        }
        // No temporary file is left beside the file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir + "/game"), {}), 1);
    }
    if (run < int(std::size(FailingSaves)))
        GTEST_SKIP() << "only " << run << " of the cases: this system refuses "
                     << (limits ? "" : "file-size limits (no prlimit) ") << (mounts ? "" : "mounts");
}

}  // namespace
}  // namespace varlok::testing
