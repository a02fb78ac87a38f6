#include "interface/io.h"

#include <atomic>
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

// Search threads write while the command thread reads and switches the log:
// the log file, lastLoggedChar and the switch itself change only under this
// lock, and each character logged passes under it.
std::mutex logMutex;

// Whether the log file is open; written under logMutex. A writer that reads
// it false passes its characters straight on without taking the lock; one
// that reads it true looks again under the lock, since the log may have been
// switched off in between.
std::atomic<bool> logOn{false};

// A stream buffer without a buffer of its own: every character passes
// through it one at a time, so the log keeps the exact interleaving of
// input and output. It stays in place for the whole run, so switching the
// log never touches a buffer that another thread is writing through.
class Tie : public std::streambuf {
public:
    Tie(std::streambuf* wrapped, std::ofstream* file, const char* prefix)
        : wrapped_(wrapped), file_(file), prefix_(prefix) {}

    std::streambuf* wrapped() const { return wrapped_; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return wrapped_->pubsync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
        if (!logOn.load(std::memory_order_relaxed))
            return wrapped_->sputc(traits_type::to_char_type(c));
        std::lock_guard<std::mutex> guard(logMutex);
        const int_type put = wrapped_->sputc(traits_type::to_char_type(c));
        if (traits_type::eq_int_type(put, traits_type::eof()))
            return traits_type::eof();
        // The log's own failure must not make standard output fail.
        if (logOn.load(std::memory_order_relaxed))
            log(put);
        return put;
    }

    // A whole text passes on in one piece, and into the log without another
    // line's characters in its middle.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (!logOn.load(std::memory_order_relaxed))
            return wrapped_->sputn(s, n);
        std::lock_guard<std::mutex> guard(logMutex);
        const std::streamsize put = wrapped_->sputn(s, n);
        if (logOn.load(std::memory_order_relaxed))
            for (std::streamsize i = 0; i < put; ++i)
                log(traits_type::to_int_type(s[i]));
        return put;
    }

    int_type underflow() override { return wrapped_->sgetc(); }

    int_type uflow() override {
        const int_type c = wrapped_->sbumpc();
        if (traits_type::eq_int_type(c, traits_type::eof()) || !logOn.load(std::memory_order_relaxed))
            return c;
        std::lock_guard<std::mutex> guard(logMutex);
        if (logOn.load(std::memory_order_relaxed))
            log(c);
        return c;
    }

    int sync() override {
        if (logOn.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> guard(logMutex);
            if (logOn.load(std::memory_order_relaxed))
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

// Puts the two Tie objects in place of the standard streams' buffers when
// built, and the streams' own buffers back when destroyed.
class IoLog {
public:
    IoLog() : in(std::cin.rdbuf(), &file, ">> "), out(std::cout.rdbuf(), &file, "<< ") {
        std::cin.rdbuf(&in);
        std::cout.rdbuf(&out);
    }
    // The standard streams must never keep a pointer to a destroyed Tie.
    ~IoLog() {
        stop();
        std::cout.flush();
        std::cin.rdbuf(in.wrapped());
        std::cout.rdbuf(out.wrapped());
    }

    void start() {
        std::lock_guard<std::mutex> guard(logMutex);
        if (file.is_open())
            return;
        file.open("io_log.txt", std::ios::out | std::ios::app);
        // Without a file the log stays off: standard input and output pass
        // straight through, so the engine works on as before.
        if (!file.is_open()) {
            file.clear();
            return;
        }
        logOn.store(true, std::memory_order_relaxed);
    }

    void stop() {
        std::lock_guard<std::mutex> guard(logMutex);
        if (!file.is_open())
            return;
        logOn.store(false, std::memory_order_relaxed);
        file.close();
    }

private:
    std::ofstream file;
    Tie in;
    Tie out;
};

IoLog& ioLog() {
    static IoLog log;
    return log;
}

}  // namespace

void installIoLog() { (void)ioLog(); }

void startIoLog(bool on) {
    if (on)
        ioLog().start();
    else
        ioLog().stop();
}

}  // namespace varlok
