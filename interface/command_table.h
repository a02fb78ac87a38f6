// The command loop both programs run: one line at a time from standard
// input, or the program's arguments once, until "quit". Each program gives
// its commands as a table of rows {word, aliases, served while a search
// runs, handler, help}; the loop selects the row whose word or alias equals
// the line's first word (exact, case-sensitive) and the handler reads the
// further words from the same line.
//
// While a search runs, only the rows marked as served then are served;
// every other line, also an empty one or an unknown word, gets the
// program's busy answer. The "?" help is the help texts of the rows in
// table order, so a row and its help line are written together.
//
// The loop itself knows nothing of searches: a program that searches gives
// the busy test, the decision for each line, the busy answer and the lock
// that the rows reading its console game must hold (Hooks), so the rules
// service links this without any search code.
//
// Whether a line meets a running search is decided once, as the line is
// read, by the same call that runs what waited for the end of the last
// search: asked apart, a search ending between the two would let the line
// be served as idle before those changes.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "board/position.h"

namespace varlok {

// What a handler works on: the command word as typed, the rest of the
// line, and the loop's position.
struct CommandCall {
    const std::string& word;
    std::istream& words;
    Position& pos;
};

// False when the handler declines the line ("perft" without a depth): the
// line is then answered as one whose word matched no row.
using CommandHandler = bool (*)(CommandCall& call);

enum class WhileSearching : uint8_t {
    Refused,       // answered with the busy answer while a search runs
    Served,        // served at any time
    ServedLocked,  // served at any time, holding the console lock: it reads the
                   // console game that the end of a search writes
};

struct CommandRow {
    std::string_view word;
    std::array<std::string_view, 2> aliases;
    WhileSearching whileSearching;
    CommandHandler handler;
    // Lines of the "?" help, empty for none. "{moveTime}" stands for the
    // current default move time.
    std::string_view help;
};

using CommandTable = std::vector<CommandRow>;

// One table from several in the order given (built once, when a loop starts).
[[nodiscard]] CommandTable joinCommandRows(std::initializer_list<std::span<const CommandRow>> parts);

struct CommandLoopHooks {
    bool (*searching)() = nullptr;  // whether a search runs now; null: the program never searches
    // Called once for each line read, before it is served: whether the line
    // meets a running search. When none runs, what waited for the end of
    // the last one is done first; only the command thread starts searches,
    // so an idle answer still holds when the line is served.
    bool (*searchingForLine)(const std::string& word) = nullptr;
    void (*busyAnswer)(CommandCall& call) = nullptr;  // the answer to a refused line
    std::mutex* consoleLock = nullptr;                // held by the ServedLocked rows
};

// Serves lines until "quit" (the end of input reads as "quit"); a non-empty
// command text is served once as one line instead.
void runCommandLoop(Position& pos, const std::string& commandText, std::span<const CommandRow> rows,
                    const CommandLoopHooks& hooks);

// The "?" help of the rows.
void printHelp(std::ostream& os, std::span<const CommandRow> rows);

// A handler that runs a command function taking (Position&, std::istream&),
// (std::istream&), (Position&) or nothing, and always serves the line.
template <auto Command>
bool serve(CommandCall& call) {
    using F = decltype(Command);
    if constexpr (std::is_invocable_v<F, Position&, std::istream&>)
        Command(call.pos, call.words);
    else if constexpr (std::is_invocable_v<F, std::istream&>)
        Command(call.words);
    else if constexpr (std::is_invocable_v<F, Position&>)
        Command(call.pos);
    else
        Command();
    return true;
}

}  // namespace varlok
