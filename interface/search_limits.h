// The limits record that "go" and the console "g" fill for the next search.
#pragma once

#include "search/limits.h"

namespace varlok {

// Cleared before every "go" and "g" fills it; the search start copies it.
inline SearchLimits goLimits{};

}  // namespace varlok
