// Check detection and attack queries.
//
// To attack a square is to be able to move onto it by capture or, for a
// magician, by demotion. Every attack relation of the game is symmetric (the
// step rows are symmetric and colour-independent, the hashed Warrior and
// Assassin sets and the rides depend only on the squares between), so the
// attackers of a square are found by taking each type's move set from that
// square and intersecting it with the pieces of that type.
//
// A colour is royal when `isSingleLeader` holds: its leader can be in check.
// The tower-blocked occupancy of a set is the set plus `towerSquares`.
//
// CheckContext is built for the side to move at every search node from
// table lookups only. The ride parts of its Bondsman and Zarn check squares
// are filled only when an own piece stands on a distance-3 square of the
// enemy leader; the gives-check test widens them lazily, so a context is
// mutable and belongs to one position.
#pragma once

#include <string>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/piece.h"
#include "board/position.h"

namespace varlok {

struct CheckContext {
    // Builds the record for the side to move. Both colours must have a leader.
    explicit CheckContext(const Position& pos);

    Bitboard discoveryCandidates;  // own pieces whose move may uncover an attack on the enemy leader
    Bitboard pinned;               // own pieces that alone shield the own leader from a line piece
    Bitboard checkSquares[12];     // by piece type: squares from which that type attacks the enemy leader
};

// Own pieces that are the only blocker between an own Warrior, Bondsman,
// Zarn or Assassin and the enemy leader (side to move's view).
[[nodiscard]] Bitboard discoveryCandidates(const Position& pos);
// Own pieces that are the only blocker between an enemy line piece and the
// own leader.
[[nodiscard]] Bitboard pinnedToLeader(const Position& pos);

// --- Attack queries ------------------------------------------------------------

// Pieces of both colours attacking q under occ. Ride lookups are done only
// when the ride mask meets the distance-3 squares of q. No Sword-against-
// mount rule and no exclusion of magicians: callers apply those.
[[nodiscard]] inline Bitboard squareAttackersBoth(const Position& pos, Square q, Bitboard occ, Bitboard rideMask) {
    const Bitboard* bt = pos.byType;
    const Bitboard blocked = occ | towerSquares(pos);
    Bitboard attackers = (bt[Magician1] & StepTargets[Magician1][q]) | (bt[Magician] & StepTargets[Magician][q]) |
                         (bt[Magician2] & StepTargets[Magician2][q]) |
                         ((bt[Archer] | bt[Zarn_archer]) & StepTargets[Archer][q]) |
                         ((bt[Sword] | bt[Zarn_sword]) & StepTargets[Sword][q]);
    // The blockable sets are looked up only when such a piece stands within reach.
    const Bitboard walkers = (bt[Warrior] | bt[Bondsman] | bt[Zarn]) & EmptyBoardMoves[Warrior][q];
    if (walkers)
        attackers |= walkers & warriorAttacks(pos, q, blocked, true);
    if (rideMask & StepTargets[RowOrthogonal3][q])
        attackers |= (bt[Bondsman] | bt[Zarn]) & orthogonalRide3(q, blocked);
    if (rideMask & StepTargets[RowDiagonal3][q])
        attackers |= bt[Zarn] & diagonalRide3(q, blocked);
    if (const Bitboard assassins = bt[Assassin] & EmptyBoardMoves[Assassin][q])
        attackers |= assassins & assassinAttacks(pos, q, blocked, true);
    return attackers;
}

[[nodiscard]] inline Bitboard squareAttackers(const Position& pos, Square q, Bitboard occ, Bitboard rideMask,
                                              Color c) {
    return squareAttackersBoth(pos, q, occ, rideMask) & pos.byColor[c];
}

// Both colours; the tower-blocked occupancy also serves as ride mask.
[[nodiscard]] inline Bitboard squareAttackersOnOccupancy(const Position& pos, Square q, Bitboard occ) {
    return squareAttackersBoth(pos, q, occ, occ | towerSquares(pos));
}

// Both colours' Assassins, Warriors, Bondsmen and Zarns attacking q. The
// rides take occ as it is, without tower squares.
[[nodiscard]] Bitboard lineAttackers(const Position& pos, Square q, Bitboard occ);

// The first non-empty of c's Warriors/Bondsmen/Zarns on the Warrior set,
// Assassins, orthogonal riders and diagonal riders. With raw set the
// Warrior and Assassin sets take occ without adding the towers.
[[nodiscard]] Bitboard firstLineAttacker(const Position& pos, Square q, Bitboard occ, Color c, bool raw);

// Without a move: the enemy pieces that could capture c's leader at all
// (magicians never, Swords not against a mount leader unless the rule lets
// them). With a move: the enemy pieces attacking c's leader once the mover
// has left its from-square (the mover is not placed on its to-square).
[[nodiscard]] Bitboard leaderCheckers(const Position& pos, Color c);
[[nodiscard]] Bitboard leaderCheckers(const Position& pos, Color c, Move m);
[[nodiscard]] Bitboard leaderAttackedAfter(const Position& pos, Color c, Move m, Square leader);

// Move/attack set of a piece standing on q. With the mask flag the Bondsman
// and Zarn skip ride lookups that cannot reach occ (used as target mask).
[[nodiscard]] Bitboard pieceAttacks(const Position& pos, Piece pc, Square q, Bitboard occ, bool maskFlag);
[[nodiscard]] Bitboard pieceAttacksForCheck(const Position& pos, Piece pc, Square q, Bitboard occ);

// Non-capturing reach of a magician (own pieces included), empty otherwise.
[[nodiscard]] Bitboard magicianReach(const Position& pos, Piece pc, Square q);

// Whether a piece turned into type t on q attacks the leader square k.
[[nodiscard]] bool demotedPieceAttacksLeader(const Position& pos, PieceType t, Square q, Square k);

// Orthogonal distance-2 squares of q whose middle square is empty: not in
// occ, or holding no piece when no occupancy is given.
[[nodiscard]] Bitboard twoStepSquares(const Position& pos, Square q);
[[nodiscard]] Bitboard twoStepSquares(const Position& pos, Square q, Bitboard occ);

// The leg squares of a two-square step from b to a (code = their count), or
// the squares strictly between a and b (code = -2).
[[nodiscard]] Bitboard lineBetween(Square a, Square b, int& code);

// False for demotions, exchanges and siege exchanges (the mover stays).
[[nodiscard]] bool moveRelocatesPiece(const Position& pos, Move m);

[[nodiscard]] inline bool isTowerSquare(const Position& pos, Square q) {
    return (towerSquares(pos) & SquareMask[q]) != 0;
}

// A royal leader of the side to move steps onto an unbreached tower square.
[[nodiscard]] bool leaderEntersTower(const Position& pos, Move m);

// "[ d5 f5 ] threatens [ e4 ]" for threats against the side to move's
// leader; empty when there are none.
[[nodiscard]] std::string threatsText(const Position& pos, Bitboard threats);

// Prefix, letter and suffix of the board drawing for the piece on the
// move's from-square.
[[nodiscard]] std::string pieceDisplayText(const Position& pos, Move m);

}  // namespace varlok
