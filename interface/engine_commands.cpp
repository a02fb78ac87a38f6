#include "interface/engine_commands.h"

#include <iostream>
#include <memory>

#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/weights.h"
#include "interface/console_settings.h"
#include "interface/game_record.h"
#include "interface/io.h"
#include "interface/position_command.h"
#include "interface/search_commands.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"

namespace varlok {

void onEvalWeights(const Option&) {
    evalInit(engineOptions["Mobility (Middle Game)"], engineOptions["Mobility (Endgame)"], engineOptions["Space"]);
}

// No search runs here: "setoption" keeps a change received during a search,
// handler and all, until the search has ended, and the console's "setmem"
// and "bench" are refused while one runs.
void onHash(const Option& option) { currentTable->resize_mb(uint64_t(int(option))); }

void onClearHash(const Option&) { currentTable->clear(); }

void onThreadOptions(const Option&) {
    threadPool.configure(engineOptions["Threads"], engineOptions["Min Split Depth"],
                         engineOptions["Max Threads per Split Point"]);
}

OptionHandlers engineOptionHandlers() {
    OptionHandlers handlers;
    handlers.afterSearch = whenIdle;
    handlers.useDebugLog = onUseDebugLog;
    handlers.evalWeights = onEvalWeights;
    handlers.threadOptions = onThreadOptions;
    handlers.hash = onHash;
    handlers.clearHash = onClearHash;
    return handlers;
}

void installTableControl() {
    TableControl control;
    control.sizeSecondTable = [](int32_t mb) { secondTable.resize_mb(uint64_t(mb)); };
    control.releaseSecondTable = [] {
        secondTable.resize_mb(0);
        currentTable = &mainTable;
    };
    setTableControl(control);
}

void evalCommand(Position& pos) {
    setPositionFromRecord(pos, gameRecord, true, positionStates);
    writeSiegeScores(pos, std::cout);
    // Like a search start, "eval" leaves its position in rootPosition.
    copyPosition(rootPosition, pos);
    rootPosition.initialState = *pos.st;
    rootPosition.st = &rootPosition.initialState;
    rootPosition.ownerThread = nullptr;
    refreshMaterialTables();
    const std::string trace = evalTrace(pos, materialTableOf(pos));
    outputLock(std::cout, OutputAcquire) << trace << std::endl;
    outputLock(std::cout, OutputRelease);
}

}  // namespace varlok
