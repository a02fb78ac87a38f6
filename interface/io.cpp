#include "interface/io.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <streambuf>

#include "platform/sync.h"

namespace varlok {

const std::string engineVersion = "0.25";

namespace {

const char* const AuthorLine = "the Varlok developers";

}  // namespace

std::string engineIdText(bool forUci) {
    std::string id = "Zarn " + engineVersion;
    if constexpr (sizeof(void*) == 8)
        id += " 64bit";
    id += forUci ? "\nid author " : " by ";
    return id + AuthorLine;
}

namespace {

// The last character written to the log, shared by both directions so a
// line takes the prefix of the direction of its first character.
int lastLoggedChar = '\n';

// Search threads write while the command thread reads: the log file and
// lastLoggedChar are shared, so each character passes under this lock.
std::mutex logMutex;

// A stream buffer without a buffer of its own: every character passes
// through it one at a time, so the log keeps the exact interleaving of
// input and output.
class Tie : public std::streambuf {
public:
    Tie(std::streambuf* wrapped, std::ofstream* file, const char* prefix)
        : wrapped_(wrapped), file_(file), prefix_(prefix) {}

    std::streambuf* wrapped() const { return wrapped_; }

protected:
    int_type overflow(int_type c) override {
        std::lock_guard<std::mutex> guard(logMutex);
        const int_type put = wrapped_->sputc(traits_type::to_char_type(c));
        if (traits_type::eq_int_type(put, traits_type::eof()))
            return traits_type::eof();
        // The log's own failure must not make standard output fail.
        log(put);
        return put;
    }

    int_type underflow() override { return wrapped_->sgetc(); }

    int_type uflow() override {
        const int_type c = wrapped_->sbumpc();
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::eof();
        std::lock_guard<std::mutex> guard(logMutex);
        log(c);
        return c;
    }

    int sync() override {
        {
            std::lock_guard<std::mutex> guard(logMutex);
            file_->rdbuf()->pubsync();
        }
        return wrapped_->pubsync();
    }

private:
    void log(int_type c) {
        std::streambuf* out = file_->rdbuf();
        if (lastLoggedChar == '\n')
            out->sputn(prefix_, 3);
        lastLoggedChar = out->sputc(traits_type::to_char_type(c));
    }

    std::streambuf* wrapped_;
    std::ofstream* file_;
    const char* prefix_;
};

class IoLog {
public:
    IoLog() : in(std::cin.rdbuf(), &file, ">> "), out(std::cout.rdbuf(), &file, "<< ") {}
    // The standard streams must never keep a pointer to a destroyed Tie.
    ~IoLog() { stop(); }

    void start() {
        if (file.is_open())
            return;
        file.open("io_log.txt", std::ios::out | std::ios::app);
        // Without a file the log stays off: standard input and output keep
        // their own buffers, so the engine works on as before.
        if (!file.is_open()) {
            file.clear();
            return;
        }
        std::cin.rdbuf(&in);
        std::cout.rdbuf(&out);
    }

    void stop() {
        if (!file.is_open())
            return;
        std::cout.flush();
        std::cin.rdbuf(in.wrapped());
        std::cout.rdbuf(out.wrapped());
        file.close();
    }

private:
    std::ofstream file;
    Tie in;
    Tie out;
};

}  // namespace

void startIoLog(bool on) {
    static IoLog log;
    if (on)
        log.start();
    else
        log.stop();
}

}  // namespace varlok
