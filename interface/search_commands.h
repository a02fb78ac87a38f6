// The engine's commands that start, steer and measure searches: "go" and
// its body shared with the console "g", "stop"/"ponderhit"/"quit",
// "ucinewgame", and the options a running search must not see change.
//
// Changes to what a running search uses (the table's size and contents, the
// rules, the pool) wait until no search runs: whenIdle runs such a change
// at once when the engine is idle (after any still queued), else queues it.
// The command loop decides for each line it reads whether a search runs
// (searchingForLine), and the same decision that finds the engine idle runs
// the queue first: every queued change comes before any command read after
// it. "quit" drops the queue: nothing would use it.
//
// A search that has chosen its move writes "bestmove" and the console's
// result lines, then clears its busy mark. A line read meanwhile waits for
// that end (waitForEndingSearch), so a command sent as soon as "bestmove"
// arrives is served, after those lines.
//
// The console game is shared between the command thread ("d" and the tool
// commands, served during a search) and the end of a search, which appends
// its move to the game record: both hold consoleStateLock while they touch
// it.
#pragma once

#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>

#include "board/position.h"
#include "search/limits.h"
#include "search/settings.h"

namespace varlok {

extern std::mutex consoleStateLock;

// The search settings the current options give.
[[nodiscard]] SearchSettings searchSettingsFromOptions();

// Body of "go" and "g": rule values, busy mark, the limit words of the
// rest of the line, then the search start. uci selects the answer form.
void goCommand(Position& pos, std::istream& words, SearchLimits& limits, bool uci);

// "go": a UCI search from cleared limits.
void uciGoCommand(Position& pos, std::istream& words);

// "stop", "ponderhit" and "quit".
void stopCommand(const std::string& word);

// "ucinewgame" with optional game options: waits for an idle engine.
void engineUcinewgameCommand(Position& pos, std::istream& words);

// Starts the console search ("g") with goLimits and further limit words.
void startConsoleSearch(Position& pos, std::istream& words);

// Runs the action now when no search runs, after the actions still queued,
// else queues it for the end of the search: actions run in the order given.
// Called on the command loop's thread only.
void whenIdle(std::function<void()> action);

// Waits for the end of a search that is writing its last lines, so that the
// line just read is neither refused as busy nor answered inside them; returns
// at once otherwise. searchingForLine calls it before every line.
void waitForEndingSearch();

// Runs the queued actions when no search runs.
void runDeferredActions();

// The command loop's decision for a line just read: waits for a search that
// is writing its last lines, then answers whether a search runs. When none
// does, the queued actions run first (unless runHeld is false: "quit"), so
// that the line, served as idle, follows them.
[[nodiscard]] bool searchingForLine(bool runHeld);

// Forgets the queued actions: after "quit" nothing would use what they do.
void dropDeferredActions();

}  // namespace varlok
