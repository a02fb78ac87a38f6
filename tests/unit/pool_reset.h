// Test helper: stops the thread pool and clears what a search start hands
// over, so the next test starts from an engine with no pool and no search.
#pragma once

#include "search/signals.h"
#include "search/thread.h"

namespace varlok::testing {

inline void resetSearchPool() {
    if (!threadPool.threads.empty())
        threadPool.wait_search_done();
    threadPool.exit();
    moveChoice = nullptr;
    searchStates.reset();
    searchSignals.clear();
    searchLimits = SearchLimits{};
}

}  // namespace varlok::testing
