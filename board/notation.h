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

// Reads a coordinate move; 0 when it names no square or an empty
// from-square. A text shorter than four characters is answered with
// "?Illegal move " on standard output. A five-character text has its fifth
// character lower-cased in place.
[[nodiscard]] Move parseMove(const Position& pos, std::string& text);

// The coordinate text; with a position the capture "x" (when withCapture)
// and the type letter of a promotion or demotion.
[[nodiscard]] std::string moveText(Move m, const Position* pos = nullptr, bool withCapture = false);

// One coordinate text, one move. Two squares name at most one legal move:
// the word makeMove builds for them when that word is legal, else the one
// legal move between them (in check a capture onto a base-promotion square
// is generated without its promotion); 0 when no legal move joins them.
// The plain step of a Magician onto an empty base-promotion square shares
// its text with the promotion, which makeMove builds, so the step is never
// what its text stands for. first..last is the position's legal move list.
[[nodiscard]] Move legalMoveBetween(const Position& pos, Square from, Square to, const ScoredMove* first,
                                    const ScoredMove* last);

// Whether the coordinate text of a legal move reads back as that move; the
// engine plays and reports no other moves. Cheap when the move is the word
// makeMove builds; else the legal moves are generated.
[[nodiscard]] bool textReadsBack(const Position& pos, Move m);

// The first legal move whose plain coordinate text equals the text exactly;
// 0 when none does. The generators give a Magician's promotion before its
// plain step onto the same square, so this is the move legalMoveBetween
// names. A five-character text has its fifth character lower-cased in place
// (it can never match).
[[nodiscard]] Move findLegalMove(const Position& pos, std::string& text);

// The move a recorded text stands for ("position ... moves", game records,
// game files, backup.txt, "convertmovestosan"): the legal move its two
// squares name, so that a replayed game is the game that was played; a
// text no legal move matches is read by parseMove (with its message and its
// word for the caller's legality test). Generates the legal moves once.
[[nodiscard]] Move readRecordedMove(const Position& pos, std::string& text);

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
