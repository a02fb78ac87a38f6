#include "engine_runner.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

std::string makeWorkDir() {
    char pattern[] = "/tmp/varlok-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a working folder");
    return pattern;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    for (char c; in.get(c);)
        if (c != '\r')
            text += c;
    return text;
}

namespace {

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

}  // namespace

RunResult runProgram(const std::string& command, const std::string& input, const std::vector<std::string>& args,
                     const std::string& workDir) {
    RunResult result;
    result.workDir = workDir.empty() ? makeWorkDir() : workDir;
    const std::string inputPath = result.workDir + "/.input";
    std::ofstream(inputPath, std::ios::binary) << input;

    std::ostringstream line;
    line << "cd " << quoted(result.workDir) << " && " << command;
    for (const std::string& arg : args)
        line << ' ' << quoted(arg);
    line << " < " << quoted(inputPath) << " 2>/dev/null";

    FILE* pipe = popen(line.str().c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot start " + command);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        for (size_t i = 0; i < n; ++i)
            if (buffer[i] != '\r')
                result.out += buffer[i];
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace varlok::testing
