// The console game: one text holding a position text and the moves played,
// and its companions (the moves of the last replay, the redo stack, the
// hint). After every change the loop's position is rebuilt by replaying
// the record, so the record is the one truth about the console game.
//
// Record format, word by word: "fen", the words of the position text,
// "startpos", "moves", one word per move. Blanks are not significant.
// The stacks are bounded: at most GameMoveLimit entries each.
#pragma once

#include <cstdint>
#include <string>

#include "board/position.h"
#include "board/types.h"

namespace varlok {

constexpr int GameMoveLimit = 400;

extern std::string gameRecord;
extern std::string gameMoves[GameMoveLimit];  // " " + move word, per move of the last replay
extern std::string redoMoves[GameMoveLimit];  // stack of " " + move text
extern int32_t redoCount;
extern int32_t totalMoves;
extern Move hintMove;
extern const std::string backupFileName;

// gameRecord = "fen " + text (+ " startpos moves " unless the text holds
// "startpos moves"); an empty text leaves the record empty: false.
bool newGameRecord(const std::string& positionText);

// The text with " startpos moves " appended unless it holds "startpos moves".
[[nodiscard]] std::string addStartposMoves(const std::string& text);

// Removes the last move word of the record and returns it (empty when the
// record ends in no move); with pushRedo the word goes on the redo stack.
std::string popLastMove(std::string& record, bool pushRedo);

// Whether the game is over on the position; writes the game-over line.
bool reportGameOver(const Position& pos);

// The winner of a "rescuegeneral" game whose captive stands on a win square,
// or -1.
[[nodiscard]] int rescueWinner(const Position& pos);

}  // namespace varlok
