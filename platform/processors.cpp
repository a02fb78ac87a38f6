#include "platform/sync.h"

namespace varlok {

// Kept apart from the thread code so that a program which only asks for the
// processor count (the rules service) links no thread code.
int processorCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(n);
}

}  // namespace varlok
