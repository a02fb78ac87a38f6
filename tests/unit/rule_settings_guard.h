// Test helper: saves the process-wide rule settings and game type on
// construction and restores them on destruction, so a test can switch rules
// without leaking them into the next test.
#pragma once

#include <cstdint>

#include "board/piece.h"

namespace varlok::testing {

class RuleSettingsGuard {
public:
    RuleSettingsGuard()
        : saved_{bondsmenLeaders,      basePromotions,      capturePromotions,
                 exchanges,            swordsCaptureMounts, magicianDemotesZarn,
                 magicianExtendedDemotionSqs, powerMagicianExtendedDemotionSqs, siegeExchanges},
          gameType_(gameType),
          startFen_(startFen) {}

    ~RuleSettingsGuard() {
        int32_t* settings[9] = {&bondsmenLeaders,      &basePromotions,      &capturePromotions,
                                &exchanges,            &swordsCaptureMounts, &magicianDemotesZarn,
                                &magicianExtendedDemotionSqs, &powerMagicianExtendedDemotionSqs,
                                &siegeExchanges};
        for (int i = 0; i < 9; ++i)
            *settings[i] = saved_[i];
        setGameType(gameType_);
        startFen = startFen_;
    }

    RuleSettingsGuard(const RuleSettingsGuard&) = delete;
    RuleSettingsGuard& operator=(const RuleSettingsGuard&) = delete;

private:
    int32_t saved_[9];
    int32_t gameType_;
    const char* startFen_;
};

}  // namespace varlok::testing
