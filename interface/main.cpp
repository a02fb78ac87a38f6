#include <iostream>
#include <string>

#include "board/bitboard.h"
#include "board/values.h"
#include "interface/command_loop.h"
#include "interface/engine_commands.h"
#include "interface/io.h"
#include "interface/options.h"
#include "platform/files.h"
#include "search/move_choice.h"
#include "search/tables.h"
#include "search/thread.h"
#include "search/tt.h"

using namespace varlok;

int main(int argc, char* argv[]) {
    // Before any write: a save, backup.txt or a log past a file-size limit
    // then fails with its message, and the engine plays on.
    failWritesPastSizeLimit();
    installIoLog();
    std::cout << engineIdText(false) << std::endl;

    initOptions(engineOptionHandlers());
    initBitboards();
    initKeysAndTables();
    init_search_tables();
    onEvalWeights(engineOptions["Space"]);
    installTableControl();
    moveChoice = choose_move;
    onThreadOptions(engineOptions["Threads"]);
    threadPool.init();
    currentTable->resize_mb(uint64_t(int(engineOptions["Hash"])));

    std::string commandText;
    for (int i = 1; i < argc; ++i)
        commandText += std::string(argv[i]) + " ";

    commandLoop(commandText);
    threadPool.exit();
    return 0;
}
