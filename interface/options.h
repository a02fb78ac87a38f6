// The engine's 25 named options, set with "setoption" and listed by "uci".
//
// Names compare without regard to letter case. Each option keeps its value
// as the text it was given; spin values read back through atoi semantics
// ("64MB" reads 64). The index is the insertion order, which fixes the
// listing order. A change handler runs after every accepted assignment and
// when a button is pressed; rejected values change nothing and print
// nothing.
//
// A search reads what the options set up (evaluation weights, the table,
// the pool, its settings) while it runs, so a "setoption" line received
// during a search is kept and applied, in the order received, once the
// search has ended. Only an option marked appliesDuringSearch (the
// input/output log, which the search does not read) changes at once.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>

namespace varlok {

class Option;
using OptionHandler = void (*)(const Option&);

class Option {
public:
    Option();  // a visible button without handler: what reading an absent name inserts
    Option(bool visible, const char* value);                                    // string
    Option(bool visible, bool value, OptionHandler handler);                    // check
    explicit Option(OptionHandler handler);                                     // button
    Option(bool visible, int value, int min, int max, OptionHandler handler);  // spin

    Option& operator=(const std::string& value);
    [[nodiscard]] operator int() const;
    [[nodiscard]] operator std::string() const { return currentValue; }

    bool visible = true;
    std::string defaultValue;
    std::string currentValue;
    std::string type;
    int32_t min = 0;
    int32_t max = 0;
    uint64_t index = 0;
    OptionHandler changeHandler = nullptr;
    bool appliesDuringSearch = false;
};

struct OptionNameLess {
    [[nodiscard]] bool operator()(const std::string& a, const std::string& b) const;
};

class EngineOptions : public std::map<std::string, Option, OptionNameLess> {
public:
    // The option of that name; an absent name is first inserted as a
    // visible button.
    Option& operator[](const std::string& name);
};

extern EngineOptions engineOptions;

// Handlers of the options whose change must take effect at once. The
// engine and the rules service build the same table with their own set.
// afterSearch runs a change of "setoption" at once when no search runs,
// else once the search has ended; without it every change applies at once.
struct OptionHandlers {
    void (*afterSearch)(std::function<void()> change) = nullptr;
    OptionHandler useDebugLog = nullptr;
    OptionHandler evalWeights = nullptr;
    OptionHandler threadOptions = nullptr;
    OptionHandler hash = nullptr;
    OptionHandler clearHash = nullptr;
};

void initOptions(const OptionHandlers& handlers);

// The visible options in index order, each starting with a line feed.
std::ostream& printOptions(std::ostream& os);

// "setoption" with the rest of its line. An unknown name is answered at
// once; a change waits for the end of a running search unless the option
// applies during one.
void setoptionCommand(std::istream& words);

// Handler of "Use Debug Log": switches the input/output log.
void onUseDebugLog(const Option& option);

// Processors for the thread defaults, capped at the largest pool.
[[nodiscard]] int optionCpuCount();

// atoi without undefined behaviour: blanks, sign and digits up to the
// first other character, 0 when there are none; a value beyond 32 bits
// saturates and sets overflow.
[[nodiscard]] int32_t parseInt(const std::string& text, bool* overflow = nullptr);

}  // namespace varlok
