// The rules service: answers rules questions about positions and moves for
// a front end. It shares the board code and the command interface's shared
// parts with the engine and has no search, evaluation or threads.
#include <string>

#include "board/bitboard.h"
#include "board/values.h"
#include "interface/io.h"
#include "interface/options.h"
#include "platform/files.h"
#include "rules_service/command_loop.h"

using namespace varlok;

int main(int argc, char* argv[]) {
    // Its input/output log stops at a file-size limit; the service answers on.
    failWritesPastSizeLimit();
    installIoLog();
    initOptions(rulesOptionHandlers());
    initBitboards();
    initKeysAndTables();

    std::string commandText;
    for (int i = 1; i < argc; ++i)
        commandText += std::string(argv[i]) + " ";

    rulesCommandLoop(commandText);
    return 0;
}
