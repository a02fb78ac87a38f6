// Piece values, piece-square scores and hash keys: the numbers every position
// carries incrementally.
//
// PieceValue[MG|EG][piece code] holds the middle-game and end-game value of
// each piece; the Black entries (16..27) always equal the White ones. Values
// depend on the rule settings and are recomputed by setRuleValues when the
// command loop starts, before each search and when the rules change.
// PieceSquareScore[piece code][square] is the piece-square bonus plus the
// piece's value, as one packed Score; a Black piece's entry is the negated
// White entry of the rank-mirrored square, so a position's psqScore is from
// White's side.
//
// The keys are drawn once at start-up from SmallFastRandom in one fixed
// order (see initKeysAndTables); every key, and so every position key and
// opening-book lookup that depends on them, is the same on every build.
// A position key is the XOR of psqKeys over its pieces plus sideKey when
// Black is to move; a material key is the XOR of psqKeys[c][t][n] for the
// first `count` slots n of each colour and type.
//
// The from-scratch computations below are the reference the incremental
// updates of move making must equal.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace varlok {

enum Phase : int { MG = 0, EG = 1 };

extern int32_t PieceValue[2][PieceNb];
extern int32_t SwordValueMg;  // display unit of scores

// Piece-square bonuses from White's side, by piece type and square.
extern const Score (&PieceSquareBonus)[12][SquareNb];
extern Score PieceSquareScore[PieceNb][SquareNb];

// Row 0: the types 0..11 in type order; row 1: the same in exchange order.
extern int32_t TypesByValue[2][PieceTypeNb];

constexpr int CaptiveSquareKeyCount = 65;  // captive squares 0..63 and 64 for none
constexpr int TowerCountKeyCount = 65;     // 0..64 unbreached towers

extern Key psqKeys[ColorNb][PieceTypeNb][SquareNb];
extern Key sideKey;
extern Key exclusionKey;
extern Key captiveSquareKeys[CaptiveSquareKeyCount];
extern Key towerCountKeys[TowerCountKeyCount];

// At start-up, after initBitboards: draws the keys, copies the White values to
// the Black entries and fills PieceSquareScore from the start values.
void initKeysAndTables();

// Fills the PieceSquareScore rows of a type for both colours.
void initPieceSquare(int pieceType, int mg, int eg);

// Sets the rule-dependent values, the magician reach rows with their
// piece-square rows, and TypesByValue. The position tells whether the
// "rescuegeneral" towers are still intact.
void setRuleValues(const Position& pos);

// Sets the magician reach rows of StepTargets from the rules and selects the
// matching value pairs (which reach PieceValue at the next setRuleValues).
void applyDemotionSquareRules();

void orderTypesByValue();

[[nodiscard]] Key computeKey(const Position& pos);
[[nodiscard]] Key computeMaterialKey(const Position& pos);
[[nodiscard]] Score computePsqScore(const Position& pos);
[[nodiscard]] int32_t computeNpm(const Position& pos, Color c);
// Stores computeNpm into the current state record and returns it.
int32_t updateNpm(Position& pos, Color c);

// Sets the rule-dependent values for the position (setRuleValues), then
// brings the members of its current state record that follow from them, the
// piece-square score and the piece material, up to the new values: a
// position set up or played under other values would otherwise carry the
// old ones into every position reached from it.
void applyRuleValues(Position& pos);

}  // namespace varlok
