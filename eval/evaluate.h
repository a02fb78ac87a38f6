// Static evaluation of a position.
//
// evaluate sums, as one middle-game/end-game Score from White's side: the
// piece-square material with a tempo bonus, the piece-type terms of both
// colours, mobility, threats, space and the trade bonus; in the rescue game
// types it blends in the siege scores. The pair is interpolated by the game
// phase of the position's material record, rounded to a multiple of 8 and
// returned for the side to move. A material record that names a lone-leader
// evaluator decides alone.
//
// The same code serves the fast path and the trace (a template flag): the
// trace stores every term per colour into traceScores and writes a summary
// text, so the table printed by "eval" always shows the numbers the search
// uses.
//
// Hot path: no allocation, no locks. The caller passes the material table
// of the thread it runs on. Scratch attack sets live in an EvalContext on
// the stack and are all written before any term reads them.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "board/position.h"
#include "board/types.h"
#include "eval/material.h"

namespace varlok {

// Set by the search when it starts (zero before any search): the side to
// move at the root, White's Sword surplus in middle-game value, and each
// colour's piece material at the root. Read-only while a search runs.
extern Color rootColor;
extern int32_t rootSwordBalance;
extern int32_t rootPieceMaterial[ColorNb];

// Value of the position for the side to move; margin is always set to 0.
Value evaluate(const Position& pos, MaterialTable& table, Value& margin);

inline Value evaluate(const Position& pos, MaterialTable& table) {
    Value margin;
    return evaluate(pos, table, margin);
}

// --- Trace -------------------------------------------------------------------

// Term indices of traceScores.
enum TraceTerm : int {
    TraceMaterial = 12,
    TraceImbalance = 13,
    TraceMobility = 15,
    TraceThreats = 16,
    TraceZarnSafety = 17,
    TraceSpace = 18,
    TraceTradeBonus = 19,
    TraceZarnThreat = 20,
    TraceCaptiveSafety = 21,
    TraceTotal = 22,
    TraceTermNb = 25,
};

// The terms of the last trace by colour and index (1..11: piece types).
extern Score traceScores[ColorNb][TraceTermNb];

// The evaluation as evaluate computes it, storing every term into
// traceScores and writing the summary text to out.
Value evaluateTraced(const Position& pos, MaterialTable& table, Value& margin, std::ostream& out);

// The whole trace text of "eval": the material line, the term table and the
// summary. Sets rootColor to the side to move. In check it is only
// "no trace evaluate on check...".
[[nodiscard]] std::string evalTrace(const Position& pos, MaterialTable& table);

// The siege part of "eval" for the rescue game types: "rescuegeneral" traces
// White's siege-1 score; "rescuezarn" prints the board, traces both siege-2
// scores and writes "final bonus=" with their sum. Nothing in the other game
// types. The board print and the score traces go to standard output, where
// the rules code writes them; out gets the rest.
void writeSiegeScores(const Position& pos, std::ostream& out);

}  // namespace varlok
