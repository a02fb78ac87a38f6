// Files past 2 GiB, made sparse so that they take no room: every build,
// the 32-bit ones too, reads their size and offsets in 64 bits. A game
// file that large is refused as too large, not as a file that cannot be
// opened, and may be saved over; an opening book that large is read to its
// end.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine_runner.h"

namespace varlok::testing {
namespace {

constexpr uint64_t GiB = uint64_t(1) << 30;

// A file of the size, all zero bytes but its last ones, which are `tail`.
// False where the file system cannot hold it without taking its room.
bool makeSparseFile(const std::string& path, uint64_t size, const std::string& tail) {
    // The 64-bit calls, whatever offsets this test program was built with.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_LARGEFILE, 0644);
    if (fd < 0)
        return false;
    struct stat64 st;
    const bool made = ftruncate64(fd, off64_t(size)) == 0 &&
                      pwrite64(fd, tail.data(), tail.size(), off64_t(size - tail.size())) == ssize_t(tail.size()) &&
                      fstat64(fd, &st) == 0 && uint64_t(st.st_blocks) * 512 < (uint64_t(64) << 20);
    ::close(fd);
    if (!made)
        ::unlink(path.c_str());
    return made;
}

// A game file that large is too large to open, and a game saved under its
// name replaces it.
TEST(LargeFiles, AGameFilePastTwoGiBIsTooLargeAndMayBeReplaced) {
    const std::string dir = makeWorkDir();
    if (!makeSparseFile(dir + "/big.txt", 3 * GiB, "x\n"))
        GTEST_SKIP() << "this file system makes no sparse file of 3 GiB";
    const RunResult r = runProgram(programCommand(), "open big.txt\nsave big.txt\n", {}, dir);
    const uintmax_t size = std::filesystem::file_size(dir + "/big.txt");
    const std::string saved = size < 4096 ? readFile(dir + "/big.txt") : std::string();
    ::unlink((dir + "/big.txt").c_str());
    EXPECT_EQ(afterGreeting(r),
              "Unable to open file big.txt, it is too large for a game file\n"
              "Saved game to big.txt\n");
    EXPECT_TRUE(saved.ends_with(" startpos moves\n")) << size << "\n" << saved;
}

// A book whose only real record, the start position's, is its last, past
// 4 GiB: all records before it are zero, so the search for the position's
// key reads the book's far end. Its move is played in every search; without
// the book it would be a random opening move.
TEST(LargeFiles, ABookPastTwoGiBIsReadToItsEnd) {
    const std::string dir = makeWorkDir();
    // The start position's book key, the move g2f3, weight 1, big-endian.
    const std::string record("\x6f\x6e\x3d\x82\x60\xfe\x93\x85\x03\x95\x00\x01\x00\x00\x00\x00", 16);
    if (!makeSparseFile(dir + "/book.bin", 5 * GiB, record))
        GTEST_SKIP() << "this file system makes no sparse file of 5 GiB";
    std::vector<SessionStep> steps = {{"setoption name Threads value 1", ""},
                                      {"setoption name OwnBook value true", ""},
                                      {"setoption name Book File value book.bin", ""},
                                      {"position startpos", ""}};
    for (int i = 0; i < 4; ++i)
        steps.push_back({"go depth 1", "bestmove"});
    const SessionResult r = runSession(programCommand(), steps, {}, dir);
    ::unlink((dir + "/book.bin").c_str());
    std::vector<std::string> best;
    for (const std::string& line : linesOf(r.out))
        if (line.rfind("bestmove ", 0) == 0)
            best.push_back(line.substr(0, line.find(' ', 9)));
    EXPECT_EQ(best, std::vector<std::string>(4, "bestmove g2f3")) << r.out;
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);
}

}  // namespace
}  // namespace varlok::testing
