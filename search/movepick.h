// The staged move picker: hands a node its moves one at a time, in an order
// that brings cut-offs early, and generates each group of moves only when
// the previous group is used up.
//
// Three constructors serve the main search, the quiescence search and
// probcut; each starts one sequence of the stage machine below and the
// sequence ends at STOP, after which pick_move returns 0 for good. Every
// stage skips the table move when it comes again.
//
// Everything lives in the picker: one list of MoveListCapacity entries
// (room for every move of any position) holds the generated moves from its front and the set-aside bad
// captures from its back, growing downwards from the last entry; the quiet
// moves are generated only up to the first bad capture, so the two never
// overlap and nothing is written outside the list. Selection stages take the
// best remaining move by a linear scan, so a cut-off after the first moves
// costs no sort.
//
// A split point shares its node's picker between threads; they call
// pick_move under the split point's lock.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "board/position.h"
#include "board/types.h"
#include "search/history.h"

namespace varlok {

enum PickerStage : int32_t {
    MAIN_TT,            // main search: table move
    GOOD_CAPTURES,      // captures reaching the threshold; the others set aside
    KILLERS,
    GOOD_QUIETS,        // positive history, sorted
    OTHER_QUIETS,       // the rest, sorted from depth 6
    BAD_CAPTURES,       // in the order they were set aside
    EVASION_TT,         // in check
    EVASIONS,
    QCHECKS_TT,         // quiescence depths 0 and -2
    QCHECKS_CAPTURES,   // without EXCHANGE moves
    QUIET_CHECKS,
    QSEARCH_TT,         // quiescence depths -4 to -8
    QSEARCH_CAPTURES,   // without EXCHANGE moves
    PROBCUT_TT,
    PROBCUT_CAPTURES,   // exchange value above the threshold
    RECAPTURE_START,    // quiescence depth -10 and below
    RECAPTURES,         // onto the recapture square, and winning transfers
    ALLMOVES_TT,
    ALLMOVES_CAPTURES,  // without EXCHANGE moves
    ALLMOVES_QUIETS,
    STOP,
};

class MovePicker {
public:
    // Main search. Not in check: table move, captures, killers, quiets, bad
    // captures; in check: the evasions.
    MovePicker(Position& pos, Move ttMove, Depth depth, PlyFrame* frame, Value beta);
    // Quiescence search: the evasions in check; else all moves, or by depth
    // captures and quiet checks, captures, or recaptures onto recaptureSquare.
    MovePicker(Position& pos, Move ttMove, Depth depth, Square recaptureSquare, bool allMoves);
    // Probcut: captures whose exchange value exceeds the value of capturedType.
    MovePicker(Position& pos, Move ttMove, PieceType capturedType);

    MovePicker(const MovePicker&) = delete;
    MovePicker& operator=(const MovePicker&) = delete;

    // The next move; 0 when none is left.
    [[nodiscard]] Move pick_move();

    [[nodiscard]] int32_t currentStage() const { return stage; }

private:
    void keepTableMove(bool usable);
    void advance_stage();
    void rate_captures();
    void rate_quiets();
    void rate_evasions();
    [[nodiscard]] bool coveredByCaptures(Move m) const;
    [[nodiscard]] ScoredMove* lastEntry() { return moves + MoveListCapacity - 1; }

    Position* position;
    Depth depth = 0;
    Move ttMove;
    ScoredMove killers[2] = {};
    Square recaptureSquare = NoSquare;
    Value captureThreshold = 0;
    int32_t stage;
    ScoredMove* cur;
    ScoredMove* end;
    ScoredMove* endQuiets;
    ScoredMove* endCaptures;  // end of the main captures, read by the killer stage
    ScoredMove* endBadCaptures;
    ScoredMove moves[MoveListCapacity];
    uint8_t towerPenalty = 0;
    uint8_t allMoves = 0;
};

static_assert(std::is_trivially_destructible_v<MovePicker>);

// Room for a picker that only some paths of a node construct. std::optional
// would serve, but its emplace clears the whole object, 8 KB of move list,
// at every node; this writes only what the constructor writes.
class alignas(MovePicker) PickerStorage {
public:
    template <typename... Args>
    MovePicker& emplace(Args&&... args) {
        return *::new (static_cast<void*>(bytes)) MovePicker(std::forward<Args>(args)...);
    }

private:
    unsigned char bytes[sizeof(MovePicker)];
};

// Stable insertion sort by descending score.
void sort_by_score(ScoredMove* first, ScoredMove* last);

}  // namespace varlok
