/*
 * Builds the rules service's command table from its own rows followed by the shared rows, then
 * runs the shared command loop on one position. Its option handlers act only on the debug log and
 * leave the search and evaluation options without effect.
 */
#include "rules_service/command_loop.h"

#include "board/position.h"
#include "interface/command_table.h"
#include "interface/loop_common.h"

namespace varlok {

void ignoreOptionChange(const Option&) {}

OptionHandlers rulesOptionHandlers() {
    OptionHandlers handlers;
    handlers.useDebugLog = onUseDebugLog;
    handlers.evalWeights = ignoreOptionChange;
    handlers.threadOptions = ignoreOptionChange;
    handlers.hash = ignoreOptionChange;
    handlers.clearHash = ignoreOptionChange;
    return handlers;
}

namespace {

constexpr CommandRow RulesRows[] = {
    // Nothing to stop: the rules service never searches.
    {"quit", {"stop", "ponderhit"}, WhileSearching::Served, [](CommandCall&) { return true; }, {}},
    {"ucinewgame", {}, WhileSearching::Served, serve<ucinewgameCommand>, {}},
};

}  // namespace

void rulesCommandLoop(const std::string& commandText) {
    Position pos;
    // Without a starting position the loop never runs and nothing is written.
    if (!startLoopPosition(pos))
        return;
    // Static, so the joined table is built once, on the first call.
    static const CommandTable table = joinCommandRows({RulesRows, sharedCommandRows()});
    runCommandLoop(pos, commandText, table, {});
}

}  // namespace varlok
