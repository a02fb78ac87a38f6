// The two gatekeepers between move generation and move making.
//
// PLLegal takes a move the generators produced (it obeys the piece's
// movement rules) and decides whether it is legal: a royal side's leader is
// not left attackable, a side led by two pieces keeps its remaining leader
// safe when it loses one, and towers and demotions are respected. It needs
// the pinned set of the position (pinnedToLeader / CheckContext::pinned).
//
// isPL takes a move word from elsewhere (transposition table, killers, a
// move under test) and decides whether the generators would have produced
// it here, captive flags and move type included, and when the side to move
// is in check whether it is an evasion. Its rejections are counted in five
// statistics counters that every search thread bumps.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace varlok {

[[nodiscard]] bool PLLegal(const Position& pos, Move m, Bitboard pinned);
[[nodiscard]] bool isPL(const Position& pos, Move m);

// Enemy pieces of colour c's opponent that still attack q after the move.
[[nodiscard]] Bitboard pinnedAfterMove(const Position& pos, Color c, Move m, Square q);

// With one Bondsman of c its square; with two the lower-numbered one not on
// `excluded`; otherwise 64.
[[nodiscard]] Square bondsmanSquare(const Position& pos, Color c, Square excluded);

// The move ends on one of c's Bondsmen while c has two leaders, leaving c a
// single leader; `leader` (preset to c's leader square) becomes the square
// of the remaining Bondsman when c had two Bondsmen and no Zarn form.
[[nodiscard]] bool capturesLeadingBondsman(const Position& pos, Move m, Color c, Square& leader);

// "rescuezarn": the to-square holds a live captive, or is a breached tower
// square of a colour whose live captive has not been picked up yet.
[[nodiscard]] bool isSiege2CaptiveSquare(const Position& pos, Move m);

}  // namespace varlok
