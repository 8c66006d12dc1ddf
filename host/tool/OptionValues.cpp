/*
 * Reads option text into typed values strictly, and throws ToolError with kBadOption naming the
 * option and its text on anything else. parseNumber is the one reader: std::from_chars must
 * consume the whole text, so leading spaces, a plus sign or trailing letters are refused. The
 * public readers add ranges on top of it, assignment splits NAME=VALUE forms, and countList splits
 * comma lists, passing each piece through parseCount.
 */
#include "OptionValues.h"

#include "ToolError.h"

#include <charconv>
#include <cstdio>
#include <utility>

namespace zandrel::tool {
namespace {

[[noreturn]] void bad(const std::string& message) { throw ToolError(ExitCode::kBadOption, message); }

template <class T>
T parseNumber(const std::string& option, const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // "12x" stops at the x and fails ptr != end; a value too large for T sets ec to
    // result_out_of_range.
    if (text.empty() || ec != std::errc() || ptr != end) bad(option + ": not a number: '" + text + "'");
    return value;
}

}  // namespace

double parseReal(const std::string& option, const std::string& text) { return parseNumber<double>(option, text); }

std::uint64_t parseUnsigned(const std::string& option, const std::string& text) {
    return parseNumber<std::uint64_t>(option, text);
}

std::int32_t parseCount(const std::string& option, const std::string& text, std::int64_t low, std::int64_t high) {
    // Read as 64 bits so that text such as 5000000000 meets the range check instead of wrapping;
    // every caller's high fits in int32, so the cast below keeps the value.
    const auto value = parseNumber<std::int64_t>(option, text);
    if (value < low || value > high)
        bad(option + ": " + text + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    return static_cast<std::int32_t>(value);
}

double parsePositive(const std::string& option, const std::string& text, double high) {
    const auto value = parseNumber<double>(option, text);
    // Written as a negation so NaN, for which every comparison is false, fails too; from_chars
    // accepts "nan" and "inf".
    if (!(value > 0.0 && value <= high)) {
        char limit[32];
        // %g prints 1.0e6 as 1e+06 and 600.0 as 600.
        std::snprintf(limit, sizeof limit, "%g", high);
        bad(option + ": " + text + " must be above 0 and at most " + limit);
    }
    return value;
}

namespace {

// NAME=VALUE split at the first '='; the name may not be empty.
std::pair<std::string, std::string> assignment(const std::string& option, const std::string& text, const char* form) {
    const auto equals = text.find('=');
    // Refuses text with no '=' and a name that is empty or only spaces: for " =1" the first
    // non-space is the '=' itself at 1, and 1 >= 1.
    if (equals == std::string::npos || text.find_first_not_of(' ', 0) >= equals)
        bad(option + ": expected " + form + ", got '" + text + "'");
    return {text.substr(0, equals), text.substr(equals + 1)};
}

// A list of counts, "1,7,4096", each within low..high.
std::vector<std::int32_t> countList(const std::string& option, const std::string& text, std::int64_t low,
                                    std::int64_t high) {
    std::vector<std::int32_t> counts;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        // For the last piece comma is npos and the length wraps, which substr clamps to the rest;
        // an empty piece, as in "1,,2" or an empty list, fails parseCount, so the result is never
        // empty.
        counts.push_back(parseCount(option, text.substr(start, comma - start), low, high));
        if (comma == std::string::npos) return counts;
        start = comma + 1;
    }
}

}  // namespace

ParameterSetting parseParameter(const std::string& text) {
    auto [parameter, valueText] = assignment("--param", text, "INDEX=VALUE or NAME=VALUE");
    const auto value = parseNumber<float>("--param", valueText);
    // Normalised values are all the interface defines; anything else is a typo here.
    if (!(value >= 0.0f && value <= 1.0f)) bad("--param " + text + ": the value must be from 0 to 1");
    return {std::move(parameter), value, {}};
}

ParameterSetting parseParameterText(const std::string& text) {
    auto [parameter, display] = assignment("--param-text", text, "INDEX=TEXT or NAME=TEXT");
    return {std::move(parameter), std::nullopt, std::move(display)};
}

std::vector<std::int32_t> parseChannelList(const std::string& text) {
    return countList("--input-channels", text, 1, kMostChannels);
}

TailRequest parseTail(const std::string& text) {
    if (text == "auto") return {true, 0.0};
    const auto seconds = parseNumber<double>("--tail", text);
    if (!(seconds >= 0.0 && seconds <= kLongestTail)) bad("--tail: " + text + " must be auto or 0 to 3600 seconds");
    return {false, seconds};
}

std::vector<std::int32_t> parseBlockList(const std::string& text) {
    return countList("--blocks", text, 1, kLargestBlock);
}

}  // namespace zandrel::tool
