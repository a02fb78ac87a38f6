#include "platform/output.h"

#include <chrono>
#include <iostream>

#include "platform/sync.h"

namespace varlok {

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::ostream& outputLock(std::ostream& os, int action) {
    // Created on first use; function-local statics are initialised once
    // even when two threads arrive together.
    static CriticalSection lock;
    if (action == OutputAcquire)
        lock.enter();
    else if (action == OutputRelease)
        lock.leave();
    return os;
}

void writeLockedLine(const std::string& text) {
    outputLock(std::cout, OutputAcquire) << text << std::endl;
    outputLock(std::cout, OutputRelease);
}

}  // namespace varlok
