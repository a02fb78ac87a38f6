// Writing a whole text file the way a person expects "create or truncate"
// to behave, without ever leaving it half-written.
//
// The name is followed through symbolic links to the real file, which gets
// the text; the links stay. An existing file must be a regular file that
// the user may write; its permissions are kept. The text goes to a new file
// beside the real one, created exclusively under an unpredictable name, and
// then replaces it in one rename, so a failed write leaves the old text.
// Only when that folder can take no new file but the file itself is
// writable is the file rewritten in place. A name holding a NUL byte names
// no file the system can open and is refused.
#pragma once

#include <string>

namespace varlok {

enum class FileWriteOutcome {
    Written,
    NotCreated,  // no such file may be created or replaced: nothing changed
    NotWritten,  // the text could not be written whole
};

[[nodiscard]] FileWriteOutcome writeWholeFile(const std::string& name, const std::string& text);

// Whether a name can reach the system whole (it holds no NUL byte).
[[nodiscard]] bool isUsableFileName(const std::string& name);

}  // namespace varlok
