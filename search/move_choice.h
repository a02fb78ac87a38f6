// The move choice of every search and the iterative deepening under it.
//
// choose_move runs on the main search thread for each search start: a book
// move or a random opening move when one applies, else iterative deepening
// on rootPosition; then it waits for "stop" or "ponderhit" after a ponder or
// infinite search, plays the move out to learn whether it ends the game,
// hands it to the search's client and writes the "bestmove" line and the
// console result lines.
//
// iterative_deepening searches depths 1, 2, ... plies with aspiration
// windows, for one or several principal lines, writes the "info" blocks,
// lets a skill level below 20 pick a weaker move and decides when to stop
// on time, on a mate or on an easy move.
#pragma once

#include <string>

#include "board/types.h"
#include "search/history.h"
#include "search/tables.h"

namespace varlok {

// " nodes searched:" of the search statistics: the root node counts of the
// reported iterations, low 32 bits, summed. Main search thread only.
inline uint32_t reportedNodes = 0;

// Clears the frames a root search reads: the one before the root (as after
// a null move) and the root's own and the two after it.
void prepare_root_frames(PlyFrame* frames);

// What the main thread runs for every search start.
void choose_move();

// Fills score with the number the last "info" line showed and result with
// the best root line.
void iterative_deepening(int32_t& score, RootLine& result);

// The "info depth" block of the current state of rootLines (no final line
// end); score receives the number the last line's score text shows.
[[nodiscard]] std::string pv_info_lines(int32_t depth, Value alpha, Value beta, int32_t& score);

// Writes the moves of a root line into the current transposition table so
// the next iteration searches them first.
void store_line_in_tt(const RootLine& line);

}  // namespace varlok
