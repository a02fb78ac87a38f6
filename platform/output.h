// The wall clock and the process-wide output lock.
//
// Lines that a front end parses ("readyok", the "uci" answer, search
// "info"/"bestmove" lines, ...) are written under the output lock so lines
// of the command thread and of search threads never interleave:
//     outputLock(std::cout, OutputAcquire) << "readyok" << std::endl;
//     outputLock(std::cout, OutputRelease);
// The lock lives below every subsystem, so the search reports through it
// without depending on the command interface.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace varlok {

// Milliseconds since 1 January 1970 (UTC).
[[nodiscard]] int64_t nowMs();

enum OutputLockAction { OutputAcquire = 0, OutputRelease = 1 };

// Acquires (0) or releases (1) the output lock; any other action does
// nothing. Returns the stream so it can stand inside an output expression.
std::ostream& outputLock(std::ostream& os, int action);

// Writes one whole line under the output lock: the text, a line end, flush.
void writeLockedLine(const std::string& text);

}  // namespace varlok
