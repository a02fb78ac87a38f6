// Identification, the wall clock, the process-wide output lock and the
// input/output log.
//
// Lines that a front end parses ("readyok", the "uci" answer, search
// "info"/"bestmove" lines, ...) are written under the output lock so lines
// of the command thread and of search threads never interleave:
//     outputLock(std::cout, OutputAcquire) << "readyok" << std::endl;
//     outputLock(std::cout, OutputRelease);
// The input/output log copies every character read from standard input and
// written to standard output into "io_log.txt", each line prefixed with
// ">> " (read) or "<< " (written).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace varlok {

extern const std::string engineVersion;

// "Zarn 0.25[ 64bit] by <author>", or with "\nid author " for the uci answer.
[[nodiscard]] std::string engineIdText(bool forUci);

// Milliseconds since 1 January 1970 (UTC).
[[nodiscard]] int64_t nowMs();

enum OutputLockAction { OutputAcquire = 0, OutputRelease = 1 };

// Acquires (0) or releases (1) the output lock; any other action does
// nothing. Returns the stream so it can stand inside an output expression.
std::ostream& outputLock(std::ostream& os, int action);

// Writes one whole line under the output lock: the text, a line end, flush.
void writeLockedLine(const std::string& text);

// Switches the input/output log on or off.
void startIoLog(bool on);

}  // namespace varlok
