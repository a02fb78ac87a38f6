// Identification and the input/output log; the wall clock and the output
// lock come from the platform layer.
//
// The input/output log copies every character read from standard input and
// written to standard output into "io_log.txt", each line prefixed with
// ">> " (read) or "<< " (written). A line goes into the log whole once its
// line end has passed, so lines read while a search writes stay apart from
// the lines written.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "platform/output.h"

namespace varlok {

extern const std::string engineVersion;

// "Zarn 0.25[ 64bit] by <author>", or with "\nid author " for the uci answer.
[[nodiscard]] std::string engineIdText(bool forUci);

// Puts the log's pass-through buffers under standard input and output. Called
// once at start-up, before any other thread exists: the buffers then stay for
// the whole run, so the log may be switched while a search writes.
void installIoLog();

// Switches the input/output log on or off; safe while other threads write.
void startIoLog(bool on);

}  // namespace varlok
