// Siege scores and captive predicates of the rescue game types.
//
// "rescuegeneral" (siege 1): one captive in central towers, carried to a
// win square; the colour owning that square wins. "rescuezarn" (siege 2):
// each colour's own captive Zarn in its towers, carried to that colour's
// dropoff squares.
// `winSquares` holds both kinds, `lowestWinSquare` the lowest of each.
//
// The siege score is from White's point of view with the same value in both
// halves (v * 0x10001). The move maker stores it in every state record and
// the evaluation adds it; with the trace flag the scorers print their terms.
#pragma once

#include "board/position.h"
#include "board/types.h"

namespace varlok {

// The siege score of the current game type; 0 outside the rescue types.
[[nodiscard]] Score computeSiegeScore(const Position& pos);

// Siege 1 with the captive's carrier (0 for none). Perspective is always WHITE.
[[nodiscard]] Score scoreSiege1(const Position& pos, Piece carrier, Color perspective, bool trace);

// Siege 2 for the captive of one colour with its carrier (0 for none), as a
// plain value from White's point of view.
[[nodiscard]] int scoreSiege2(const Position& pos, Piece carrier, Color captiveColor, bool trace);

// Whether the siege-1 captive's carrier can bring it onto one of its win
// squares with its next move; sets the carrier's colour when there is one.
[[nodiscard]] bool siege1ImminentWin(const Position& pos, Color& carrierColor);

// The squares on which the carried "rescuegeneral" captive wins the game for
// c. The judge tests White's squares first, so a square on both lists is
// White's: every claim of a win (the judge, the search's cut, the
// quiescence search's all-moves mode) reads the squares from here.
[[nodiscard]] inline Bitboard captiveWinSquares(Color c) {
    return c == WHITE ? winSquares[WHITE] : winSquares[BLACK] & ~winSquares[WHITE];
}

// A "rescuegeneral" transfer (not a demotion, not into a tower) onto a win
// square that the judge gives to the side to move: the move wins the game.
[[nodiscard]] bool isSiege1WinningMove(const Position& pos, Move m);

// Either colour has no leader.
[[nodiscard]] bool leaderMissing(const Position& pos);

// The "rescuegeneral" captive stands, carried, on a win square: the game is
// won by the colour that square belongs to (White's squares tested first),
// whichever colour carried it there. False when it stands on none.
[[nodiscard]] bool captiveRescued(const Position& pos, Color& winner);

}  // namespace varlok
