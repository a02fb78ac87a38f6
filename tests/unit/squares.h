// Test helper: squares by name, so a test reads like the board it sets up.
#pragma once

#include <string>

#include "board/types.h"

namespace varlok::testing {

// "d4" -> 27.
[[nodiscard]] constexpr Square sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// A board of letters (0 for an empty square) as the board part of a
// position text.
[[nodiscard]] inline std::string boardText(const char (&board)[64]) {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char c = board[makeSquare(file, rank)];
            if (!c) {
                ++empty;
                continue;
            }
            if (empty)
                fen += char('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty)
            fen += char('0' + empty);
        if (rank)
            fen += '/';
    }
    return fen;
}

}  // namespace varlok::testing
