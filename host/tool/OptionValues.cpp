#include "OptionValues.h"

#include "ToolError.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace zandrel::tool {
namespace {

[[noreturn]] void bad(const std::string& message) { throw ToolError(ExitCode::kBadOption, message); }

template <class T>
T parseNumber(const std::string& option, const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) bad(option + ": not a number: '" + text + "'");
    return value;
}

}  // namespace

double parseReal(const std::string& option, const std::string& text) { return parseNumber<double>(option, text); }

std::uint64_t parseUnsigned(const std::string& option, const std::string& text) {
    return parseNumber<std::uint64_t>(option, text);
}

std::int32_t parseCount(const std::string& option, const std::string& text, std::int64_t low, std::int64_t high) {
    const auto value = parseNumber<std::int64_t>(option, text);
    if (value < low || value > high)
        bad(option + ": " + text + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    return static_cast<std::int32_t>(value);
}

double parsePositive(const std::string& option, const std::string& text, double high) {
    const auto value = parseNumber<double>(option, text);
    if (!(value > 0.0 && value <= high)) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", high);
        bad(option + ": " + text + " must be above 0 and at most " + limit);
    }
    return value;
}

ParameterValue parseParameter(const std::string& text) {
    const auto equals = text.find('=');
    if (equals == std::string::npos) bad("--param: expected INDEX=VALUE, got '" + text + "'");
    const auto index = parseCount("--param", text.substr(0, equals), 0, std::numeric_limits<std::int32_t>::max());
    const auto value = parseNumber<float>("--param", text.substr(equals + 1));
    // Normalised values are all the interface defines; anything else is a typo here.
    if (!(value >= 0.0f && value <= 1.0f)) bad("--param " + text + ": the value must be from 0 to 1");
    return {index, value};
}

std::vector<std::int32_t> parseBlockList(const std::string& text) {
    std::vector<std::int32_t> blocks;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        blocks.push_back(parseCount("--blocks", text.substr(start, comma - start), 1, kLargestBlock));
        if (comma == std::string::npos) return blocks;
        start = comma + 1;
    }
}

}  // namespace zandrel::tool
