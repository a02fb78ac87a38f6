// Test helper: saves the process-wide rule settings and game type on
// construction and restores them on destruction, so a test can switch rules
// without leaking them into the next test.
#pragma once

#include "board/piece.h"
#include "board/rule_settings.h"

namespace varlok::testing {

class RuleSettingsGuard {
public:
    RuleSettingsGuard() : saved_(rules), gameType_(gameType), startFen_(startFen) {}

    ~RuleSettingsGuard() {
        rules = saved_;
        setGameType(gameType_);
        startFen = startFen_;
    }

    RuleSettingsGuard(const RuleSettingsGuard&) = delete;
    RuleSettingsGuard& operator=(const RuleSettingsGuard&) = delete;

private:
    RuleSettings saved_;
    int32_t gameType_;
    const char* startFen_;
};

}  // namespace varlok::testing
