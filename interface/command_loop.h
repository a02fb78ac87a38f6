// The engine's command interpreter: one line at a time from standard input,
// or the program's arguments once. The first word selects the command by
// exact, case-sensitive comparison in a fixed test order; handlers read
// their further words from the same line.
#pragma once

#include <iosfwd>
#include <string>

#include "interface/loop_common.h"

namespace varlok {

void commandLoop(const std::string& commandText);

// The "?" help text.
void printHelp(std::ostream& os);

}  // namespace varlok
