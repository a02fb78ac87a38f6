/*
 * Serves lines against a table of rows. Each line's first word picks a row; rows marked to run
 * during a search are tried first. Otherwise the busy state decides between the busy answer, the
 * row's handler, or the empty-line and unknown-word replies. The file also joins several row
 * tables into one and prints help with "{moveTime}" replaced by the current default.
 */
#include "interface/command_table.h"

#include <iostream>
#include <sstream>

#include "interface/loop_common.h"
#include "interface/settings.h"

namespace varlok {

namespace {

// A linear scan where the first matching row wins. An empty word is not compared with aliases, so
// the empty alias slots of rows with fewer than two aliases never match a blank line.
const CommandRow* findRow(std::span<const CommandRow> rows, const std::string& word) {
    for (const CommandRow& row : rows)
        if (word == row.word || (!word.empty() && (word == row.aliases[0] || word == row.aliases[1])))
            return &row;
    return nullptr;
}

// A row served while a search runs; a locked one holds the console lock.
// The positions it sets up meanwhile leave alone the siege settings that
// the search reads.
bool serveAnyTime(const CommandRow& row, CommandCall& call, const CommandLoopHooks& hooks) {
    if (row.whileSearching == WhileSearching::ServedLocked && hooks.consoleLock) {
        std::lock_guard<std::mutex> guard(*hooks.consoleLock);
        // The flag is set only if a search is running at this moment, and it is cleared again
        // after the handler, all while the console lock is held.
        keepSiegeSettings.store(hooks.searching && hooks.searching(), std::memory_order_relaxed);
        const bool served = row.handler(call);
        keepSiegeSettings.store(false, std::memory_order_relaxed);
        return served;
    }
    // Served rows, and locked rows when no lock was supplied, run without the lock.
    return row.handler(call);
}

}  // namespace

CommandTable joinCommandRows(std::initializer_list<std::span<const CommandRow>> parts) {
    CommandTable table;
    for (const std::span<const CommandRow> part : parts)
        table.insert(table.end(), part.begin(), part.end());
    return table;
}

void runCommandLoop(Position& pos, const std::string& commandText, std::span<const CommandRow> rows,
                    const CommandLoopHooks& hooks) {
    std::string line;
    std::string word;
    do {
        std::cout.flush();
        line = nextCommandLine(commandText);
        std::istringstream words(line);
        word.clear();
        words >> word;
        CommandCall call{word, words, pos};

        // One decision for the line; what waited for the end of the last
        // search comes first.
        const bool searching = hooks.searchingForLine && hooks.searchingForLine(word);

        const CommandRow* row = findRow(rows, word);
        const bool anyTime = row && row->whileSearching != WhileSearching::Refused;
        // If an any-time row's handler declines the line, it falls through to the busy answer or
        // the unknown-word reply. The !anyTime test below keeps that handler from running twice.
        if (anyTime && serveAnyTime(*row, call, hooks))
            continue;
        // Checked after the any-time rows, so while searching, an empty line or an unknown word
        // also gets the busy answer.
        if (searching) {
            hooks.busyAnswer(call);
            continue;
        }
        if (row && !anyTime && row->handler(call))
            continue;
        if (word.empty())
            std::cout << "Type ? for help\n";
        else
            answerUnknownCommand(line);
    } while (word != "quit" && commandText.empty());
    std::cout.flush();
}

void printHelp(std::ostream& os, std::span<const CommandRow> rows) {
    constexpr std::string_view MoveTime = "{moveTime}";
    for (const CommandRow& row : rows) {
        std::string_view help = row.help;
        // Replaces every "{moveTime}" in the help with defaultMoveTime. For example, with
        // defaultMoveTime at 5, "(default {moveTime}s)" prints as "(default 5s)".
        for (size_t at; (at = help.find(MoveTime)) != std::string_view::npos;) {
            os << help.substr(0, at) << defaultMoveTime;
            help.remove_prefix(at + MoveTime.size());
        }
        os << help;
    }
}

}  // namespace varlok
