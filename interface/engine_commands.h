// Engine-only parts of the command interface: the option handlers and the
// commands that need the evaluation (and later the search). The rules
// service links the shared parts of the interface without these.
#pragma once

#include "board/position.h"
#include "interface/options.h"

namespace varlok {

// The handlers the engine installs in the options table.
[[nodiscard]] OptionHandlers engineOptionHandlers();

// Reads the mobility and space options into the evaluation weights.
void onEvalWeights(const Option& option);

// "Hash": resizes the current table; "Clear Hash": empties it. Both wait
// for the end of a running search.
void onHash(const Option& option);
void onClearHash(const Option& option);

// "Threads", "Min Split Depth", "Max Threads per Split Point": the pool.
void onThreadOptions(const Option& option);

// Lets the console settings size and free the second table.
void installTableControl();

// "eval": the siege scores and the evaluation trace of the game record's
// position, set on the loop's position.
void evalCommand(Position& pos);

}  // namespace varlok
