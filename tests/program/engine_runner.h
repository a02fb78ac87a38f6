// Runs a real program (the engine or the rules service) the way a front
// end does: lines on standard input, everything it prints captured.
//
// The command comes from the environment (VARLOK_ENGINE), so the same tests
// drive native builds and Windows builds under wine. Each run gets a fresh
// working folder, since the programs write files (io_log.txt, backup.txt)
// into the current folder. Windows console output ends lines with CR LF;
// the CRs are stripped so one expected text serves all builds.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace varlok::testing {

// What a run wrote and how it ended. exitCode is -1 when a signal ended
// the program; signal then names it.
struct RunResult {
    std::string out;
    std::string errors;
    int exitCode = -1;
    int signal = 0;
    std::string workDir;
};

// How the run ended and what it wrote on standard error, for the message
// of a failed check.
std::string endingOf(const RunResult& r);

// The command of the program under test from the named environment variable.
std::string programCommand(const char* variable = "VARLOK_ENGINE");

// Whether the engine under test is a 64-bit build.
bool engineIs64Bit();

// Whether the engine under test runs natively (not a Windows build under
// wine): file-system behaviour that only POSIX systems have is tested there.
bool engineIsNative();

// Runs the program with the given input and arguments in a new folder.
// Arguments are passed to the shell in single quotes. Standard error is
// kept in errors.
RunResult runProgram(const std::string& command, const std::string& input,
                     const std::vector<std::string>& args = {}, const std::string& workDir = "");

inline RunResult runEngine(const std::string& input, const std::vector<std::string>& args = {}) {
    return runProgram(programCommand(), input, args);
}

// Texts a session waits for: any one of them ends the wait; none, no wait.
struct WaitTexts {
    WaitTexts(const char* text) : texts{text} {}
    WaitTexts(std::string text) : texts{std::move(text)} {}
    WaitTexts(std::initializer_list<std::string> any) : texts(any) {}
    [[nodiscard]] bool none() const { return texts.size() == 1 && texts[0].empty(); }
    std::vector<std::string> texts;
};

// One line a session sends, and what to wait for before the next line: the
// output after what earlier waits matched must contain it.
struct SessionStep {
    std::string send;
    WaitTexts waitFor;
};

// Runs the program the way an interactive front end does: each step's line
// is sent, then the session waits for its wait text in the output after
// what the previous wait matched, so a search can finish before the next
// command arrives. After the
// last step standard input is closed. Standard error is kept in errors.
// A run that stops answering is ended after a generous guard (a fault, not
// a timing limit: every wait is for an answer the program owes). The run
// takes place in workDir when one is given, else in a new folder.
struct SessionResult : RunResult {
    // The largest resident size the program reached, in KiB, as the system
    // counts it for the process the session started.
    long peakMemoryKb = 0;
};
SessionResult runSession(const std::string& command, const std::vector<SessionStep>& steps,
                         const std::vector<std::string>& args = {}, const std::string& workDir = "");

inline SessionResult engineSession(const std::vector<SessionStep>& steps) {
    return runSession(programCommand(), steps);
}

// The engine's answers: everything after its greeting (the start board and
// "Type ? for help"); a missing greeting fails the test, which then also
// tells how the program ended and what it wrote on standard error.
std::string afterGreeting(const RunResult& r);

// Runs the engine with the input and returns its answers.
inline std::string engineAnswers(const std::string& input) { return afterGreeting(runEngine(input)); }

// Each board drawing (from its first grid line to the file letters) becomes
// "<board>"; the state line after it stays.
std::string foldBoards(std::string text);

// The text with the number after each of the words replaced by "_".
std::string withoutNumbersAfter(std::string text, const std::vector<std::string>& words);

// A new empty folder for a run, removed when the test process ends.
std::string makeWorkDir();

// A text file the program wrote, its line ends as on Linux.
std::string readFile(const std::string& path);

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// The "^"-separated fields of a "checklegalitymatedraw" answer.
std::vector<std::string> answerFields(const std::string& line);

// A session whose search keeps writing (four threads, 40 lines an
// iteration) while `batches` batches of the line arrive, `perBatch` times
// each; "isready" ends each batch, so a batch stays small enough for the
// pipes and all of them fall inside the search. It ends with "stop".
std::vector<SessionStep> linesDuringASearch(const std::string& line, int perBatch, int batches);

// One search thread and no opening moves: the same search every time.
inline const std::vector<SessionStep> OneThreadNoBook = {{"setoption name Threads value 1", ""},
                                                         {"setoption name OwnBook value false", ""}};

}  // namespace varlok::testing
