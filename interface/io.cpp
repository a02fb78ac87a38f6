#include "interface/io.h"

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <streambuf>

#include "platform/files.h"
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

// Search threads write while the command thread reads and switches the log:
// the log file, the lines being gathered and the switch itself change only
// under this lock, and each character logged passes under it.
std::mutex logMutex;

// Whether the log file is open; written under logMutex. A writer that reads
// it false passes its characters straight on without taking the lock; one
// that reads it true looks again under the lock, since the log may have been
// switched off in between.
std::atomic<bool> logOn{false};

// A stream buffer without a buffer of its own: every character passes
// through it at once, so the program reads and writes as without the log.
// The log gathers the characters of each direction into a line of its own
// and writes the line whole, with its prefix, when its line end passes: a
// line read while a search writes never mixes with a line written. It
// stays in place for the whole run, so switching the log never touches a
// buffer that another thread is writing through.
class Tie : public std::streambuf {
public:
    Tie(std::streambuf* wrapped, PlainFile* file, const char* prefix)
        : wrapped_(wrapped), file_(file), prefix_(prefix) {}

    std::streambuf* wrapped() const { return wrapped_; }

    // Logs a line begun but not ended, with a line end, so that every line
    // of the log stays marked; called under logMutex as the log stops.
    void endLine() {
        if (line_.empty())
            return;
        line_ += '\n';
        writeLine();
    }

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

    // The log file has no buffer of its own: each line went to it whole.
    int sync() override { return wrapped_->pubsync(); }

private:
    void log(int_type c) {
        const char ch = traits_type::to_char_type(c);
        line_ += ch;
        if (ch == '\n')
            writeLine();
    }

    // The log's own failure must not make the program's streams fail, so
    // its results are not looked at.
    void writeLine() {
        (void)file_->append(prefix_ + line_);
        line_.clear();
    }

    std::streambuf* wrapped_;
    PlainFile* file_;
    const char* prefix_;
    std::string line_;  // the characters of this direction since its last line end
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
        if (file.isOpen())
            return;
        // Without a regular file the log stays off: standard input and
        // output pass straight through, so the engine works on as before.
        if (file.open("io_log.txt", FileAccess::AppendText) != PlainFileCheck::Plain)
            return;
        logOn.store(true, std::memory_order_relaxed);
    }

    void stop() {
        std::lock_guard<std::mutex> guard(logMutex);
        if (!file.isOpen())
            return;
        in.endLine();
        out.endLine();
        logOn.store(false, std::memory_order_relaxed);
        file.close();
    }

private:
    PlainFile file;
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
    // Switched between the lines written under the output lock, so that
    // none of them is logged in part.
    outputLock(std::cout, OutputAcquire);
    if (on)
        ioLog().start();
    else
        ioLog().stop();
    outputLock(std::cout, OutputRelease);
}

}  // namespace varlok
