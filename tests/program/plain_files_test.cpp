// Names the user gives for files that are no regular files: a folder, a
// pipe (whose opening waits for the other end), endless devices, and a
// position file too large for a list of positions. None of them is read
// or written: the engine answers as for a file it cannot open, or goes on
// without the book or the log, and never stops answering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine_runner.h"

namespace varlok::testing {
namespace {

// A folder, and where the system has them a pipe that nothing ever opens
// from the other end and the endless devices, all named from the run's
// working folder.
std::vector<std::string> namesOfNoPlainFiles(const std::string& dir) {
    std::filesystem::create_directory(dir + "/folder");
    std::vector<std::string> names = {"folder"};
    // Windows builds under wine see neither pipes nor devices as POSIX has them.
    if (engineIsNative()) {
        EXPECT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
        names.push_back("pipe");
        for (const char* device : {"/dev/zero", "/dev/urandom"})
            if (std::filesystem::exists(device))
                names.push_back(device);
    }
    return names;
}

// A book that is no regular file gives no book move: each search ends with
// its move, in UCI and on the console.
TEST(FilesThatAreNoPlainFiles, AreNoBook) {
    const std::string dir = makeWorkDir();
    const std::vector<std::string> names = namesOfNoPlainFiles(dir);
    std::vector<SessionStep> steps;
    for (const std::string& name : names) {
        steps.push_back({"setoption name Book File value " + name, ""});
        steps.push_back({"position startpos moves g2e4 e7e6", ""});
        steps.push_back({"go movetime 300", "bestmove"});
        steps.push_back({"new", ""});
        steps.push_back({"g", "  WHITE moves "});
    }
    steps.push_back({"isready", "readyok"});
    const SessionResult r = runSession(programCommand(), steps, {}, dir);
    size_t moves = 0;
    for (const std::string& line : linesOf(r.out))
        moves += line.rfind("bestmove ", 0) == 0;
    EXPECT_EQ(moves, 2 * names.size()) << r.out;
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);
}

// bench reads no position file that is no regular file, nor one larger
// than a list of positions can be; each is reported as a file it cannot
// open, and no benchmark runs.
TEST(FilesThatAreNoPlainFiles, AreNoBenchPositions) {
    const std::string dir = makeWorkDir();
    std::vector<std::string> names = namesOfNoPlainFiles(dir);
    // One position, then line ends up to past the bound.
    std::ofstream(dir + "/large.txt") << "wfw5/wks1ma2/wn1wa3/aa6/5AA1/4N2W/2AAMSKW/4WWFW w 8 1\n"
                                      << std::string(size_t(1) << 20, '\n');
    std::vector<SessionStep> steps;
    for (const std::string& name : names)
        steps.push_back({"bench 16 1 2 " + name + " depth", ""});
    steps.push_back({"bench 16 1 1 large.txt depth", ""});
    steps.push_back({"isready", "readyok"});
    // An engine that read an endless device would take memory until it
    // failed; a bound on its address space makes that fail early rather
    // than crowd the machine (a sanitized engine needs its large reservations).
    std::string command = programCommand();
    if (engineIsNative() && engineIs64Bit() && !std::getenv("VARLOK_ENGINE_SANITIZED"))
        command = "sh -c 'ulimit -v 4194304 && exec \"$0\" \"$@\"' " + command;
    const SessionResult r = runSession(command, steps, {}, dir);
    for (const std::string& name : names)
        EXPECT_NE(r.errors.find("Unable to open file " + name + "\n"), std::string::npos) << name << "\n" << r.errors;
    EXPECT_NE(r.errors.find("Unable to open file large.txt, it is too large for a position file\n"), std::string::npos)
        << r.errors;
    EXPECT_EQ(r.errors.find("Position: "), std::string::npos) << r.errors;
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);
}

// A search log that is no regular file is not written, and the searches
// go on; a regular one named next still gets the log.
TEST(FilesThatAreNoPlainFiles, AreNoSearchLog) {
    const std::string dir = makeWorkDir();
    const std::vector<std::string> names = namesOfNoPlainFiles(dir);
    std::vector<SessionStep> steps = OneThreadNoBook;
    steps.push_back({"setoption name Use Search Log value true", ""});
    for (const std::string& name : names) {
        steps.push_back({"setoption name Search Log Filename value " + name, ""});
        steps.push_back({"position startpos", ""});
        steps.push_back({"go depth 2", "bestmove"});
    }
    steps.push_back({"setoption name Search Log Filename value log.txt", ""});
    steps.push_back({"go depth 2", "bestmove"});
    steps.push_back({"isready", "readyok"});
    const SessionResult r = runSession(programCommand(), steps, {}, dir);
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);
    EXPECT_NE(readFile(dir + "/log.txt").find("\nSearching: "), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/folder"));
}

// A pipe named io_log.txt in the working folder is no debug log: switching
// the log on leaves the program answering, with the pipe untouched.
void expectNoDebugLogIntoAPipe(const std::string& command) {
    if (!engineIsNative())
        GTEST_SKIP() << "pipes are POSIX behaviour";
    const std::string dir = makeWorkDir();
    ASSERT_EQ(mkfifo((dir + "/io_log.txt").c_str(), 0600), 0);
    const SessionResult r = runSession(command,
                                       {{"setoption name Use Debug Log value true", ""},
                                        {"isready", "readyok"},
                                        {"setoption name Use Debug Log value false", ""},
                                        {"isready", "readyok"}},
                                       {}, dir);
    EXPECT_EQ(r.exitCode, 0) << endingOf(r);
    EXPECT_TRUE(std::filesystem::is_fifo(dir + "/io_log.txt"));
}

TEST(FilesThatAreNoPlainFiles, AreNoDebugLog) { expectNoDebugLogIntoAPipe(programCommand()); }

TEST(RulesService, APipeIsNoDebugLog) { expectNoDebugLogIntoAPipe(programCommand("VARLOK_RULES")); }

}  // namespace
}  // namespace varlok::testing
