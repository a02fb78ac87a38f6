// The console settings commands: rule switches ("rules"), move times and
// depth limits per side ("mt", "mtb", "skill"/"s", "skillb"/"sb"), the
// message level ("msglevel"), computer-against-computer mode ("cc"), the
// table size ("setmem") and the settings listing ("game").
//
// Each command checks its value and either sets it with an "ok, ..."
// confirmation or refuses it with a message naming the valid range; a
// refused value leaves the setting as it was. Move times are seconds in
// (0, 180] for White and [0, 180] for Black (0: Black uses White's time).
//
// The transposition tables belong to the search, which the rules service
// does not have; the engine installs the two operations the mode switch
// needs (TableControl), and without them the mode is only recorded.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "board/position.h"

namespace varlok {

constexpr double MaxMoveTime = 180.0;  // seconds
constexpr int32_t MaxMessageLevel = 2;

struct TableControl {
    // Sizes the second table to mb MB (the fatal allocation message ends
    // the process when the memory cannot be had).
    void (*sizeSecondTable)(int32_t mb) = nullptr;
    // Frees the second table's memory and makes the main table current.
    void (*releaseSecondTable)() = nullptr;
};

void setTableControl(const TableControl& control);

// "ON" for a non-zero value, else "OFF".
[[nodiscard]] const char* onOffText(int32_t value);

// Level 0..2 from the text (atoi); outside the range the range message is
// written also when not verbose, and nothing changes.
void setMessageLevel(const std::string& text, bool verbose);

// "off" or "0" switches the mode off, any other text on.
void setComputerOnComputer(const std::string& text, bool verbose);

void printRules(std::ostream& os);
void printGameSettings(std::ostream& os);

// The commands, each with the words after its command word.
void moveTimeCommand(std::istream& words);       // "mt"
void blackMoveTimeCommand(std::istream& words);  // "mtb"
void skillCommand(std::istream& words);          // "skill", "s"
void blackSkillCommand(std::istream& words);     // "skillb", "sb"
void computerOnComputerCommand(std::istream& words);  // "cc"
void messageLevelCommand(std::istream& words);   // "msglevel"
void setMemoryCommand(std::istream& words);      // "setmem"
void rulesCommand(Position& pos, std::istream& words);  // "rules"

}  // namespace varlok
