#include <iostream>
#include <string>

#include "board/bitboard.h"
#include "board/values.h"
#include "interface/command_loop.h"
#include "interface/engine_commands.h"
#include "interface/io.h"
#include "interface/options.h"

using namespace varlok;

int main(int argc, char* argv[]) {
    std::cout << engineIdText(false) << std::endl;

    initOptions(engineOptionHandlers());
    initBitboards();
    initKeysAndTables();
    onEvalWeights(engineOptions["Space"]);

    std::string commandText;
    for (int i = 1; i < argc; ++i)
        commandText += std::string(argv[i]) + " ";

    commandLoop(commandText);
    return 0;
}
