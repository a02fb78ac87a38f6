// Test helper: squares by name, so a test reads like the board it sets up.
#pragma once

#include "board/types.h"

namespace varlok::testing {

// "d4" -> 27.
[[nodiscard]] constexpr Square sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

}  // namespace varlok::testing
