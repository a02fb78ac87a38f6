#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/sync.h"

using namespace varlok;

TEST(AutoResetEvent, KeepsASignalGivenBeforeTheWait) {
    AutoResetEvent event;
    event.set();
    EXPECT_TRUE(event.waitFor(0));
    // The one wait consumed it: the next one times out.
    EXPECT_FALSE(event.waitFor(10));
}

TEST(AutoResetEvent, SeveralSetsBeforeAWaitAreOneSignal) {
    AutoResetEvent event;
    event.set();
    event.set();
    event.wait();
    EXPECT_FALSE(event.waitFor(10));
}

TEST(AutoResetEvent, WakesAWaitingThread) {
    AutoResetEvent event;
    std::atomic<bool> woke{false};
    OsThread waiter;
    ASSERT_TRUE(waiter.start([&] {
        event.wait();
        woke = true;
    }));
    event.set();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(waiter.running());
}

TEST(CriticalSection, ExcludesOtherThreads) {
    CriticalSection lock;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            lock.enter();
            ++counter;
            lock.leave();
        }
    };
    OsThread a, b;
    ASSERT_TRUE(a.start(work));
    ASSERT_TRUE(b.start(work));
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

TEST(Platform, ReportsAtLeastOneProcessor) { EXPECT_GE(processorCount(), 1); }

// A text is read whole up to its bound and refused one byte past it; what
// is no regular file is told apart from what is missing.
TEST(PlainFiles, AreReadUpToTheirBound) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "varlok_plain_files";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "folder");
    const std::string name = (dir / "ten.txt").string();
    std::ofstream(name, std::ios::binary) << "a\nb\nc\nd\ne\n";
    std::string text = "old";
    EXPECT_EQ(readPlainFile(name, 10, text), PlainFileCheck::Plain);
    EXPECT_EQ(text, "a\nb\nc\nd\ne\n");
    EXPECT_EQ(readPlainFile(name, 9, text), PlainFileCheck::TooLarge);
    EXPECT_EQ(text, "");
    EXPECT_EQ(readPlainFile((dir / "folder").string(), 100, text), PlainFileCheck::NotPlain);
    EXPECT_EQ(readPlainFile((dir / "none.txt").string(), 100, text), PlainFileCheck::Missing);
    EXPECT_EQ(readPlainFile("", 100, text), PlainFileCheck::Missing);
    std::filesystem::remove_all(dir);
}

// Appending creates the file and adds at its end; bytes are read where asked.
TEST(PlainFiles, AppendAndReadAtAnOffset) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "varlok_plain_append";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "folder");
    const std::string name = (dir / "log.bin").string();
    EXPECT_TRUE(appendToPlainFile(name, "abc"));
    EXPECT_TRUE(appendToPlainFile(name, "def"));
    EXPECT_FALSE(appendToPlainFile((dir / "folder").string(), "x"));

    PlainFile file;
    ASSERT_EQ(file.open(name, FileAccess::ReadBytes), PlainFileCheck::Plain);
    EXPECT_EQ(file.size(), 6u);
    char bytes[4] = {};
    EXPECT_EQ(file.read(bytes, 4, 2), 4);
    EXPECT_EQ(std::string(bytes, 4), "cdef");
    EXPECT_EQ(file.read(bytes, 4, 5), 1);
    EXPECT_EQ(file.read(bytes, 4, 6), 0);
    EXPECT_EQ(file.open((dir / "folder").string(), FileAccess::ReadBytes), PlainFileCheck::NotPlain);
    EXPECT_FALSE(file.isOpen());
    std::filesystem::remove_all(dir);
}

// Saves whose writes fail for real: a file-size limit stops a write part
// way, a file system whose inodes are all used takes no new file, and a
// file mounted on itself cannot be replaced by a rename. Each save runs in
// a child process, which alone gets the limit and the mounts and, as the
// programs do at their start, keeps a write past the limit from ending it
// (a child that did not would end with the signal); the file afterwards
// holds the whole new text or the whole old one, and the outcome says
// which. That holds even where neither text fits under the limit: the file
// rewritten in place is never emptied first, so its old bytes past the
// limit are never touched and those before it can be written back.
namespace {

enum class SaveFolder {
    Usual,        // takes new files
    Full,         // takes no new file: its file system has no inode left
    OwnMountFile  // the file is mounted on itself: a rename cannot replace it
};

enum class Holds { New, Old, Nothing };

struct FailingSave {
    const char* what;
    SaveFolder folder;
    size_t oldBytes;  // 0: no file before the save
    size_t newBytes;
    rlim_t sizeLimit;
    FileWriteOutcome outcome;
    Holds holds;
};

constexpr rlim_t NoLimit = RLIM_INFINITY;

const FailingSave FailingSaves[] = {
    {"usual folder, the text fits", SaveFolder::Usual, 20, 300, NoLimit, FileWriteOutcome::Written, Holds::New},
    {"usual folder, the new file stops at the limit", SaveFolder::Usual, 20, 300, 100, FileWriteOutcome::OldTextKept,
     Holds::Old},
    {"usual folder, no old file, the new one stops at the limit", SaveFolder::Usual, 0, 300, 100,
     FileWriteOutcome::NotWritten, Holds::Nothing},
    {"full folder, written in place", SaveFolder::Full, 20, 300, NoLimit, FileWriteOutcome::Written, Holds::New},
    {"full folder, in place stops at the limit", SaveFolder::Full, 20, 300, 100, FileWriteOutcome::OldTextKept,
     Holds::Old},
    {"full folder, neither text fits", SaveFolder::Full, 200, 300, 100, FileWriteOutcome::OldTextKept, Holds::Old},
    {"full folder, a backup shorter than its old text, both past the limit", SaveFolder::Full, 300, 200, 100,
     FileWriteOutcome::OldTextKept, Holds::Old},
    {"full folder, a shorter text cut to its length past the limit", SaveFolder::Full, 300, 50, 100,
     FileWriteOutcome::Written, Holds::New},
    {"full folder, no old file", SaveFolder::Full, 0, 300, NoLimit, FileWriteOutcome::NotCreated, Holds::Nothing},
    {"file mounted on itself, written in place", SaveFolder::OwnMountFile, 20, 300, NoLimit,
     FileWriteOutcome::Written, Holds::New},
};

std::string textOf(size_t bytes, const std::string& line) {
    std::string text;
    while (text.size() < bytes)
        text += line;
    text.resize(bytes - 1);
    return text + "\n";
}

constexpr int MountsRefused = 77;

// In the child: sets the folder up, saves, and writes to `report` the
// outcome, the count of files left beside the target, and the file's text.
int saveInChild(const FailingSave& c, const std::string& dir, int report) {
    const std::string name = dir + "/keep.txt";
    if (c.folder != SaveFolder::Usual) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return MountsRefused;
        if (c.folder == SaveFolder::Full && mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m,nr_inodes=8") != 0)
            return MountsRefused;
    }
    if (c.oldBytes > 0)
        std::ofstream(name, std::ios::binary) << textOf(c.oldBytes, "old game\n");
    int files = 0;
    if (c.folder == SaveFolder::Full) {
        for (;; ++files) {
            const int fd = ::open((dir + "/f" + std::to_string(files)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0)
                break;
            ::close(fd);
            if (files > 64)
                return 1;  // the inodes are not bounded after all
        }
    }
    if (c.folder == SaveFolder::OwnMountFile && mount(name.c_str(), name.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return MountsRefused;
    failWritesPastSizeLimit();
    const rlimit limit{c.sizeLimit, c.sizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 1;

    const FileWriteOutcome outcome = writeWholeFile(name, textOf(c.newBytes, "new game text\n"));

    int leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        leftovers += entry.path().filename().string().rfind(".varlok-", 0) == 0;
    std::string text = "(none)";
    if (std::filesystem::exists(name) && readPlainFile(name, UINT64_MAX, text) != PlainFileCheck::Plain)
        return 1;
    const std::string whole = std::to_string(int(outcome)) + " " + std::to_string(leftovers) + "\n" + text;
    return ::write(report, whole.data(), whole.size()) == ssize_t(whole.size()) ? 0 : 1;
}

// Runs the save of each case of the folder kind; false when the system
// refuses the mounts it needs.
bool expectFailingSaves(bool mounted) {
    for (const FailingSave& c : FailingSaves) {
        if ((c.folder != SaveFolder::Usual) != mounted)
            continue;
        SCOPED_TRACE(c.what);
        const std::filesystem::path dir = std::filesystem::path(::testing::TempDir())
                                              / ("varlok_failing_save_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        int channel[2];
        if (pipe(channel) != 0) {
            ADD_FAILURE() << "no pipe";
            return true;
        }
        const pid_t child = fork();
        if (child == 0) {
            ::close(channel[0]);
            _exit(saveInChild(c, dir.string(), channel[1]));
        }
        ::close(channel[1]);
        std::string report;
        char chunk[4096];
        for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) > 0;)
            report.append(chunk, size_t(n));
        ::close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        std::filesystem::remove_all(dir);
        if (WIFEXITED(status) && WEXITSTATUS(status) == MountsRefused)
            return false;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ADD_FAILURE() << "the saving process ended with status " << status;
            continue;
        }
        const size_t lineEnd = report.find('\n');
        EXPECT_EQ(report.substr(0, lineEnd), std::to_string(int(c.outcome)) + " 0");
        const std::string text = report.substr(lineEnd + 1);
        const std::string old = textOf(std::max<size_t>(c.oldBytes, 1), "old game\n");
        switch (c.holds) {
        case Holds::New:
            EXPECT_EQ(text, textOf(c.newBytes, "new game text\n"));
            break;
        case Holds::Old:
            EXPECT_EQ(text, old);
            break;
        case Holds::Nothing:
            EXPECT_EQ(text, "(none)");
            break;
        }
    }
    return true;
}

}  // namespace

TEST(PlainFiles, AFailedSaveKeepsTheOldText) { expectFailingSaves(false); }

// A file system of its own, or a file mounted on itself, needs a mount
// namespace, which only root (or where user namespaces are open) may make.
TEST(PlainFiles, AFailedSaveInPlaceKeepsTheOldText) {
    if (!expectFailingSaves(true))
        GTEST_SKIP() << "this system refuses the mounts of these cases";
}
