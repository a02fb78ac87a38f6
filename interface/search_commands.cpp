#include "interface/search_commands.h"

#include <iostream>
#include <sstream>
#include <vector>

#include "board/notation.h"
#include "board/values.h"
#include "interface/console_game.h"
#include "interface/game_files.h"
#include "interface/game_record.h"
#include "interface/loop_common.h"
#include "interface/options.h"
#include "interface/position_command.h"
#include "interface/search_limits.h"
#include "interface/settings.h"
#include "search/report.h"
#include "search/signals.h"
#include "search/thread.h"
#include "search/tt.h"

namespace varlok {

std::mutex consoleStateLock;

namespace {

// The console game's side of a search: the move of a console search goes
// into the game record and the backup file, the expected reply becomes the
// hint, and a console search leaves rootPosition at the game's new position.
// A UCI search plays in the front end's position, not in the console game:
// its move is no move of that game, so neither the record nor the backup
// takes it.
class ConsoleGameClient final : public SearchClient {
public:
    void recordMove(const std::string& text) override {
        if (uciGoActive)
            return;
        std::lock_guard<std::mutex> guard(consoleStateLock);
        gameRecord += " " + text;
        saveGame(backupFileName, gameRecord, false);
    }

    void setHint(Move ponder) override {
        std::lock_guard<std::mutex> guard(consoleStateLock);
        hintMove = ponder;
    }

    void rebuildRoot(Position& root) override {
        std::lock_guard<std::mutex> guard(consoleStateLock);
        // Its own queue: the loop's position keeps the one it links into.
        (void)setPositionFromRecord(root, gameRecord, false, searchStates);
    }

    void finished() override {
        std::lock_guard<std::mutex> guard(consoleStateLock);
        onSearchFinished();
    }
};

ConsoleGameClient consoleGameClient;

std::mutex deferredLock;
std::vector<std::function<void()>> deferredActions;

// Reads the word after a limit word into field; false (field unchanged)
// when it is no number of the field's type.
template <typename Field>
bool readLimit(std::istream& words, Field& field) {
    Field value;
    if (!(words >> value))
        return false;
    field = value;
    return true;
}

}  // namespace

SearchSettings searchSettingsFromOptions() {
    SearchSettings s;
    s.time.emergencyMoveHorizon = engineOptions["Emergency Move Horizon"];
    s.time.emergencyBaseTime = engineOptions["Emergency Base Time"];
    s.time.emergencyMoveTime = engineOptions["Emergency Move Time"];
    s.time.minimumThinkingTime = engineOptions["Minimum Thinking Time"];
    s.time.slowMover = engineOptions["Slow Mover"];
    s.time.ponder = int(engineOptions["Ponder"]) != 0;
    s.multiPV = engineOptions["MultiPV"];
    s.skillLevel = engineOptions["Skill Level"];
    s.contempt = engineOptions["Contempt Factor"];
    s.analyseMode = int(engineOptions["UCI_AnalyseMode"]) != 0;
    s.ownBook = int(engineOptions["OwnBook"]) != 0;
    s.bookFile = std::string(engineOptions["Book File"]);
    s.bestBookMove = int(engineOptions["Best Book Move"]) != 0;
    s.useSearchLog = int(engineOptions["Use Search Log"]) != 0;
    s.searchLogFile = std::string(engineOptions["Search Log Filename"]);
    s.sleepingThreads = int(engineOptions["Use Sleeping Threads"]) != 0;
    return s;
}

void goCommand(Position& pos, std::istream& words, SearchLimits& limits, bool uci) {
    // The root's own scores follow the values the search will use, whatever
    // values its position was set up with.
    applyRuleValues(pos);
    searchBusy = true;

    SearchStart start;
    std::string word;
    while (words >> word) {
        if (word == "searchmoves") {
            // Every further word is a move; one that matches no legal move
            // adds NoMove, which allows nothing.
            while (words >> word)
                start.searchMoves.push_back(findLegalMove(pos, word));
            break;
        }
        int32_t* field = word == "wtime"       ? &limits.time[WHITE]
                         : word == "btime"     ? &limits.time[BLACK]
                         : word == "winc"      ? &limits.increment[WHITE]
                         : word == "binc"      ? &limits.increment[BLACK]
                         : word == "movestogo" ? &limits.movesToGo
                         : word == "depth"     ? &limits.depth
                         : word == "movetime"  ? &limits.moveTime
                         : word == "mate"      ? &limits.mate
                                               : nullptr;
        if (field) {
            if (!readLimit(words, *field))
                break;
        } else if (word == "nodes") {
            if (!readLimit(words, limits.nodes))
                break;
        } else if (word == "infinite") {
            limits.infinite = 1;
        } else if (word == "ponder") {
            limits.ponder = 1;
        }
    }

    start.limits = limits;
    start.states = positionStates;
    start.settings = searchSettingsFromOptions();
    start.uci = uci;
    start.client = &consoleGameClient;
    threadPool.start_search(pos, start);
}

void uciGoCommand(Position& pos, std::istream& words) {
    uciGoActive = true;
    goLimits = SearchLimits{};
    goCommand(pos, words, goLimits, true);
}

void stopCommand(const std::string& word) {
    // Before the search's stop point "ponderhit" only ends the ponder.
    if (word == "ponderhit" && !ponderhitStopsSearch())
        return;
    searchSignals.stopRequested.store(true, std::memory_order_release);
    if (!threadPool.threads.empty())
        threadPool.main_thread().wake();
}

void engineUcinewgameCommand(Position& pos, std::istream& words) {
    std::string rest;
    std::getline(words, rest);
    // The loop's position lives as long as the loop.
    whenIdle([&pos, rest] {
        currentTable->clear();
        std::istringstream optionWords(rest);
        ucinewgameCommand(pos, optionWords);
    });
}

void startConsoleSearch(Position& pos, std::istream& words) { goCommand(pos, words, goLimits, false); }

void whenIdle(std::function<void()> action) {
    if (searchBusy) {
        std::lock_guard<std::mutex> guard(deferredLock);
        deferredActions.push_back(std::move(action));
        return;
    }
    // The search may have ended after this line found it running: what it
    // queued was received earlier and goes first.
    runDeferredActions();
    threadPool.wait_search_done();
    action();
}

void waitForEndingSearch() {
    if (searchEnding.load())
        threadPool.wait_search_done();
}

bool searchingForLine(bool runHeld) {
    waitForEndingSearch();
    if (searchBusy.load())
        return true;
    // Only this thread starts searches: none starts before the line is served.
    if (runHeld)
        runDeferredActions();
    return false;
}

void dropDeferredActions() {
    std::lock_guard<std::mutex> guard(deferredLock);
    deferredActions.clear();
}

void runDeferredActions() {
    if (searchBusy)
        return;
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard<std::mutex> guard(deferredLock);
        actions.swap(deferredActions);
    }
    if (actions.empty())
        return;
    // The search has cleared its busy mark; its thread may still be writing
    // its last line.
    threadPool.wait_search_done();
    for (auto& action : actions)
        action();
}

}  // namespace varlok
