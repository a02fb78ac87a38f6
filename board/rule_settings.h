// The rule settings of a game: nine numbers that switch rules on and off,
// kept in one record (`rules`) so that they are saved, restored, compared
// and mixed into a signature as one value.
//
// A switch is on when its value is not 0; the two reach settings act as 0
// unless 1 or 2. The record is process-wide: only the command thread writes
// it, and every search thread reads its plain members in the hot paths.
//
// RuleTable describes each setting once, in the order of the game file's
// options block: its game-file key, the console words of "rules", the label
// of the listing and the record member. Everything that lists the settings
// (the game file, the console, the tests) walks this table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace varlok {

struct RuleSettings {
    int32_t bondsmenLeaders = 1;
    int32_t basePromotions = 1;
    int32_t capturePromotions = 0;
    int32_t exchanges = 1;
    int32_t swordsCaptureMounts = 0;
    int32_t magicianDemotesZarn = 1;
    int32_t magicianExtendedDemotionSqs = 0;
    int32_t powerMagicianExtendedDemotionSqs = 0;
    int32_t siegeExchanges = 1;

    bool operator==(const RuleSettings&) const = default;
};

extern RuleSettings rules;

// Largest value of a reach setting.
constexpr int32_t MaxReach = 2;

struct RuleDescriptor {
    std::string_view key;   // game-file key
    std::string_view word;  // console word: switches the rule on, or sets a reach from the next word
    // Console words that switch the rule off; the first is the one the
    // listing names. Both empty for a reach setting.
    std::array<std::string_view, 2> offWords;
    std::string_view label;      // listing text before the value
    std::string_view gap;        // listing text between the value and its hint
    std::string_view rangeName;  // a reach setting's name in its range message
    int32_t RuleSettings::*member;

    [[nodiscard]] constexpr bool isReach() const { return offWords[0].empty(); }
};

inline constexpr RuleDescriptor RuleTable[] = {
    {"bondsmenLeaders", "bondsmenleaders", {"nobondsmenleaders"}, "bondsmen leaders are: ", "\t", "",
     &RuleSettings::bondsmenLeaders},
    {"basePromotions", "basepromotions", {"nobasepromotions"}, "Enemy base promotions are: ", "\t", "",
     &RuleSettings::basePromotions},
    {"capturePromotions", "capturepromotions", {"nocapturepromotions", "nopromotions"}, "Capture promotions are: ",
     "\t", "", &RuleSettings::capturePromotions},
    {"exchanges", "exchanges", {"noexchanges"}, "Exchanges moves are: ", "\t\t", "", &RuleSettings::exchanges},
    {"swordsCaptureMounts", "swordscapturemounts", {"noswordscapturemounts"}, "Swords capture mounts is: ", "\t", "",
     &RuleSettings::swordsCaptureMounts},
    {"magicianDemotesZarn", "magiciandemoteszarn", {"nomagiciandemoteszarn"}, "Magician demotes Zarn is: ", "\t", "",
     &RuleSettings::magicianDemotesZarn},
    {"magicianExtendedDemotionSqs", "magicianextendeddemotionsqs", {}, "# Magician extended demotions squares is: ",
     " ", "magician extended demotion squares", &RuleSettings::magicianExtendedDemotionSqs},
    {"powerMagicianExtendedDemotionSqs", "powermagicianextendeddemotionsqs", {},
     "# Power magician extended demotions squares is: ", " ", "power magician extended demotion squares",
     &RuleSettings::powerMagicianExtendedDemotionSqs},
    {"siegeExchanges", "siegeexchanges", {"nosiegeexchanges"}, "siege exchanges are: ", "\t", "",
     &RuleSettings::siegeExchanges},
};

static_assert(sizeof(RuleSettings) == std::size(RuleTable) * sizeof(int32_t),
              "every rule setting has its row in RuleTable");

}  // namespace varlok
