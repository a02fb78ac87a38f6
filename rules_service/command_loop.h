// The rules service's command loop: the rules questions of a front end
// ("checklegalitymatedraw", "convertmovestosan", "boardtypes"), the board
// ("d"), options and game options, without a search. It writes nothing
// until it is asked something, and no command is ever refused as busy.
#pragma once

#include <string>

#include "interface/options.h"

namespace varlok {

// Reads standard input line by line until "quit" or its end; a non-empty
// command text runs once as one line instead.
void rulesCommandLoop(const std::string& commandText);

// Change handler of the options whose effect belongs to the engine's
// search or evaluation: the value is stored and nothing else happens.
void ignoreOptionChange(const Option& option);

// The rules service's option handlers: only "Use Debug Log" acts.
[[nodiscard]] OptionHandlers rulesOptionHandlers();

}  // namespace varlok
