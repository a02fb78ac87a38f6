// The alpha-beta search of one node and the quiescence search below it.
//
// search<Kind> is one procedure for six node kinds: the root, PV and non-PV
// nodes of the recursive search, and the three split kinds that threads
// run at a split point on their own copy of the node (entered and left with
// the split point's lock held). The window of a NON_PV_NODE is always
// (alpha, alpha + 1); depth is in half plies and at least OnePly, below it
// the caller uses quiescence_search.
//
// quiescence_search<Pv, InCheck> resolves captures, promotions, demotions,
// exchanges and, near the horizon, quiet checks. InCheck must equal "the
// side to move is in check"; checkCount counts the checking evasions in a
// row that led to an in-check node.
//
// Values are from the side to move's view. Mate scores are MateValue - ply
// (the node mates) or ply - MateValue (it is mated); the transposition table
// keeps them relative to the node (valueToTable / valueFromTable).
//
// Nothing is allocated in a node: pickers, quiet-move lists and check
// contexts live on the node's stack; positions are made and unmade in place.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "search/history.h"

namespace varlok {

struct MaterialTable;
struct RootLine;

enum NodeKind : int32_t {
    ROOT_NODE = 0,
    PV_NODE = 1,
    NON_PV_NODE = 2,
    SPLIT_ROOT_NODE = 3,
    SPLIT_PV_NODE = 4,
    SPLIT_NON_PV_NODE = 5,
};


// Searches one node of the given kind. The root kind is called with
// rootPosition by iterative deepening; the split kinds by the thread work
// loop with the split point's alpha, beta and depth and a frame whose
// splitPoint names the split point.
template <NodeKind Kind>
Value search(Position& pos, PlyFrame* frame, Value alpha, Value beta, Depth depth);

// The search below depth OnePly; depth is 0 or negative.
template <bool Pv, bool InCheck>
Value quiescence_search(Position& pos, PlyFrame* frame, Value alpha, Value beta, Depth depth,
                        int32_t checkCount = 0);

// Mate scores are kept in the table relative to the node of the entry.
[[nodiscard]] constexpr Value valueToTable(Value v, int32_t ply) {
    return v >= MateInMaxPlyValue ? v + ply : v <= -MateInMaxPlyValue ? v - ply : v;
}
[[nodiscard]] constexpr Value valueFromTable(Value v, int32_t ply) {
    if (v == NoneValue)
        return v;
    return v >= MateInMaxPlyValue ? v - ply : v <= -MateInMaxPlyValue ? v + ply : v;
}

// The value of a drawn node for its side to move, by colour; set by the
// move choice at every search start (a draw costs the root side one Sword
// by default).
extern Value drawScore[ColorNb];

// Changes of the best root move in the current iteration; written by every
// thread without a lock.
extern std::atomic<uint32_t> bestLineChanges;

// The material table of the thread searching pos. A position without an
// owner thread (tests, commands on the command thread) uses one table of
// its own kept for that thread alone.
[[nodiscard]] MaterialTable& materialTableOf(const Position& pos);

// Material records hold values of the rule settings they were computed
// under: when the rules or piece values changed since the last call, the
// records of every search thread and of the calling thread are forgotten.
// Only while no search runs.
void refreshMaterialTables();

// Stable insertion sort of rootLines[first, last) by descending score.
void sort_root_lines(uint32_t first, uint32_t last);

// Rebuilds line's principal line from the moves of the transposition table,
// starting from its root move on pos (made and taken back).
void extend_line_from_tt(RootLine& line, Position& pos);

// A quiet checking move m (before it is made) that the quiescence search
// must not prune: it leaves the leader at most one escape, is a close
// contact check, or attacks a new piece worth enough.
[[nodiscard]] bool dangerous_quiet_check(Position& pos, Move m, Value futilityBase, Value beta);

// Move m deals with the threat t found by a failed null-move search: the
// threatened piece moves, is defended by m, or m blocks t's path safely.
[[nodiscard]] bool move_answers_threat(Position& pos, Move m, Move t);

}  // namespace varlok
