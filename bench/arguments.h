// Command-line numbers of the measuring programs. An argument is taken only
// when the whole of it is one number within the program's range: "--help",
// "5s" or a count of seconds that would run for ever gets the usage message
// and a non-zero exit, never a measurement.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace varlok {

namespace detail {

// The number that fills the whole text, read by parse (strtol or strtod);
// none for an empty text, trailing characters or a number out of the
// type's range.
template <typename Number, typename Parse>
[[nodiscard]] std::optional<Number> wholeArgument(const std::string& text, Parse parse) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const Number value = parse(text.c_str(), &end);
    if (*end != '\0' || errno == ERANGE)
        return std::nullopt;
    return value;
}

}  // namespace detail

// A whole number from low to high.
[[nodiscard]] inline std::optional<long> wholeNumberArgument(const std::string& text, long low, long high) {
    const auto value =
        detail::wholeArgument<long>(text, [](const char* s, char** end) { return std::strtol(s, end, 10); });
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return value;
}

// A number above 0 and at most high, fractions allowed (seconds).
[[nodiscard]] inline std::optional<double> positiveNumberArgument(const std::string& text, double high) {
    const auto value = detail::wholeArgument<double>(text, [](const char* s, char** end) { return std::strtod(s, end); });
    if (!value || !std::isfinite(*value) || !(*value > 0) || *value > high)
        return std::nullopt;
    return value;
}

}  // namespace varlok
