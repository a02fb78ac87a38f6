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
#include "search/thread.h"
#include "search/tt.h"

namespace varlok {

void onEvalWeights(const Option&) {
    evalInit(engineOptions["Mobility (Middle Game)"], engineOptions["Mobility (Endgame)"], engineOptions["Space"]);
}

void onHash(const Option& option) { currentTable->resize_mb(uint64_t(int(option))); }

void onClearHash(const Option&) { currentTable->clear(); }

OptionHandlers engineOptionHandlers() {
    OptionHandlers handlers;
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
    // No search runs while "eval" is served, so the table has no other user.
    static const std::unique_ptr<MaterialTable> table = std::make_unique<MaterialTable>();
    const std::string trace = evalTrace(pos, *table);
    outputLock(std::cout, OutputAcquire) << trace << std::endl;
    outputLock(std::cout, OutputRelease);
}

}  // namespace varlok
