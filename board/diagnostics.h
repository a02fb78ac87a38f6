// Reports of internal inconsistencies.
//
// The move maker, the move generators, the legality code and the search's
// move picker check a few things that legal play never breaks (a move that
// would take a royal leader, a captive square that matches no carrier, a
// generator disagreeing with another). Should one still happen, its dump
// goes to standard output through reportDiagnostic, the one way such a
// report is written:
// - the whole report is written under the output lock, so it never tears
//   an answer or a search line of another thread;
// - a report that runs into a further inconsistency while it is written
//   (its legal-move lists make moves and test them) only counts the inner
//   one: nothing can report its way back into itself;
// - every report counts in diagnosticReportCount, which the tests read to
//   show that no accepted input ever leads here.
// Nothing of this runs on the paths of legal play.
#pragma once

#include <atomic>
#include <cstdint>
#include <iostream>

#include "platform/output.h"

namespace varlok {

namespace diagnostics_detail {
inline std::atomic<uint64_t> reportCount{0};
inline thread_local int writingDepth = 0;
}  // namespace diagnostics_detail

// The number of reports since the program started (relaxed: a counter).
[[nodiscard]] inline uint64_t diagnosticReportCount() {
    return diagnostics_detail::reportCount.load(std::memory_order_relaxed);
}

// Counts one report and, unless this thread is writing a report already,
// runs write() (which writes to std::cout) under the output lock.
template <class Write>
[[gnu::cold]] void reportDiagnostic(Write&& write) {
    using namespace diagnostics_detail;
    reportCount.fetch_add(1, std::memory_order_relaxed);
    if (writingDepth > 0)
        return;
    ++writingDepth;
    outputLock(std::cout, OutputAcquire);
    write();
    std::cout.flush();
    outputLock(std::cout, OutputRelease);
    --writingDepth;
}

}  // namespace varlok
