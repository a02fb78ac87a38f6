/*
 * Holds the engine's option table and turns option texts into values. Each Option keeps its kind
 * ("button", "string", "check" or "spin"), its default and current text, and its insertion index.
 * Assigning a text checks it against the kind and range, stores it, and then calls the change
 * handler. initOptions fills the table in a fixed order and keeps the program's after-search hook,
 * and setoptionCommand parses the name and value and either assigns at once or hands the
 * assignment to that hook. printOptions lists the visible options in insertion order.
 */
#include "interface/options.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>

#include "interface/io.h"
#include "platform/sync.h"

namespace varlok {

EngineOptions engineOptions;

namespace {

// The program's way of keeping a change until a running search has ended;
// null in a program that never searches.
void (*runAfterSearch)(std::function<void()> change) = nullptr;

}  // namespace

// Skips leading blanks, reads an optional sign and then digits, and stops at the first other
// character, so "12ab" gives 12 and "" gives 0. The magnitude is clamped at 2^31 while reading, so
// the int64 never overflows. For example, "-2147483648" gives INT32_MIN with no overflow, while
// "2147483648" gives INT32_MAX with overflow set.
int32_t parseInt(const std::string& text, bool* overflow) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    bool over = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT32_MAX) + 1) {
            value = int64_t(INT32_MAX) + 1;
            over = true;
        }
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX) {
        value = INT32_MAX;
        over = true;
    }
    if (overflow)
        *overflow = over;
    return int32_t(value);
}

// Every constructor takes the table's current size as its index, so an option built while the
// table holds n entries gets index n.
Option::Option() : type("button"), index(engineOptions.size()) {}

Option::Option(bool v, const char* value)
    : visible(v), defaultValue(value), currentValue(value), type("string"), index(engineOptions.size()) {}

Option::Option(bool v, bool value, OptionHandler handler)
    : visible(v),
      defaultValue(value ? "true" : "false"),
      currentValue(defaultValue),
      type("check"),
      index(engineOptions.size()),
      changeHandler(handler) {}

Option::Option(OptionHandler handler) : type("button"), index(engineOptions.size()), changeHandler(handler) {}

Option::Option(bool v, int value, int minValue, int maxValue, OptionHandler handler)
    : visible(v),
      defaultValue(std::to_string(value)),
      currentValue(defaultValue),
      type("spin"),
      min(minValue),
      max(maxValue),
      index(engineOptions.size()),
      changeHandler(handler) {}

// A spin option yields its parsed number. Any other kind yields 1 only when its text is "true", so
// a string option reads as 0 unless its text is exactly "true".
Option::operator int() const {
    if (type == "spin")
        return parseInt(currentValue);
    return currentValue == "true" ? 1 : 0;
}

// An empty text is ignored for every kind except a button. A check option accepts only "true" or
// "false", and a spin option needs a number that fits in 32 bits and lies within [min, max]. A
// refused text changes nothing and calls no handler. A button stores nothing but still calls its
// handler.
Option& Option::operator=(const std::string& value) {
    if (type != "button" && value.empty())
        return *this;
    if (type == "check" && value != "true" && value != "false")
        return *this;
    if (type == "spin") {
        // A number too large for 32 bits is no value in any range.
        bool overflow = false;
        const int32_t v = parseInt(value, &overflow);
        if (overflow || v < min || v > max)
            return *this;
    }
    if (type != "button")
        currentValue = value;
    if (changeHandler)
        changeHandler(*this);
    return *this;
}

// Compares names letter by letter with case ignored, so under this ordering "hash" and "Hash" are
// equivalent.
bool OptionNameLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

Option& EngineOptions::operator[](const std::string& name) {
    auto it = find(name);
    // Reading an unknown name inserts a default button, so this lookup always returns an entry.
    // The new entry's index is the table's size just before the insert.
    if (it == end())
        it = emplace(name, Option()).first;
    return it->second;
}

// Capped at 64, which is also the highest value the "Threads" option accepts.
int optionCpuCount() { return std::min(processorCount(), 64); }

void onUseDebugLog(const Option& option) { startIoLog(int(option) != 0); }

void initOptions(const OptionHandlers& h) {
    const int cpus = optionCpuCount();
    EngineOptions& o = engineOptions;
    runAfterSearch = h.afterSearch;
    // Each option is built before its entry is inserted, so its index is
    // the table's size at that moment: the insertion order.
    o["Use Debug Log"] = Option(false, false, h.useDebugLog);
    o["Use Search Log"] = Option(false, false, nullptr);
    o["Search Log Filename"] = Option(false, "SearchLog.txt");
    o["Book File"] = Option(true, "book.bin");
    o["Best Book Move"] = Option(true, false, nullptr);
    o["Contempt Factor"] = Option(true, 0, -50, 50, nullptr);
    o["Mobility (Middle Game)"] = Option(false, 100, 0, 200, h.evalWeights);
    o["Mobility (Endgame)"] = Option(false, 100, 0, 200, h.evalWeights);
    o["Space"] = Option(false, 100, 0, 200, h.evalWeights);
    // The default is 4 below eight processors and 7 from eight upward, the two ends of the allowed
    // range.
    o["Min Split Depth"] = Option(false, cpus < 8 ? 4 : 7, 4, 7, h.threadOptions);
    o["Max Threads per Split Point"] = Option(false, 5, 4, 8, h.threadOptions);
    o["Threads"] = Option(false, cpus, 1, 64, h.threadOptions);
    o["Use Sleeping Threads"] = Option(false, true, nullptr);
    o["Hash"] = Option(true, 32, 4, 8192, h.hash);
    o["Clear Hash"] = Option(h.clearHash);
    o["Ponder"] = Option(true, true, nullptr);
    o["OwnBook"] = Option(true, true, nullptr);
    o["MultiPV"] = Option(true, 1, 1, 500, nullptr);
    o["Skill Level"] = Option(true, 20, 0, 20, nullptr);
    o["Emergency Move Horizon"] = Option(false, 40, 0, 50, nullptr);
    o["Emergency Base Time"] = Option(false, 200, 0, 30000, nullptr);
    o["Emergency Move Time"] = Option(false, 70, 0, 5000, nullptr);
    o["Minimum Thinking Time"] = Option(false, 20, 0, 5000, nullptr);
    o["Slow Mover"] = Option(false, 100, 10, 1000, nullptr);
    o["UCI_AnalyseMode"] = Option(false, false, h.evalWeights);
    // The log only copies the streams: it may be switched while a search writes.
    o["Use Debug Log"].appliesDuringSearch = true;
}

// For each index in turn, the whole table is scanned for the option holding it. This prints in
// insertion order instead of the table's name order, at a cost that grows with the square of the
// option count.
std::ostream& printOptions(std::ostream& os) {
    for (uint64_t idx = 0; idx < engineOptions.size(); ++idx)
        for (const auto& [name, opt] : engineOptions) {
            if (opt.index != idx || !opt.visible)
                continue;
            os << "\noption name " << name << " type " << opt.type;
            if (opt.type != "button")
                os << " default " << opt.defaultValue;
            if (opt.type == "spin")
                os << " min " << opt.min << " max " << opt.max;
        }
    return os;
}

namespace {

// Consumes the stop word without adding it and joins the other words with single blanks, so a name
// of several words such as "Clear Hash" is matched whole.
std::string joinWords(std::istream& words, const char* stopWord) {
    std::string joined, word;
    while (words >> word && (!stopWord || word != stopWord))
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

}  // namespace

// The first word is dropped without being checked. A missing "value" part gives an empty value,
// which only a button accepts.
void setoptionCommand(std::istream& words) {
    std::string skipped;
    words >> skipped;  // normally "name"
    const std::string name = joinWords(words, "value");
    const std::string value = joinWords(words, nullptr);
    auto it = engineOptions.find(name);
    if (it == engineOptions.end()) {
        writeLockedLine("No such option: " + name);
        return;
    }
    // The table never loses an entry, so the option outlives the wait.
    Option& option = it->second;
    // An option that may change during a search, or any option in a program without the hook, is
    // set at once. Otherwise the assignment is handed to the hook, with the value copied into it.
    if (option.appliesDuringSearch || !runAfterSearch)
        option = value;
    else
        runAfterSearch([&option, value] { option = value; });
}

}  // namespace varlok
