// The runner that the program-level tests start programs with: what it keeps
// of a run, what a run without a greeting tells, and which failed runs it
// repeats. Stand-in programs made of shell commands play the part of the
// engine, a ".exe" in the command the part of a Windows build under wine.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_runner.h"

namespace varlok::testing {
namespace {

// A stand-in program: the shell commands, with the word "name" in the
// command line (wine's start-up is told by the ".exe" in the command).
std::string standIn(const std::string& commands, const std::string& name) {
    return "sh -c '" + commands + "' " + name;
}

TEST(EngineRunner, KeepsStandardErrorAndHowTheRunEnded) {
    const RunResult r = runProgram(standIn("cat; echo trouble >&2; exit 3", "engine"), "line\n");
    EXPECT_EQ(r.out, "line\n");
    EXPECT_EQ(r.errors, "trouble\n");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.signal, 0);

    const RunResult killed = runProgram(standIn("kill -TERM $$", "engine"), "");
    EXPECT_EQ(killed.exitCode, -1);
    EXPECT_EQ(killed.signal, 15);
    EXPECT_EQ(endingOf(killed), "ended by signal 15; standard error:\n");
}

// A run without a greeting fails the test with the run's ending and its
// standard error, which tell why it said nothing.
TEST(EngineRunner, ARunWithoutGreetingShowsItsEndingAndStandardError) {
    const RunResult r = runProgram(standIn("echo no such file >&2; exit 5", "engine"), "");
    EXPECT_NONFATAL_FAILURE(afterGreeting(r), "ended with exit status 5; standard error:\nno such file\n");
}

// Which silent or failed runs are started once more: only a run under wine
// that wrote nothing at all and failed. The stand-in fails its first run
// (a file in its folder remembers it) and answers the second.
TEST(EngineRunner, RepeatsOnlyARunThatWineFailedToStart) {
    struct Case {
        const char* name;
        const char* firstRun;
        bool repeated;
    };
    const std::vector<Case> cases = {
        {"engine.exe", "echo wine: could not connect >&2; exit 1", true},
        {"engine.exe", "kill -KILL $$", true},
        {"engine", "echo could not start >&2; exit 1", false},            // not under wine
        {"engine.exe", "exit 0", false},                                 // started and said nothing
        {"engine.exe", "echo Zarn; exit 1", false},                      // started, then failed
    };
    for (const Case& c : cases) {
        const std::string commands =
            std::string("if [ -e first ]; then echo answer; else touch first; ") + c.firstRun + "; fi";
        ::testing::internal::CaptureStderr();
        const RunResult r = runProgram(standIn(commands, c.name), "");
        const std::string note = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.out == "answer\n", c.repeated) << c.name << ": " << c.firstRun;
        EXPECT_EQ(note.find("running it once more") != std::string::npos, c.repeated)
            << c.name << ": " << c.firstRun << "\n" << note;
    }
}

// A session gets a new folder for each run: the stand-in remembers its
// first run in a folder of the test's.
TEST(EngineRunner, RepeatsASessionThatWineFailedToStartOnce) {
    const std::string dir = makeWorkDir();
    const std::string once = "if [ -e " + dir + "/first ]; then cat; else touch " + dir + "/first; exit 1; fi";
    ::testing::internal::CaptureStderr();
    const SessionResult r = runSession(standIn(once, "engine.exe"), {{"hello", "hello"}});
    const std::string note = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.out, "hello\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(note.find("running it once more"), std::string::npos) << note;

    // A run that fails again stays a failure: its result is the second run's.
    const std::string always = "echo wine: could not connect >&2; exit 1";
    ::testing::internal::CaptureStderr();
    const RunResult failed = runProgram(standIn(always, "engine.exe"), "");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.errors, "wine: could not connect\n");
}

}  // namespace
}  // namespace varlok::testing
