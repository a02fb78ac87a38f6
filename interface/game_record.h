// The console game: one text holding a position text and the moves played,
// and its companions (the moves of the last replay, the redo stack, the
// hint). After every change the loop's position is rebuilt by replaying
// the record, so the record is the one truth about the console game.
//
// Record format, word by word: "fen", the words of the position text,
// "startpos", "moves", one word per move. Blanks are not significant.
//
// The console game is the record's moves followed by the redo stack from
// its top down; its move list and counts are read from these two only, so
// replays of other texts ("position", the tool commands) never change them.
// The redo stack holds every undone move, however long the game, so
// "start" and "end" always give back the whole game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/position.h"
#include "board/types.h"

namespace varlok {

// "showmoves" lists at most this many moves.
constexpr int GameMoveLimit = 400;

extern std::string gameRecord;
// Stack of " " + move text; the first redoCount entries are in use (the
// vector may hold more, left from an earlier stack), the last of them on top.
extern std::vector<std::string> redoMoves;
extern int32_t redoCount;
extern Move hintMove;
extern const std::string backupFileName;

// Where the words "startpos" and "moves" first stand one after the other in
// a record or a position text: the offset of that "startpos", or npos. They
// count only as words of their own, any blanks between them, since the
// replay reads its moves after the word "moves" and the position reader
// ends at the word "startpos": a text holding them only inside other words
// ("startpos moves2", "xstartpos moves", "startposmoves") has no place for
// moves, and a move appended to it would be read as more position text.
[[nodiscard]] size_t findStartposMoves(std::string_view text);

// gameRecord = addStartposMoves("fen " + text); an empty text leaves the
// record empty: false.
bool newGameRecord(const std::string& positionText);

// The text with " startpos moves " appended unless it holds a word "moves"
// of its own, after which the replay reads the moves: so moves appended to
// it are read as moves ("startpos moves2" holds no such word).
[[nodiscard]] std::string addStartposMoves(const std::string& text);

// Removes the last move word of the record and returns it (empty when the
// record ends in no move); with pushRedo the word goes on the redo stack.
std::string popLastMove(std::string& record, bool pushRedo);

// Puts " " + word on top of the redo stack.
void pushRedoMove(const std::string& word);

// The move words of a record in game order: the words popLastMove would
// take off it one by one.
[[nodiscard]] std::vector<std::string> recordMoves(std::string record);

// Whether the board of a position text (or of a record, "fen" and the text)
// leaves a colour without a Zarn form: only a Bondsman can then lead it, so
// the position can be set up only with bondsmen leaders on. The "rescuezarn"
// start is such a board: both Zarns start as captives.
[[nodiscard]] bool needsBondsmenLeaders(std::string_view positionText);

// Whether the position leaves a colour without a Zarn form.
[[nodiscard]] bool needsBondsmenLeaders(const Position& pos);

// The one check of a change that would leave a game without its leaders:
// whether, with bondsmen leaders off in the rules in force, the start (a
// position text or a record; empty for none) or the position in force (null
// for none) has a colour without a Zarn form. When so, the refusal of what
// asked for the change (a game type's name, or the rule's words) is written
// and the answer is true: the caller then leaves everything as it was. A
// type whose start has no Zarns ("rescuezarn") is refused so, and so is
// turning bondsmen leaders off under such a game or under a position that
// only Bondsmen lead.
bool refuseWithoutBondsmenLeaders(std::string_view refused, std::string_view start,
                                  const Position* inForce = nullptr);

// Whether the game has been won on the position, by a lost leader or a
// rescued captive; writes the game-over line, which names the same winner
// as the line of the move that won. A side to move without a legal move is
// left to the caller, which says that it can't move. A draw does not stop
// the game: as for the rules service, the moves stay legal.
bool reportGameOver(const Position& pos);

}  // namespace varlok
