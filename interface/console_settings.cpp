/*
 * Carries out the console settings commands: each reads its value word from the rest of the line,
 * checks it, and either writes the shared setting with an "ok" line or prints the valid range and
 * leaves the setting alone. Computer-against-computer mode sizes and frees the second table only
 * through the TableControl callbacks; a missing callback is skipped and the mode is only recorded.
 * setMemoryCommand resizes through the Hash option, then switches the mode off and on again.
 * rulesCommand applies every directive on its line first, and only then recomputes the rule values
 * and prints the rules.
 */
#include "interface/console_settings.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "board/piece.h"
#include "board/rule_settings.h"
#include "board/values.h"
#include "interface/game_files.h"
#include "interface/game_record.h"
#include "interface/loop_common.h"
#include "interface/options.h"
#include "interface/settings.h"

namespace varlok {

namespace {

// Both callbacks are null until setTableControl installs the engine's operations.
TableControl tableControl;

// The next word of the line, empty when there is none.
std::string nextWord(std::istream& words) {
    std::string word;
    words >> word;
    return word;
}

void writeMoveTimeOutOfRange(double t) {
    std::cout << "moveTime (s) is out of range (" << t << ") Valid range[0-" << int(MaxMoveTime) << "s]\n";
}

}  // namespace

void setTableControl(const TableControl& control) { tableControl = control; }

const char* onOffText(int32_t value) { return value ? "ON" : "OFF"; }

void setMessageLevel(const std::string& text, bool verbose) {
    const int32_t n = parseInt(text);
    // The level and its mask are written together, so a refused level changes neither.
    if (n < 0 || n > MaxMessageLevel) {
        std::cout << "Message level must be between [0-" << MaxMessageLevel << "]\n";
        return;
    }
    msgLevel = n;
    msgMask = messageMaskOfLevel(n);
    if (verbose)
        std::cout << "ok, Message level set to " << n << "\n";
}

void setComputerOnComputer(const std::string& text, bool verbose) {
    if (text == "off" || text == "0") {
        computerOnComputer = 0;
        if (verbose)
            std::cout << "ok, computer on computer mode turned off\n";
        // secondTableAllocated stops the release from running on a table that is already freed,
        // and lets the next switch-on size it again.
        if (secondTableAllocated) {
            if (tableControl.releaseSecondTable)
                tableControl.releaseSecondTable();
            secondTableAllocated = false;
        }
        return;
    }
    computerOnComputer = 1;
    const int32_t mb = engineOptions["Hash"];
    if (verbose)
        std::cout << "ok, computer on computer mode turned on, mem size: " << mb << "MB\n";
    // Switching on while a table is held keeps its old size, so a new Hash size reaches the second
    // table only after an off/on cycle.
    if (!secondTableAllocated && tableControl.sizeSecondTable) {
        tableControl.sizeSecondTable(mb);
        secondTableAllocated = true;
    }
}

void printRules(std::ostream& os) {
    os << "\nCurrent game rules:"
       << "\n===================\n";
    for (const RuleDescriptor& rule : RuleTable) {
        // Reads the rule's field through its member pointer, so one loop prints every row of
        // RuleTable.
        const int32_t value = rules.*rule.member;
        os << rule.label;
        // Reach rules show their number and the range 0..MaxReach; switches show ON/OFF with their
        // on word and first off word.
        if (rule.isReach())
            os << value << rule.gap << "..[" << rule.word << "  0-" << MaxReach << "]\n";
        else
            os << onOffText(value) << rule.gap << "..[" << rule.word << "/" << rule.offWords[0] << "]\n";
    }
}

void printGameSettings(std::ostream& os) {
    os << "\nGame settings:"
       << "\n==============\n"
       << "\nGame is currently set to '" << gameTypeName() << "'...\n"
       << "Computer on Computer is set to: " << onOffText(computerOnComputer) << "\n";
    if (defaultDepth != 0)
        os << "Skill level (White): " << defaultDepth << "\n";
    if (defaultMoveTime != 0)
        os << "Move time   (White): " << defaultMoveTime << "s\n";
    if (blackDepth != 0)
        os << "Skill level (Black): " << blackDepth << "\n";
    if (blackMoveTime != 0)
        os << "Move time   (Black): " << blackMoveTime << "s\n";
    printRules(os);
}

void moveTimeCommand(std::istream& words) {
    const std::string word = nextWord(words);
    if (word.empty())
        return;
    // strtod gives 0 for a word that is not a number, so "mt abc" is reported as out of range
    // rather than clearing White's time.
    const double t = std::strtod(word.c_str(), nullptr);
    if (t > 0 && t <= MaxMoveTime) {
        defaultMoveTime = t;
        std::cout << "ok, move time set to " << t << " seconds\n";
    } else {
        writeMoveTimeOutOfRange(t);
    }
}

void blackMoveTimeCommand(std::istream& words) {
    const std::string word = nextWord(words);
    if (word.empty())
        return;
    const double t = std::strtod(word.c_str(), nullptr);
    // Written as a negated test so that a NaN is also refused; 0 is accepted here and means Black
    // uses White's time.
    if (!(t >= 0 && t <= MaxMoveTime)) {
        writeMoveTimeOutOfRange(t);
        return;
    }
    blackMoveTime = t;
    if (t == 0)
        std::cout << "ok, BLACK move time reset, same as white " << defaultMoveTime << " seconds\n";
    else
        std::cout << "ok, BLACK move time set to " << t << " seconds\n";
}

namespace {

void setDepth(std::istream& words, int32_t& depth, const char* resetText, const char* setText) {
    const std::string word = nextWord(words);
    if (word.empty())
        return;
    depth = parseInt(word);
    // Any value at or below 0 becomes 0, which printGameSettings treats as unset and does not
    // list.
    if (depth <= 0) {
        depth = 0;
        std::cout << resetText;
    } else {
        std::cout << setText << depth << "\n";
    }
}

}  // namespace

void skillCommand(std::istream& words) {
    setDepth(words, defaultDepth, "ok, skill level reset to the default skill level\n", "ok, new skill level is ");
}

void blackSkillCommand(std::istream& words) {
    setDepth(words, blackDepth, "ok, skill level for BLACK reset to the default skill level\n",
             "ok, new skill level for BLACK is ");
}

void computerOnComputerCommand(std::istream& words) { setComputerOnComputer(nextWord(words), true); }

void messageLevelCommand(std::istream& words) {
    const std::string word = nextWord(words);
    if (word.empty())
        std::cout << "Message level is currently " << msgLevel << "\n";
    else
        setMessageLevel(word, true);
}

void setMemoryCommand(std::istream& words) {
    const std::string word = nextWord(words);
    // A value not read as a positive number is refused before it reaches the Hash option.
    if (parseInt(word) <= 0) {
        std::cout << "Memory size (MB) must be a positive number\n";
        return;
    }
    // Through the option, so the range check and the resize are the option's own.
    std::istringstream setoption("name Hash value " + word);
    setoptionCommand(setoption);
    std::cout << "Current mem size: " << int32_t(engineOptions["Hash"]) << "MB\n";
    // Switching on alone would keep an allocated second table at its old size, so the mode is
    // cycled to free it and size it again to the new Hash.
    if (computerOnComputer) {
        setComputerOnComputer("off", false);
        setComputerOnComputer("on", false);
    }
}

void rulesCommand(Position& pos, std::istream& words) {
    std::string word;
    if (!(words >> word)) {
        printRules(std::cout);
        return;
    }
    // Several directives may share one line; a reach directive also takes the word after it as its
    // value.
    do {
        const RuleDescriptor* rule = nullptr;
        // No break, so when more than one row accepts the word, the last one in RuleTable is used.
        for (const RuleDescriptor& r : RuleTable)
            if (word == r.word || (!r.isReach() && (word == r.offWords[0] || word == r.offWords[1])))
                rule = &r;
        if (!rule) {
            std::cout << "Unknown directive '" << word << "'\n";
        } else if (!rule->isReach()) {
            // The value held before is put back when the bondsmen check refuses the change.
            const int32_t held = rules.*rule->member;
            // The rule's own word switches it on; either off word switches it off.
            rules.*rule->member = word == rule->word ? 1 : 0;
            // A game that starts without Zarns, or a position in force that
            // has none for a side, is led by its Bondsmen: without them the
            // record no longer replays and the position takes no move. In
            // the console the loop's position is the game's current one.
            if (rule->member == &RuleSettings::bondsmenLeaders
                && refuseWithoutBondsmenLeaders(word, gameRecord, &pos))
                rules.*rule->member = held;
        } else {
            // A missing value or one outside 0..MaxReach leaves the rule as it was and prints the
            // range.
            const int32_t n = parseInt(nextWord(words));
            if (n >= 0 && n <= MaxReach)
                rules.*rule->member = n;
            else
                std::cout << "? " << rule->rangeName << " must be in range [0-" << MaxReach << "]\n";
        }
    } while (words >> word);

    // Rule values are derived once, after all directives on the line are applied, even when some
    // were unknown.
    setRuleValues(pos);
    if (msgLevel > 0)
        displayGame(pos);
    printRules(std::cout);
}

}  // namespace varlok
