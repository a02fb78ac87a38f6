/*
 * Defines the console settings and the loop/search flags; resetConsoleSettings restores each
 * console setting's start value, keeping msgLevel.
 */
#include "interface/settings.h"

namespace varlok {

double defaultMoveTime = StartMoveTime;
double blackMoveTime = 0;
int32_t defaultDepth = 0;
int32_t blackDepth = 0;
int32_t computerOnComputer = 0;
int32_t msgLevel = 0;
bool secondTableAllocated = false;

std::atomic<bool> searchBusy{false};
std::atomic<bool> uciGoActive{false};

void resetConsoleSettings() {
    // A level of 0 or less gives mask 5, level 1 gives 13, and any higher level gives 63.
    msgMask = messageMaskOfLevel(msgLevel);
    computerOnComputer = 0;
    secondTableAllocated = false;
    defaultDepth = 0;
    blackDepth = 0;
    defaultMoveTime = StartMoveTime;
    blackMoveTime = 0;
}

}  // namespace varlok
