// Random opening moves: to vary its games the engine plays a random safe
// first move from the start position of the game type, and a random safe
// reply when the opponent has made one move from it, without searching.
//
// A set-up of GameTypeTable (its square set and start text) is recognised
// by the board field of the position text: with White to move the board
// must be the start board; with Black to move exactly one White piece may
// stand outside the square set, and moved back to the one emptied square of
// the set it must give the start board. In "rescuegeneral" the towers must
// also be untouched. (The "rescuezarn" square set also names b7 and g2,
// which its start board leaves empty, so a "rescuezarn" reply is never
// recognised; Black gets no random reply there by its rule anyway.)
//
// Candidates, in generation order, each passing isSafeOpeningMove:
//   "rescuegeneral"  moves from e2 (White) or d7 (Black), and from d2 / e7
//                    as well when the set-up's text holds an "h"
//   "rescuezarn"     White's five preferred first moves; Black none
//   other types      every move except those of the row's excluded type
// The choice draws from the standard generator `rand` (seeded by the move
// choice); the given position is never changed.
#pragma once

#include <span>
#include <string_view>

#include "board/piece.h"
#include "board/position.h"
#include "board/types.h"

namespace varlok {

// Candidate list cap: the room of the caller's array, which a legal move
// list never exceeds.
constexpr int OpeningCandidateLimit = MoveListCapacity;

// Not the side's leader, not onto an unbreached tower in the rescue types
// (magicians excepted), not onto a square the opponent attacks, and an
// exchange value of at least 0. pos serves as scratch and comes back unchanged.
[[nodiscard]] bool isSafeOpeningMove(Position& pos, Move m);

// The move goes d2-d4, d2-e4, d2-f4, d2-f3 or h1-f3.
[[nodiscard]] bool isPreferredFirstMove(Move m);

// The text up to its first blank, the whole text when it has none.
[[nodiscard]] std::string_view fenBoardField(std::string_view text);

// "rescuegeneral" only: the unbreached towers are the default four, none is
// breached, and the captive square is none or empty.
[[nodiscard]] bool towerUntouched(const Position& pos);

// The candidates of the position by the rule of game type `rule` (a
// GameTypeTable id), written to out (room for MoveListCapacity moves);
// returns their count. pos serves as scratch and comes back unchanged.
[[nodiscard]] int collectOpeningMoves(Position& pos, Move* out, int excludedType, int rule,
                                      std::string_view setupText);

// A random candidate when the position is the set-up's start position or
// one White move after it (checked only with verify), else NoMove. Only
// candidates among `allowed` count (a search restricted to some moves);
// an empty list allows every move. ponder receives a random candidate of
// the position after the move, NoMove when there is none or no move is
// returned.
[[nodiscard]] Move randomOpeningMove(const Position& pos, Move& ponder, const GameTypeEntry& row,
                                     const StartSetup& setup, bool verify, std::span<const Move> allowed = {});

// The move choice's entry: when at most one move has been made since the
// position was set up, the first random opening move among `allowed` (empty:
// every move) of the current game type's set-ups, tried in order; NoMove
// otherwise.
[[nodiscard]] Move randomOpeningMove(const Position& pos, Move& ponder, std::span<const Move> allowed = {});

}  // namespace varlok
