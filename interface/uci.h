// UCI set-up commands.
#pragma once

namespace varlok {

// "uci": identification, the visible options and "uciok", as one locked block.
void uciCommand();

}  // namespace varlok
