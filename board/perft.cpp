/*
 * Counts legal move paths recursively by making each legal move, counting one ply shallower and
 * undoing it; at the last ply the length of the legal list is the count.
 */
#include "board/perft.h"

#include "board/check.h"
#include "board/givescheck.h"
#include "board/makemove.h"
#include "board/movegen.h"

namespace varlok {

uint64_t perft(Position& pos, Depth depth) {
    if (depth < 2 * OnePly) {
        if (depth < OnePly)
            return 1;
        ScoredMove moves[MoveListCapacity];
        return uint64_t(generateLegal(pos, moves) - moves);
    }

    ScoredMove moves[MoveListCapacity];
    ScoredMove* const end = generateLegal(pos, moves);
    CheckContext ci(pos);
    // One state record serves every child, since each move is undone before the next one is made.
    PositionState st;
    uint64_t leaves = 0;
    for (const ScoredMove* sm = moves; sm != end; ++sm) {
        do_move(pos, sm->move, st, moveGivesCheck(pos, sm->move, ci));
        leaves += perft(pos, depth - OnePly);
        undo_move(pos, sm->move);
    }
    return leaves;
}

}  // namespace varlok
