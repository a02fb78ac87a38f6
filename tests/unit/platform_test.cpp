#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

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
