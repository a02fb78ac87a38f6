// Move sets of the pieces whose short paths can be blocked.
//
// The Warrior and the Assassin read one hashed entry (see bitboard.h); the
// Bondsman and the Zarn add their three-square rides, a slider lookup
// restricted to the squares at distance exactly 3 (StepTargets rows 8, 32
// and 9), so a ride square is in the set exactly when the two squares
// between are empty. The other piece types move by fixed StepTargets rows.
//
// In the rescue game types an unbreached tower blocks like a piece: every
// routine adds `towerSquares` to the occupancy it blocks with, unless told
// otherwise. The sets hold occupied squares too; which of them a piece may
// really move to is the move generator's business.
//
// The mask and occupancy variants skip ride lookups that cannot reach the
// caller's squares of interest; they agree with the full sets on those
// squares only.
#pragma once

#include "board/bitboard.h"
#include "board/piece.h"
#include "board/position.h"

namespace varlok {

// Unbreached tower squares of the current game type: siege1Towers in
// "rescuegeneral", both colours' siege2Towers in "rescuezarn", else none.
// The game type never changes during a search, so the branches are always
// predicted; the two flags are never both set.
[[nodiscard]] inline Bitboard towerSquares(const Position& pos) {
    if (rescueGeneral)
        return pos.siege1Towers;
    if (rescueZarn)
        return pos.siege2Towers[WHITE] | pos.siege2Towers[BLACK];
    return 0;
}

// Diagnostics of a missing hashed entry; both print and return the set
// computed square by square. Kept out of line: they never run.
[[gnu::cold, gnu::noinline]] Bitboard warriorEntryMissing(const Position& pos, Square s, Bitboard occupied,
                                                          Bitboard key);
[[gnu::cold, gnu::noinline]] Bitboard assassinEntryMissing(const Position& pos, Square s, Bitboard occupied,
                                                           Bitboard key);

// The 8 neighbours and each square at distance 2 next to an empty neighbour.
[[nodiscard]] inline Bitboard warriorAttacks(const Position& pos, Square s, Bitboard occupied, bool raw = false) {
    const Bitboard blocked = raw ? occupied : occupied | towerSquares(pos);
    Bitboard key;
    const Bitboard entry = warriorEntry(s, blocked, key);
    if (entry == 0) [[unlikely]]
        return warriorEntryMissing(pos, s, blocked, key);
    return (entry | StepTargets[RowNeighbours][s]) & ~SquareMask[s];
}

// The orthogonal neighbours and each orthogonal two-step over an empty middle.
[[nodiscard]] inline Bitboard assassinAttacks(const Position& pos, Square s, Bitboard occupied, bool raw = false) {
    const Bitboard blocked = raw ? occupied : occupied | towerSquares(pos);
    Bitboard key;
    const Bitboard entry = assassinEntry(s, blocked, key);
    if (entry == 0) [[unlikely]]
        return assassinEntryMissing(pos, s, blocked, key);
    return (entry | StepTargets[Assassin][s]) & ~SquareMask[s];
}

[[nodiscard]] inline Bitboard assassinAttacksOnBoard(const Position& pos, Square s) {
    return assassinAttacks(pos, s, occupied(pos));
}

// Ride sets under an occupancy that already holds the towers.
[[nodiscard]] inline Bitboard orthogonalRide3(Square s, Bitboard blocked) {
    return orthogonalRide(s, blocked) & StepTargets[RowOrthogonal3][s];
}
[[nodiscard]] inline Bitboard diagonalRide3(Square s, Bitboard blocked) {
    return diagonalRide(s, blocked) & StepTargets[RowDiagonal3][s];
}

// The full sets under an occupancy that already holds the towers.
[[nodiscard]] inline Bitboard bondsmanAttackSet(const Position& pos, Square s, Bitboard blocked) {
    return warriorAttacks(pos, s, blocked, true) | orthogonalRide3(s, blocked);
}
[[nodiscard]] inline Bitboard zarnAttackSet(const Position& pos, Square s, Bitboard blocked) {
    return warriorAttacks(pos, s, blocked, true) |
           ((orthogonalRide(s, blocked) | diagonalRide(s, blocked)) & StepTargets[RowLine3][s]);
}

[[nodiscard]] inline Bitboard bondsmanAttackSet(const Position& pos, Square s) {
    return bondsmanAttackSet(pos, s, occupied(pos) | towerSquares(pos));
}
[[nodiscard]] inline Bitboard zarnAttackSet(const Position& pos, Square s) {
    return zarnAttackSet(pos, s, occupied(pos) | towerSquares(pos));
}

// With the mask flag the ride is looked up only when the mask meets it.
[[nodiscard]] inline Bitboard bondsmanAttacks(const Position& pos, Square s, Bitboard mask, bool maskFlag) {
    const Bitboard blocked = occupied(pos) | towerSquares(pos);
    const Bitboard walk = warriorAttacks(pos, s, blocked, true);
    if (maskFlag && !(mask & StepTargets[RowOrthogonal3][s]))
        return walk;
    return walk | orthogonalRide3(s, blocked);
}

// With the mask flag each ride kind is looked up only when the mask meets it.
[[nodiscard]] inline Bitboard zarnAttacks(const Position& pos, Square s, Bitboard mask, bool maskFlag) {
    const Bitboard blocked = occupied(pos) | towerSquares(pos);
    Bitboard rides = 0;
    if (!maskFlag || (mask & StepTargets[RowOrthogonal3][s]))
        rides |= orthogonalRide(s, blocked);
    if (!maskFlag || (mask & StepTargets[RowDiagonal3][s]))
        rides |= diagonalRide(s, blocked);
    return warriorAttacks(pos, s, blocked, true) | (rides & StepTargets[RowLine3][s]);
}

// On a given occupancy; the ride only when the occupancy meets it.
[[nodiscard]] inline Bitboard bondsmanAttacksOnOccupancy(const Position& pos, Square s, Bitboard occ) {
    const Bitboard blocked = occ | towerSquares(pos);
    const Bitboard walk = warriorAttacks(pos, s, blocked, true);
    if (!(occ & StepTargets[RowOrthogonal3][s]))
        return walk;
    return walk | orthogonalRide3(s, blocked);
}

[[nodiscard]] inline Bitboard zarnAttacksOnOccupancy(const Position& pos, Square s, Bitboard occ) {
    const Bitboard blocked = occ | towerSquares(pos);
    Bitboard rides = 0;
    if (occ & StepTargets[RowOrthogonal3][s])
        rides |= orthogonalRide(s, blocked);
    if (occ & StepTargets[RowDiagonal3][s])
        rides |= diagonalRide(s, blocked);
    return warriorAttacks(pos, s, blocked, true) | (rides & StepTargets[RowLine3][s]);
}

}  // namespace varlok
