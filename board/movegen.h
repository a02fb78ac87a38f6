// Move generation: pseudo-legal moves of the side to move, written as Move
// words into a caller's ScoredMove array (only `move` is written; the score
// is left for the move picker).
//
// generateNonEvasions gives every move of a side that is not in check;
// generateCaptures and generateQuiets split exactly that list between them
// (every move in one of the two, none in both): captures hold the captures,
// promotions, demotions of pieces, exchanges, captive pickups and the
// carrier's winning or releasing moves; quiets hold the rest (steps, tower
// breaches and walk-ins, siege exchanges). generateEvasions answers a check,
// generateQuietChecks gives checking steps and rescue threats for the
// quiescence search. generateLegal is the only legal-move source outside
// the search: it filters the pseudo-legal list through PLLegal.
//
// Order is part of the contract: piece types Sword, Assassin, Archer,
// Magician, Magician1, Magician2, Warrior, Bondsman, then the leader; pieces
// in piece-list order; per piece its groups in a fixed order, squares
// ascending within a group. The move picker's stable sort starts from it.
//
// Every generator writes at most MoveListCapacity entries from `list` (or
// up to the explicit `limit` of the three-argument forms, for callers that
// append to a partly filled array). MoveListCapacity holds every move of
// any position, so a whole list is never cut; only a caller's explicit
// limit can stop a generator early, and no write ever leaves the list.
#pragma once

#include "board/position.h"
#include "board/types.h"

namespace varlok {

[[nodiscard]] ScoredMove* generateCaptures(const Position& pos, ScoredMove* list, const ScoredMove* limit);
[[nodiscard]] ScoredMove* generateQuiets(const Position& pos, ScoredMove* list, const ScoredMove* limit);
[[nodiscard]] ScoredMove* generateNonEvasions(const Position& pos, ScoredMove* list, const ScoredMove* limit);
[[nodiscard]] ScoredMove* generateEvasions(const Position& pos, ScoredMove* list, const ScoredMove* limit);
[[nodiscard]] ScoredMove* generateQuietChecks(const Position& pos, ScoredMove* list, const ScoredMove* limit);

[[nodiscard]] inline ScoredMove* generateCaptures(const Position& pos, ScoredMove* list) {
    return generateCaptures(pos, list, list + MoveListCapacity);
}
[[nodiscard]] inline ScoredMove* generateQuiets(const Position& pos, ScoredMove* list) {
    return generateQuiets(pos, list, list + MoveListCapacity);
}
[[nodiscard]] inline ScoredMove* generateNonEvasions(const Position& pos, ScoredMove* list) {
    return generateNonEvasions(pos, list, list + MoveListCapacity);
}
[[nodiscard]] inline ScoredMove* generateEvasions(const Position& pos, ScoredMove* list) {
    return generateEvasions(pos, list, list + MoveListCapacity);
}
[[nodiscard]] inline ScoredMove* generateQuietChecks(const Position& pos, ScoredMove* list) {
    return generateQuietChecks(pos, list, list + MoveListCapacity);
}

// Targets of the rescue threats for the quiet-check generator: per carrier
// type the squares from which (or the own pieces to which the captive can be
// handed so that) the captive reaches an own win or dropoff square next;
// blockers are own pieces standing in the way of an own piece's route to a
// win square.
struct RescueThreats {
    uint8_t filled;
    Bitboard threatSquares[PieceTypeNb];
    Bitboard blockers;
};

void rescueThreats(RescueThreats& rt, const Position& pos);
void rescueThreatsTwoCaptives(RescueThreats& rt, const Position& pos);

// The legal moves: empty when a leader is missing or the "rescuegeneral"
// captive already stands on a win square; otherwise the evasions or the
// non-evasions that PLLegal accepts. A rejected move's place is taken by the
// last generated move, so the order is kept except where moves were dropped.
[[nodiscard]] ScoredMove* generateLegal(const Position& pos, ScoredMove* list);

// A fixed-size legal move list, for callers outside the search.
struct LegalMoveList {
    explicit LegalMoveList(const Position& pos) : last(generateLegal(pos, moves)) {}
    [[nodiscard]] const ScoredMove* begin() const { return moves; }
    [[nodiscard]] const ScoredMove* end() const { return last; }
    [[nodiscard]] int size() const { return int(last - moves); }
    [[nodiscard]] bool contains(Move m) const {
        for (const ScoredMove& sm : *this)
            if (sm.move == m)
                return true;
        return false;
    }

    ScoredMove moves[MoveListCapacity];
    ScoredMove* last;
};

// One move per target, ascending, each the word makeNormalMove gives.
[[nodiscard]] ScoredMove* emitMoves(const Position& pos, ScoredMove* list, Bitboard targets, Square from);

// The targets without the unbreached towers when `from` is the square of
// the side to move's royal leader ("rescuegeneral" / "rescuezarn" towers).
[[nodiscard]] Bitboard leaderTowerFilter(const Position& pos, Bitboard targets, Square from);
[[nodiscard]] Bitboard leaderTowerFilter2(const Position& pos, Bitboard targets, Square from);

// Removes the targets that isExchange accepts from the from-square.
void dropExchangeTargets(const Position& pos, Square from, Bitboard& targets);

// The move's to-square is an unbreached tower square of the game type.
[[nodiscard]] bool movesOntoTower(const Position& pos, Move m);

// The colour has no Zarn, Zarn_archer or Zarn_sword.
[[nodiscard]] bool hasNoZarn(const Position& pos, Color c);

}  // namespace varlok
