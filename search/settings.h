// What the engine's options tell the search, as typed values.
//
// The command interface fills a SearchSettings record from its options and
// hands it to every search start, which copies it: an option changed while
// a search runs reaches only the next search. Tests and the benchmark build
// a record directly. The pool's size and split options go to
// ThreadPool::configure instead, since they change the threads themselves.
#pragma once

#include <cstdint>
#include <string>

namespace varlok {

// The clock reserve of the time budget.
struct TimeOptions {
    int32_t emergencyMoveHorizon = 40;  // moves the reserve is kept for
    int32_t emergencyBaseTime = 200;    // ms kept back in any case
    int32_t emergencyMoveTime = 70;     // ms kept back per move up to the horizon
    int32_t minimumThinkingTime = 20;   // ms added to every share
    int32_t slowMover = 100;            // percent of the normal share
    bool ponder = true;                 // the engine thinks on the opponent's time
};

struct SearchSettings {
    TimeOptions time;
    int32_t multiPV = 1;          // principal lines shown
    int32_t skillLevel = 20;      // 20: full strength
    int32_t contempt = 0;         // percent of a Sword a draw is worth to the root side's opponent
    bool analyseMode = false;     // contempt ignored
    bool ownBook = true;          // book and random opening moves allowed
    std::string bookFile = "book.bin";
    bool bestBookMove = false;
    bool useSearchLog = false;
    std::string searchLogFile = "SearchLog.txt";
    bool sleepingThreads = true;  // idle threads sleep during a search
};

}  // namespace varlok
