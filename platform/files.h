// Writing a whole text file the way a person expects "create or truncate"
// to behave, without ever leaving it half-written: afterwards the file
// holds either the whole new text or its whole old one, and the outcome
// says which.
//
// The name is followed through symbolic links to the real file, which gets
// the text; the links stay. An existing file must be a regular file that
// the user may write; its permissions are kept. The text goes to a new file
// beside the real one, created exclusively under an unpredictable name, and
// then replaces it in one rename, so a failed write leaves the old text.
// Where the folder takes no new file, or the name cannot be replaced though
// the file may be written (a file mounted on its own), the file is
// rewritten in place: its old text is read into memory first (a file the
// user may read, of at most 16 MiB; any other is left alone), the new text
// is written over it without emptying the file, which is cut to the new
// length only once the whole text is in, and when the new text cannot be
// written whole the old one is written back over the bytes the write
// reached, which held it before. So a write stopped by a file-size limit
// below the old file's size never touches the old bytes past the limit.
// Only when even the write-back fails (a failing disk) is the file left
// with neither text whole, and the outcome says so. A name holding a NUL
// byte names no file the system can open and is refused.
//
// Every file the engine reads, appends to or rewrites passes one test as it
// is opened (by `PlainFile::open`, and by `writeWholeFile` for the file it
// replaces): only a regular file is used. A folder, a device or a pipe
// could hold the opening itself up (a pipe with no other end), never end
// (/dev/zero) or never answer, so it is treated as a file that cannot be
// opened. The name is opened without waiting and the test is made on what
// was opened, never on the name alone, so a file swapped in between cannot
// slip past it.
//
// Sizes and offsets are 64-bit in every build: the 32-bit Linux programs
// are built with 64-bit file offsets, and the Windows ones use the 64-bit
// calls, so a file past 2 GiB is opened, measured and read like any other
// (and refused only where a bound says it is too large).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace varlok {

enum class FileWriteOutcome {
    Written,      // the file holds the new text
    NotCreated,   // no such file may be created or replaced: nothing changed
    NotWritten,   // the text could not be written whole: still no file
    OldTextKept,  // the text could not be written whole: the file holds its old text
    OldTextLost,  // the text could not be written whole, nor the old one back
};

[[nodiscard]] FileWriteOutcome writeWholeFile(const std::string& name, const std::string& text);

// Makes a write past the process's file-size limit (ulimit -f, a
// container's or a service's limit) fail like a write to a full disk,
// where the system would otherwise end the program at once, mid-save and
// without a word. Called first thing by every program that writes files,
// before any other thread exists; the setting is the process's, so every
// thread's writes fail the same way. Systems without such a signal
// (Windows) have nothing to change.
void failWritesPastSizeLimit();

// Whether a name can reach the system whole (it holds no NUL byte).
[[nodiscard]] bool isUsableFileName(const std::string& name);

enum class PlainFileCheck {
    Plain,     // a regular file, now open
    Missing,   // no file can be opened under the name
    NotPlain,  // a folder, a device, a pipe: never read or written
    TooLarge,  // a regular file longer than the bound it was opened with
};

enum class FileAccess {
    ReadBytes,   // read byte for byte
    ReadText,    // read as text (Windows turns CR LF into a line feed)
    AppendText,  // created when missing, written at its end as text
};

// A regular file, opened only after the one test. Reads and writes go
// straight to the system; nothing is buffered.
class PlainFile {
public:
    PlainFile() = default;
    ~PlainFile() { close(); }
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;

    // Closes any open file and opens the named one, keeping it only when
    // it is a regular file of at most maxBytes.
    PlainFileCheck open(const std::string& name, FileAccess access, uint64_t maxBytes = UINT64_MAX);
    void close();
    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }

    // The file's size now; 0 when it cannot be taken.
    [[nodiscard]] uint64_t size() const;

    // Reads up to size bytes from offset (byte-for-byte files) or from
    // where the last read ended (text files, offset unused); the count
    // read, fewer only at the end, or -1 on failure.
    long long read(char* data, size_t size, uint64_t offset);

    // Writes the whole text at the file's end; false when it could not.
    bool append(const std::string& text);

private:
    int fd_ = -1;
    FileAccess access_ = FileAccess::ReadBytes;
};

// The whole text of a regular file of at most maxBytes, read as text.
PlainFileCheck readPlainFile(const std::string& name, uint64_t maxBytes, std::string& text);

// Appends text to a regular file, creating it when missing; false when the
// name is no regular file or the text could not be written.
bool appendToPlainFile(const std::string& name, const std::string& text);

}  // namespace varlok
