// The engine's command loop: the shared loop (interface/command_table.h)
// with the engine's rows, the shared rows and the debug rows. While a
// search runs, "quit", "stop", "ponderhit", "ucinewgame" and the shared
// rows are served; any other line is answered that the side to move is
// still moving, and "q" then stops the search.
#pragma once

#include <string>

namespace varlok {

void commandLoop(const std::string& commandText);

}  // namespace varlok
