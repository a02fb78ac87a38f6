// How a search hands its result back to whoever started it.
//
// The search writes its own protocol lines ("info", "bestmove") and console
// result lines; what it does to the game around it goes through a
// SearchClient: the console game records the move and writes its backup,
// the benchmark records nothing. A search started without a client touches
// nothing outside the search.
//
// A SearchStart is everything one search start needs; the search keeps a
// copy (activeSearch) for the whole search, so the caller's record may
// change at once.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"
#include "board/state_queue.h"
#include "board/types.h"
#include "search/limits.h"
#include "search/settings.h"

namespace varlok {

class SearchClient {
public:
    virtual ~SearchClient() = default;

    // The chosen move, played out on the root; text is its move text without
    // capture mark. Called for every move the search plays.
    virtual void recordMove(const std::string& text) { (void)text; }

    // The reply the engine expects (NoMove when none).
    virtual void setHint(Move ponder) { (void)ponder; }

    // A console search whose game goes on: set root to the game after the move.
    virtual void rebuildRoot(Position& root) { (void)root; }

    // The search is over: its last lines, "bestmove" among them, are out.
    // A command read after those lines waits for this end (the search is
    // marked as ending first), so it never finds the engine busy.
    virtual void finished() {}
};

struct SearchStart {
    SearchLimits limits;
    std::vector<Move> searchMoves;  // empty: every legal move
    StateQueueOwner states;         // empty: the search keeps the queue it holds
    SearchSettings settings;
    bool uci = false;               // answer in UCI form, not in console form
    SearchClient* client = nullptr;
};

// The running (or last) search's own copy of its start, written only by the
// search start while no search runs.
struct ActiveSearch {
    SearchSettings settings;
    bool uci = false;
    SearchClient* client = nullptr;
};

inline ActiveSearch activeSearch;

}  // namespace varlok
