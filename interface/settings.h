// Console settings of the game a person plays at the console, and the
// flags through which the command loop and a running search talk.
//
// The console settings are reset when the command loop starts; game files
// save and restore them. searchBusy and uciGoActive are read by the command
// thread while a search thread may write them, so they are atomics with
// relaxed ordering: only the flag itself matters, no data travels with it.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/display.h"  // msgMask

namespace varlok {

// The move time of a new session, in seconds.
constexpr double StartMoveTime = 3.0;

extern double defaultMoveTime;  // seconds
extern double blackMoveTime;    // seconds; 0: Black uses defaultMoveTime
extern int32_t defaultDepth;
extern int32_t blackDepth;
extern int32_t computerOnComputer;
extern int32_t msgLevel;
extern bool secondTableAllocated;

[[nodiscard]] constexpr uint32_t messageMaskOfLevel(int32_t level) {
    return level <= 0 ? 5u : level == 1 ? 13u : 63u;
}

// Back to the values a new session starts with; msgLevel itself stays.
void resetConsoleSettings();

extern std::atomic<bool> searchBusy;
extern std::atomic<bool> uciGoActive;

}  // namespace varlok
