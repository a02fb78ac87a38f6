/*
 * Answers "uci" with the identity line and the option list, all under the output lock.
 */
#include "interface/uci.h"

#include <iostream>

#include "interface/io.h"
#include "interface/options.h"

namespace varlok {

void uciCommand() {
    outputLock(std::cout, OutputAcquire) << "id name " << engineIdText(true) << "\n";
    // printOptions starts each option with a line feed, hence the "\n" before "uciok".
    printOptions(std::cout) << "\nuciok" << std::endl;
    outputLock(std::cout, OutputRelease);
}

}  // namespace varlok
