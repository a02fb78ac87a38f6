#include "rules_service/command_loop.h"

#include <iostream>
#include <sstream>

#include "board/position.h"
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

void rulesCommandLoop(const std::string& commandText) {
    Position pos;
    if (!startLoopPosition(pos))
        return;

    std::string line;
    std::string word;
    do {
        std::cout.flush();
        line = nextCommandLine(commandText);
        std::istringstream words(line);
        word.clear();
        words >> word;

        if (word == "quit" || word == "stop" || word == "ponderhit") {
            // Nothing to stop: the rules service never searches.
        } else if (word == "ucinewgame") {
            ucinewgameCommand(words);
        } else if (serveSharedCommand(word, words, pos)) {
        } else if (word.empty()) {
            std::cout << "Type ? for help\n";
        } else {
            answerUnknownCommand(line);
        }
    } while (word != "quit" && commandText.empty());
    std::cout.flush();
}

}  // namespace varlok
