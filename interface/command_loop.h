// The engine's command interpreter: one line at a time from standard input,
// or the program's arguments once. The first word selects the command by
// exact, case-sensitive comparison in a fixed test order; handlers read
// their further words from the same line.
#pragma once

#include <iosfwd>
#include <string>

namespace varlok {

void commandLoop(const std::string& commandText);

// Reads one line of standard input and drops it.
void waitForLine();

// The "?" help text.
void printHelp(std::ostream& os);

// Answer to a line whose first word matched no command.
void answerUnknownCommand(const std::string& line);

}  // namespace varlok
