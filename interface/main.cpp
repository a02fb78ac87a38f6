#include <iostream>
#include <string>

#include "interface/command_loop.h"
#include "interface/io.h"
#include "interface/options.h"

using namespace varlok;

int main(int argc, char* argv[]) {
    std::cout << engineIdText(false) << std::endl;

    OptionHandlers handlers;
    handlers.useDebugLog = onUseDebugLog;
    initOptions(handlers);

    std::string commandText;
    for (int i = 1; i < argc; ++i)
        commandText += std::string(argv[i]) + " ";

    commandLoop(commandText);
    return 0;
}
