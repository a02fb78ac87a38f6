// Game end and draw rules.
//
// Three draw tests share one set of rules and differ in what they report
// and in repetition: isGameDraw judges a real game and names the reason;
// isSearchDraw serves the main search, where one earlier repetition already
// counts; isDrawNoRepetition serves the quiescence search and skips
// repetition. A side without a legal move has lost, in check or not, and
// that loss decides before any draw rule: none of the three tests calls a
// draw in such a position.
//
// judgeGameEnd is the one judge of a game's end for the console, the
// engine's own moves and the rules service; the search scores the same
// ends in the same order (a missing leader or a rescued captive first, no
// legal move before the draw rules).
//
// The material rule is the game type's own: in the rescue types a tower
// that nobody can breach any more; elsewhere too little material to win,
// judged with or without base promotions.
#pragma once

#include <cstdint>
#include <string>

#include "board/position.h"
#include "board/types.h"

namespace varlok {

// How a game stands in a position, judged in this order: a side without its
// leader has lost; the "rescuegeneral" captive carried onto a win square
// wins for that square's owner; a side to move without a legal move has
// lost; then the draw rules. winner is set for the first three, reason
// (the draw's reason text) for the last.
struct GameEnd {
    enum Kind : uint8_t { None, LeaderLost, CaptiveRescued, NoLegalMove, Draw };
    Kind kind = None;
    Color winner = WHITE;
    const char* reason = nullptr;

    [[nodiscard]] bool won() const { return kind != None && kind != Draw; }
};

[[nodiscard]] GameEnd judgeGameEnd(const Position& pos);

// The reason texts.
inline constexpr const char* NoMagiciansReason = "no magicians left to breach the tower";
inline constexpr const char* MaterialReason = "not enough material for anyone to win";
inline constexpr const char* FiftyMoveReason = "100 moves and no captures";
inline constexpr const char* RepetitionReason = "three move repetition";

// A draw in a real game: the position stands on the board for the third
// time, or a material or 100-move rule holds while the side to move has a
// legal move. reason, when given, receives the reason text of a draw and
// is left alone otherwise.
[[nodiscard]] bool isGameDraw(const Position& pos, std::string* reason = nullptr);

// A draw inside the search: one earlier occurrence is enough.
[[nodiscard]] bool isSearchDraw(const Position& pos);

// The material and 100-move rules without repetition.
[[nodiscard]] bool isDrawNoRepetition(const Position& pos);

// With base promotions on: nobody can promote and each side is down to its
// single Zarn or Bondsman.
[[nodiscard]] bool insufficientMaterial(const Position& pos);

// The colour's Bondsmen and Zarn forms; others receives its pieces of the
// types Sword to Magician2.
[[nodiscard]] int countLeadersAndOthers(const Position& pos, Color c, int& others);

}  // namespace varlok
