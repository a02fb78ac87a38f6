// Move, score and algebraic notation: the texts through which moves and
// scores leave and enter the programs.
//
// Coordinate move text: from-square and to-square in lower case ("a2c3"),
// with "x" between them for a capture when asked, and with a position a
// type letter after a promotion or demotion. NoMove is "(none)", NullMove
// "0000".
//
// Algebraic text: the mover's letters (TypeSanPrefixes, TypeSanLetters,
// TypeSanSuffixes), a disambiguation, "x" for a capture, the to-square, a
// type mark ("<" demotion, "%" after it for a tower breach, "=" promotion,
// "$" exchange, "^" siege exchange) and "+" or "#".
//
// Score text: "cs " and hundredths of a Sword, or "mate " and moves, then
// " lowerbound" / " upperbound" when the value lies on a bound.
//
// All routines leave the position as they found it; moveToSan and
// pvLogLine make and unmake moves on it to find the check and win marks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/position.h"
#include "board/types.h"

namespace varlok {

// A square name in either case ("e4", "E4"; further characters ignored);
// 64 for anything else.
[[nodiscard]] Square parseSquare(std::string_view text);

// "cs 50", "mate 3", "mate -1", with " lowerbound" (v >= beta) or
// " upperbound" (v <= alpha). out, when given, receives the number written.
[[nodiscard]] std::string scoreText(Value v, Value alpha, Value beta, int* out = nullptr);

// The move word for two squares by the rules: promotion, demotion, exchange
// or normal move, with its captive action.
[[nodiscard]] Move makeMove(const Position& pos, Square from, Square to);

// Reads a coordinate move as makeMove's word for its squares, legal or
// not; 0 when it names no square or an empty from-square. A text shorter
// than four characters is answered with "?Illegal move " on standard output.
// A five-character text has its fifth character lower-cased in place. Only
// used to tell why a text names no legal move (findLegalMove reads moves).
[[nodiscard]] Move parseMove(const Position& pos, std::string& text);

// The coordinate text; with a position the capture "x" (when withCapture)
// and the type letter of a promotion or demotion.
[[nodiscard]] std::string moveText(Move m, const Position* pos = nullptr, bool withCapture = false);

// One coordinate text, one move: the legal move that two squares name. It
// is the word makeMove builds for them when that word is legal; else the one
// legal move between them (in check a capture onto a base-promotion square
// is generated without its promotion; a carrier hands its captive to a
// Warrior or Bondsman it may not exchange with), the lowest word should
// there be more; 0 when no legal move joins them. Where two legal moves share
// their squares, the text names makeMove's word and never the other: the
// promotion, not a Magician's plain step onto an empty base-promotion
// square; the exchange, not the siege exchange of a carrier with the same
// partner. first..last is the position's legal move list.
[[nodiscard]] Move legalMoveBetween(const Position& pos, Square from, Square to, const ScoredMove* first,
                                    const ScoredMove* last);

// Whether the coordinate text of a legal move reads back as that move; the
// engine plays and reports no other moves. Cheap when the move is the word
// makeMove builds; else the legal moves are generated.
[[nodiscard]] bool textReadsBack(const Position& pos, Move m);

// The one reader of a move text, for every command that takes one
// ("position ... moves", game records and files, "convertmovestosan",
// "checklegalitymatedraw", "searchmoves", the console's "m"): the legal move
// legalMoveBetween names for the text's two squares, so a text stands for
// the same move everywhere; 0 when the text names no legal move. The squares
// are read in either case from the first four characters; further
// characters (the game record's type letter) play no part. A five-character
// text has its fifth character lower-cased in place. The legal moves are
// generated once.
[[nodiscard]] Move findLegalMove(const Position& pos, std::string& text);

// The algebraic text of a move of the position.
[[nodiscard]] std::string moveToSan(Position& pos, Move m);

// "1:02:03", "01:05": hours only when there are any.
[[nodiscard]] std::string timeText(int64_t ms);

// The search log's score: "#3", "-#2" or "+0.75" (Swords, two decimals).
[[nodiscard]] std::string logScoreText(Value v);

// One line of the search log: depth, score, time, the root position's node
// count and the line in algebraic text, wrapped before column 80 and
// indented under its first move. line ends with NoMove. The moves are made
// on root and taken back.
[[nodiscard]] std::string pvLogLine(Position& root, int depth, Value v, int64_t ms, const Move* line);

}  // namespace varlok
