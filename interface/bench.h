// "bench" and "perft": the engine measures itself.
//
// "bench" [hash MB] [threads] [limit] [positions] [limit type] searches a
// list of positions with fixed limits through the thread pool, one after
// the other, and writes the total time, node count and speed on standard
// error, so the report never mixes with the protocol on standard output.
// The positions are the built-in list (each with its game type), the
// current position, or the lines of a file. With one thread and a fixed
// depth the node count is the same on every run and every build: it is
// the fingerprint of the search's behaviour. A file of positions must be a
// regular file of at most MaxBenchFileBytes: a device or a pipe named by
// mistake could otherwise fill the memory or hold the engine up.
//
// A benchmark leaves the console game alone: its searches record no move,
// write no backup, and the game type and rules the user had are back
// afterwards. The "Hash" and "Threads" it sets stay.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "board/position.h"

namespace varlok {

struct BenchPosition {
    int32_t gameType;  // row of the game-type table
    const char* fen;
};

// Position files above this size are refused; a line is under 300 bytes.
constexpr uint64_t MaxBenchFileBytes = uint64_t(1) << 20;

constexpr int BenchPositionCount = 16;
extern const BenchPosition BenchPositions[BenchPositionCount];

// "bench" with the words after it.
void benchCommand(Position& pos, std::istream& words);

// "perft" with a depth word: the benchmark's leaf count of the current
// position with the current "Hash" and "Threads". False, with nothing
// done, when the word is missing.
bool perftCommand(Position& pos, std::istream& words);

}  // namespace varlok
