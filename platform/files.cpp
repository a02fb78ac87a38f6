#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace varlok {

namespace fs = std::filesystem;

namespace {

// The few descriptor calls that differ between the systems. Files are
// written as text, so Windows ends their lines with CR LF as its own
// programs expect.
#ifdef _WIN32
int openFlags(FileAccess access) {
    switch (access) {
    case FileAccess::ReadBytes:
        return _O_RDONLY | _O_BINARY;
    case FileAccess::ReadText:
        return _O_RDONLY | _O_TEXT;
    case FileAccess::AppendText:
        return _O_WRONLY | _O_APPEND | _O_CREAT | _O_TEXT;
    }
    return _O_RDONLY | _O_BINARY;
}
// A file to be replaced is opened to be read and written byte for byte,
// or only written when the user may not read it.
constexpr int RewriteFlags = _O_RDWR | _O_BINARY;
constexpr int WriteOnlyFlags = _O_WRONLY | _O_BINARY;
int openDescriptor(const fs::path& p, int flags) { return _wopen(p.c_str(), flags, _S_IREAD | _S_IWRITE); }
// A folder cannot be opened at all: it answers as a file without access.
bool refusedAsNotPlain(const fs::path& p) {
    std::error_code ec;
    return errno == EACCES && fs::is_directory(p, ec);
}
bool isRegularFile(int fd) {
    struct _stat64 s;
    return _fstat64(fd, &s) == 0 && (s.st_mode & _S_IFMT) == _S_IFREG;
}
uint64_t fileSize(int fd) {
    struct _stat64 s;
    return _fstat64(fd, &s) == 0 && s.st_size > 0 ? uint64_t(s.st_size) : 0;
}
long long readSome(int fd, char* data, size_t size, bool atOffset, uint64_t offset) {
    if (atOffset && _lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0)
        return -1;
    return _read(fd, data, unsigned(std::min<size_t>(size, 1u << 30)));
}
long long writeSome(int fd, const char* data, size_t size) {
    return _write(fd, data, unsigned(std::min<size_t>(size, 1u << 30)));
}
bool rewindToStart(int fd) { return _lseeki64(fd, 0, SEEK_SET) == 0; }
long long currentOffset(int fd) { return _telli64(fd); }
// The old text is read and written back byte for byte, the new one as text.
void useTextMode(int fd, bool text) { _setmode(fd, text ? _O_TEXT : _O_BINARY); }
bool cutTo(int fd, uint64_t length) { return _chsize_s(fd, static_cast<long long>(length)) == 0; }
bool flushToDisk(int fd) { return _commit(fd) == 0; }
void copyOwnerAndMode(int, int) {}  // the target is writable, so the new file's attributes already match
// Windows replaces no file that is still open.
constexpr bool CloseBeforeReplacing = true;
int closeFile(int fd) { return _close(fd); }
int createExclusively(const fs::path& p) {
    return _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT, _S_IREAD | _S_IWRITE);
}
#else
int openFlags(FileAccess access) {
    switch (access) {
    case FileAccess::ReadBytes:
    case FileAccess::ReadText:
        return O_RDONLY;
    case FileAccess::AppendText:
        return O_WRONLY | O_APPEND | O_CREAT;
    }
    return O_RDONLY;
}
constexpr int RewriteFlags = O_RDWR;
constexpr int WriteOnlyFlags = O_WRONLY;
// Without O_NONBLOCK the opening of a pipe waits for the other end.
int openDescriptor(const fs::path& p, int flags) {
    return ::open(p.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}
// A folder opened for writing, or a pipe without a reader opened for
// writing without waiting.
bool refusedAsNotPlain(const fs::path&) { return errno == EISDIR || errno == ENXIO; }
bool isRegularFile(int fd) {
    struct stat s;
    return fstat(fd, &s) == 0 && S_ISREG(s.st_mode);
}
uint64_t fileSize(int fd) {
    struct stat s;
    return fstat(fd, &s) == 0 && s.st_size > 0 ? uint64_t(s.st_size) : 0;
}
long long readSome(int fd, char* data, size_t size, bool atOffset, uint64_t offset) {
    return atOffset ? ::pread(fd, data, size, off_t(offset)) : ::read(fd, data, size);
}
long long writeSome(int fd, const char* data, size_t size) { return ::write(fd, data, size); }
bool rewindToStart(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0; }
long long currentOffset(int fd) { return ::lseek(fd, 0, SEEK_CUR); }
void useTextMode(int, bool) {}
bool cutTo(int fd, uint64_t length) { return ftruncate(fd, off_t(length)) == 0; }
bool flushToDisk(int fd) { return fsync(fd) == 0; }
// The new file takes the place of the old one, so it takes its owner where
// the user may give it (a failure leaves the user's own) and its permissions.
void copyOwnerAndMode(int from, int to) {
    struct stat s;
    if (fstat(from, &s) != 0)
        return;
    if (fchown(to, s.st_uid, s.st_gid) != 0) {
    }
    if (fchmod(to, s.st_mode & 07777) != 0) {
    }
}
constexpr bool CloseBeforeReplacing = false;
int closeFile(int fd) { return ::close(fd); }
int createExclusively(const fs::path& p) {
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
}
#endif

// The one test every file passes: opened without waiting on whatever the
// name holds, then kept only when the opened object is a regular file, and
// from then on read and written as usual (waiting means nothing for one).
int openPlain(const fs::path& p, int flags, PlainFileCheck& check) {
    const int fd = openDescriptor(p, flags);
    if (fd < 0) {
        check = refusedAsNotPlain(p) ? PlainFileCheck::NotPlain : PlainFileCheck::Missing;
        return -1;
    }
    if (!isRegularFile(fd)) {
        closeFile(fd);
        check = PlainFileCheck::NotPlain;
        return -1;
    }
#ifndef _WIN32
    const int status = fcntl(fd, F_GETFL);
    if (status != -1)
        (void)fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
#endif
    check = PlainFileCheck::Plain;
    return fd;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const long long n = writeSome(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Follows a chain of symbolic links to the file it names (which need not
// exist yet). False for a chain that loops or cannot be read.
bool followLinks(fs::path& p) {
    constexpr int MaxLinks = 40;
    for (int hop = 0; hop < MaxLinks; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec)))
            return true;
        const fs::path link = fs::read_symlink(p, ec);
        if (ec)
            return false;
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    return false;
}

// A new file in the folder, under a name nobody can guess in advance, so a
// planted file or link can never be written through. -1 when the folder
// takes no new file.
int createTemporaryIn(const fs::path& folder, fs::path& temp) {
    std::random_device entropy;
    const auto clock = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const uint64_t r = ((uint64_t(entropy()) << 32) ^ entropy() ^ (clock * 0x9E3779B97F4A7C15ULL)) + attempt;
        char name[40];
        std::snprintf(name, sizeof name, ".varlok-%016llx.tmp", static_cast<unsigned long long>(r));
        temp = folder / name;
        const int fd = createExclusively(temp);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The longest old text kept in memory while a file is rewritten in place;
// a longer file is not rewritten there, as its text could not be put back.
constexpr uint64_t MaxKeptBytes = uint64_t(1) << 24;

// The whole text of an open file, from its start; false when it cannot be
// read or is longer than can be kept.
bool readOldText(int fd, std::string& old) {
    if (fileSize(fd) > MaxKeptBytes || !rewindToStart(fd))
        return false;
    useTextMode(fd, false);
    old.clear();
    char chunk[1 << 14];
    for (;;) {
        const long long n = readSome(fd, chunk, sizeof chunk, false, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        old.append(chunk, size_t(n));
        if (old.size() > MaxKeptBytes)
            return false;
    }
}

// Rewrites an open file (read and written when readable) in place, and
// closes it. Its old text is kept in memory first. The new text is written
// over the old one, and the file is cut to the new length only once the
// whole text is in: the file is never emptied first, so a write stopped
// part way (by a file-size limit below the old file's size, say) has
// changed only the bytes it reached. The old text is then written back
// over those bytes alone, which held it before, and the file cut back to
// the old length where the new text had grown it; old bytes past a
// file-size limit are never written, so they never need to be. A file
// whose text cannot be kept is left alone.
FileWriteOutcome rewriteInPlace(int fd, bool readable, const std::string& text) {
    std::string old;
    if (!readable || !readOldText(fd, old)) {
        closeFile(fd);
        return FileWriteOutcome::NotCreated;
    }
    useTextMode(fd, true);
    bool ok = rewindToStart(fd) && writeAll(fd, text);
    const long long end = currentOffset(fd);
    ok = ok && end >= 0 && cutTo(fd, uint64_t(end)) && flushToDisk(fd);
    if (ok) {
        closeFile(fd);
        return FileWriteOutcome::Written;
    }

    // The bytes to put back: those the new text reached, or the whole old
    // text where the file was already cut below its old length (only the
    // flush comes after the cut) or where it is not known how far it got.
    // Cutting to the old length changes nothing unless the new text grew
    // the file, and is allowed past a size limit, as it never grows it.
    const long long reached = currentOffset(fd);
    size_t restore = old.size();
    if (reached >= 0 && fileSize(fd) >= old.size())
        restore = size_t(std::min<uint64_t>(uint64_t(reached), old.size()));
    useTextMode(fd, false);
    const bool restored = rewindToStart(fd) && writeAll(fd, old.substr(0, restore)) && cutTo(fd, old.size())
                          && flushToDisk(fd);
    closeFile(fd);
    return restored ? FileWriteOutcome::OldTextKept : FileWriteOutcome::OldTextLost;
}

}  // namespace

void failWritesPastSizeLimit() {
#ifdef SIGXFSZ
    // Ignored, the signal leaves the write to fail with "file too large",
    // which every writer already handles as a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool isUsableFileName(const std::string& name) { return name.find('\0') == std::string::npos; }

FileWriteOutcome writeWholeFile(const std::string& name, const std::string& text) {
    if (name.empty() || !isUsableFileName(name))
        return FileWriteOutcome::NotCreated;
    fs::path target(name);
    if (!followLinks(target))
        return FileWriteOutcome::NotCreated;

    // An existing file must be a regular file the user may write.
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    const bool exists = fs::exists(status);
    if ((ec && !exists && status.type() != fs::file_type::not_found) || (exists && !fs::is_regular_file(status)))
        return FileWriteOutcome::NotCreated;
    // The file to be replaced, opened once: read as well as written where
    // the user may, so that it can be rewritten in place.
    int existing = -1;
    bool readable = false;
    if (exists) {
        PlainFileCheck check;
        existing = openPlain(target, RewriteFlags, check);
        readable = existing >= 0;
        if (existing < 0 && check == PlainFileCheck::Missing)
            existing = openPlain(target, WriteOnlyFlags, check);
        if (existing < 0)
            return FileWriteOutcome::NotCreated;
    }

    fs::path temp;
    const int fd = createTemporaryIn(target.parent_path(), temp);
    if (fd < 0) {
        // The folder takes no new file, but the file may be written: in place.
        return existing < 0 ? FileWriteOutcome::NotCreated : rewriteInPlace(existing, readable, text);
    }
    if (existing >= 0) {
        copyOwnerAndMode(existing, fd);
        if (CloseBeforeReplacing) {
            closeFile(existing);
            existing = -1;
        }
    }
    bool ok = writeAll(fd, text) && flushToDisk(fd);
    ok = closeFile(fd) == 0 && ok;
    if (ok)
        fs::rename(temp, target, ec);
    if (ok && !ec) {
        if (existing >= 0)
            closeFile(existing);
        return FileWriteOutcome::Written;
    }
    std::error_code removed;
    fs::remove(temp, removed);
    if (!ok) {
        if (existing >= 0)
            closeFile(existing);
        return exists ? FileWriteOutcome::OldTextKept : FileWriteOutcome::NotWritten;
    }

    // The text fitted, but the name could not be replaced, as with a file
    // mounted on its own: in place, when the file may be written.
    if (!exists)
        return FileWriteOutcome::NotCreated;
    if (existing < 0) {
        PlainFileCheck check;
        existing = openPlain(target, RewriteFlags, check);
        readable = existing >= 0;
        if (existing < 0)
            return FileWriteOutcome::NotCreated;
    }
    return rewriteInPlace(existing, readable, text);
}

PlainFileCheck PlainFile::open(const std::string& name, FileAccess access, uint64_t maxBytes) {
    close();
    if (name.empty() || !isUsableFileName(name))
        return PlainFileCheck::Missing;
    PlainFileCheck check;
    const int fd = openPlain(fs::path(name), openFlags(access), check);
    if (fd < 0)
        return check;
    if (fileSize(fd) > maxBytes) {
        closeFile(fd);
        return PlainFileCheck::TooLarge;
    }
    fd_ = fd;
    access_ = access;
    return PlainFileCheck::Plain;
}

void PlainFile::close() {
    if (fd_ >= 0)
        closeFile(fd_);
    fd_ = -1;
}

uint64_t PlainFile::size() const { return fd_ >= 0 ? fileSize(fd_) : 0; }

long long PlainFile::read(char* data, size_t size, uint64_t offset) {
    if (fd_ < 0)
        return -1;
    const bool atOffset = access_ == FileAccess::ReadBytes;
    size_t done = 0;
    while (done < size) {
        const long long n = readSome(fd_, data + done, size - done, atOffset, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return static_cast<long long>(done);
}

bool PlainFile::append(const std::string& text) { return fd_ >= 0 && writeAll(fd_, text); }

PlainFileCheck readPlainFile(const std::string& name, uint64_t maxBytes, std::string& text) {
    text.clear();
    PlainFile file;
    const PlainFileCheck check = file.open(name, FileAccess::ReadText, maxBytes);
    if (check != PlainFileCheck::Plain)
        return check;
    // A file that grows while it is read still ends at the bound.
    char chunk[1 << 16];
    for (;;) {
        const long long n = file.read(chunk, sizeof chunk, 0);
        if (n < 0)
            return PlainFileCheck::Missing;
        if (n == 0)
            return PlainFileCheck::Plain;
        text.append(chunk, size_t(n));
        if (text.size() > maxBytes) {
            text.clear();
            return PlainFileCheck::TooLarge;
        }
    }
}

bool appendToPlainFile(const std::string& name, const std::string& text) {
    PlainFile file;
    return file.open(name, FileAccess::AppendText) == PlainFileCheck::Plain && file.append(text);
}

}  // namespace varlok
