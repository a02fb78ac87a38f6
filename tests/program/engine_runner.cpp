#include "engine_runner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <csignal>
#include <iostream>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varlok::testing {

std::string programCommand(const char* variable) {
    const char* command = std::getenv(variable);
    if (!command || !*command)
        throw std::runtime_error(std::string(variable) + " is not set");
    return command;
}

bool engineIs64Bit() {
    const char* flag = std::getenv("VARLOK_ENGINE_64BIT");
    return !flag || std::string(flag) != "0";
}

bool engineIsNative() { return programCommand().find(".exe") == std::string::npos; }

namespace {

// The working folders this process made, removed with everything in them
// when it ends, so that runs of the tests leave nothing behind.
struct WorkDirs {
    std::vector<std::string> made;
    ~WorkDirs() {
        for (const std::string& dir : made) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }
};
WorkDirs workDirs;

}  // namespace

std::string makeWorkDir() {
    char pattern[] = "/tmp/varlok-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a working folder");
    workDirs.made.push_back(pattern);
    return pattern;
}

std::string withoutNumbersAfter(std::string text, const std::vector<std::string>& words) {
    for (const std::string& word : words)
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            const size_t digits = at + word.size();
            const size_t end = std::min(text.find_first_not_of("0123456789", digits), text.size());
            if (end > digits)
                text.replace(digits, end - digits, "_");
        }
    return text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    for (char c; in.get(c);)
        if (c != '\r')
            text += c;
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<SessionStep> linesDuringASearch(const std::string& line, int perBatch, int batches) {
    std::string batch;
    for (int i = 0; i < perBatch; ++i)
        batch += line + "\n";
    batch += "isready";
    std::vector<SessionStep> steps = {{"setoption name Threads value 4", ""},
                                      {"setoption name OwnBook value false", ""},
                                      {"setoption name MultiPV value 40", ""},
                                      {"position startpos moves d1c2 e8f7", ""},
                                      {"go infinite", "info depth"}};
    for (int i = 0; i < batches; ++i)
        steps.push_back({batch, "readyok"});
    steps.push_back({"stop", "bestmove"});
    return steps;
}

std::vector<std::string> answerFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at = line.find('^'); at != std::string::npos; at = line.find('^', start)) {
        fields.push_back(line.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

namespace {

const std::string Greeting = "Type ? for help\n";

// Keeps a wait status as RunResult holds it.
void setEnding(RunResult& r, int status) {
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

std::string quoted(const std::string& word) {
    std::string q(1, '\'');
    for (char c : word) {
        if (c == '\'')
            q.append("'\\''");
        else
            q.push_back(c);
    }
    q.push_back('\'');
    return q;
}

// One run of the program with its input, in the given folder.
RunResult runOnce(const std::string& command, const std::string& input, const std::vector<std::string>& args,
                  const std::string& workDir) {
    RunResult result;
    result.workDir = workDir;
    const std::string inputPath = result.workDir + "/.input";
    const std::string errorPath = result.workDir + "/.errors";
    std::ofstream(inputPath, std::ios::binary) << input;

    std::ostringstream line;
    line << "cd " << quoted(result.workDir) << " && exec " << command;
    for (const std::string& arg : args)
        line << ' ' << quoted(arg);
    line << " < " << quoted(inputPath) << " 2>" << quoted(errorPath);

    FILE* pipe = popen(line.str().c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot start " + command);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        for (size_t i = 0; i < n; ++i)
            if (buffer[i] != '\r')
                result.out += buffer[i];
    setEnding(result, pclose(pipe));
    result.errors = readFile(errorPath);
    return result;
}

// Whether a run under wine failed before the program started: the engine's
// first act is to write its identification line, so a run that wrote
// nothing at all and failed never got as far as the program's own code.
// Such a run may be repeated once; a program that starts and then says
// nothing, or one that hangs, is a failure as it stands.
bool wineStartFailed(const std::string& command, const RunResult& r) {
    return command.find(".exe") != std::string::npos && r.out.empty() && (r.exitCode != 0 || r.signal != 0);
}

void noteRepeat(const std::string& command, const RunResult& r) {
    std::cerr << "wine could not start " << command << " (it wrote nothing and " << endingOf(r)
              << "); running it once more" << std::endl;
}

}  // namespace

RunResult runProgram(const std::string& command, const std::string& input, const std::vector<std::string>& args,
                     const std::string& workDir) {
    const std::string dir = workDir.empty() ? makeWorkDir() : workDir;
    RunResult result = runOnce(command, input, args, dir);
    if (wineStartFailed(command, result)) {
        noteRepeat(command, result);
        result = runOnce(command, input, args, dir);
    }
    return result;
}

std::string endingOf(const RunResult& r) {
    std::ostringstream text;
    if (r.signal)
        text << "ended by signal " << r.signal;
    else
        text << "ended with exit status " << r.exitCode;
    text << "; standard error:\n" << r.errors;
    return text.str();
}

std::string foldBoards(std::string text) {
    const std::string gridStart = "\n +---";
    const std::string fileLine = "---a---b---c---d---e---f---g---h--\n";
    for (size_t at = text.find(gridStart); at != std::string::npos; at = text.find(gridStart, at)) {
        const size_t end = text.find(fileLine, at);
        if (end == std::string::npos)
            break;
        text.replace(at, end + fileLine.size() - at, "<board>\n");
        at += 8;
    }
    return text;
}

std::string afterGreeting(const RunResult& r) {
    const size_t end = r.out.find(Greeting);
    EXPECT_NE(end, std::string::npos) << "no greeting; the program " << endingOf(r) << "\nstandard output:\n" << r.out;
    return end == std::string::npos ? r.out : r.out.substr(end + Greeting.size());
}

namespace {

// A program that owes an answer and gives none for this long has hung.
constexpr int HangGuardSeconds = 120;

void appendWithoutCr(std::string& to, const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (data[i] != '\r')
            to += data[i];
}

// One run of a session in a new folder; hung tells whether the guard ended it.
SessionResult runSessionOnce(const std::string& command, const std::vector<SessionStep>& steps,
                             const std::vector<std::string>& args, const std::string& workDir, bool& hung) {
    SessionResult result;
    result.workDir = workDir.empty() ? makeWorkDir() : workDir;
    const std::string errorPath = result.workDir + "/.errors";

    std::ostringstream line;
    line << "cd " << quoted(result.workDir) << " && exec " << command;
    for (const std::string& arg : args)
        line << ' ' << quoted(arg);
    line << " 2>" << quoted(errorPath);

    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        throw std::runtime_error("cannot make pipes");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot start " + command);
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        execl("/bin/sh", "sh", "-c", line.str().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    std::signal(SIGPIPE, SIG_IGN);

    // Reads what the program wrote; false at its end or after the guard,
    // which also sets timedOut.
    bool timedOut = false;
    const auto readSome = [&](int timeoutMs) {
        pollfd p{fromChild[0], POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) {
            timedOut = true;
            return false;
        }
        char buffer[4096];
        const ssize_t n = read(fromChild[0], buffer, sizeof buffer);
        if (n <= 0)
            return false;
        appendWithoutCr(result.out, buffer, size_t(n));
        return true;
    };

    // Output up to here has satisfied an earlier wait: a wait looks only
    // after it, so an answer that arrived before its line was sent counts.
    size_t consumed = 0;
    hung = false;
    for (const SessionStep& step : steps) {
        const std::string text = step.send + "\n";
        if (write(toChild[1], text.data(), text.size()) != ssize_t(text.size()))
            break;
        if (step.waitFor.none())
            continue;
        const auto found = [&] {
            for (const std::string& wanted : step.waitFor.texts) {
                const size_t at = result.out.find(wanted, consumed);
                if (at != std::string::npos) {
                    consumed = at + wanted.size();
                    return true;
                }
            }
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(HangGuardSeconds);
        while (!found()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The guard ends the whole session: the steps after a wait that
            // was never answered would each wait out the guard again.
            if (left.count() <= 0 || !readSome(int(left.count()))) {
                hung = left.count() <= 0 || timedOut;
                break;
            }
        }
        if (hung)
            break;
    }
    close(toChild[1]);
    if (hung)
        kill(pid, SIGKILL);
    while (readSome(HangGuardSeconds * 1000)) {
    }
    // A program that neither writes nor ends after its input ended hangs.
    if (timedOut && !hung) {
        hung = true;
        kill(pid, SIGKILL);
    }
    close(fromChild[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    setEnding(result, status);
    result.peakMemoryKb = usage.ru_maxrss;
    result.errors = readFile(errorPath);
    // A program that never got as far as its first word (seen once under
    // wine): what it said on standard error tells why.
    if (result.out.empty())
        std::cerr << command << " wrote nothing and " << endingOf(result) << std::endl;
    return result;
}

}  // namespace

SessionResult runSession(const std::string& command, const std::vector<SessionStep>& steps,
                         const std::vector<std::string>& args, const std::string& workDir) {
    bool hung = false;
    SessionResult result = runSessionOnce(command, steps, args, workDir, hung);
    if (!hung && wineStartFailed(command, result)) {
        noteRepeat(command, result);
        result = runSessionOnce(command, steps, args, workDir, hung);
    }
    if (hung)
        ADD_FAILURE() << "no answer from the program; output so far:\n" << result.out;
    // A sanitizer build reports a fault on standard error, whatever the
    // answers looked like.
    if (result.errors.find("Sanitizer") != std::string::npos)
        ADD_FAILURE() << "sanitizer report:\n" << result.errors;
    return result;
}

}  // namespace varlok::testing
