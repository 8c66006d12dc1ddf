/*
 * Turns a user's reference to a parameter into its index. A text of digits alone, after its spaces
 * are trimmed, is taken as an index and checked against the count. Anything else is compared with
 * each trimmed name, ignoring ASCII case, and must match exactly one. Every failure is a
 * ToolError(kBadOption) that starts with `where` and, for names, lists all parameters.
 */
#include "ParameterNames.h"

#include "ToolError.h"

#include <charconv>

namespace zandrel::tool {
namespace {

// Only ASCII letters are folded, whatever the C locale; other bytes compare as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// "0 Bitstream, 1 Dry Mix, ..." for the message that has to show them.
std::string listed(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i ? ", " : "") + std::to_string(i) + " " + trimmed(names[i]);
    return list;
}

}  // namespace

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    // Only spaces are trimmed, not tabs or newlines: "  Gain " gives "Gain".
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::int32_t findParameter(const std::string& where, const std::string& given, const std::vector<std::string>& names,
                           const std::string& plugin) {
    const auto count = static_cast<std::int64_t>(names.size());
    // For three names the message says "parameters 0..2"; for none, "no parameters".
    const std::string range = count > 0 ? "parameters 0.." + std::to_string(count - 1) : "no parameters";
    const std::string wanted = trimmed(given);
    std::int64_t index = -1;
    const char* end = wanted.data() + wanted.size();
    const auto [ptr, ec] = std::from_chars(wanted.data(), end, index);
    // The whole text must parse as digits. "3" is an index, while "3a", "+3" and "" go to the name
    // search. "-1" is kept from being an index by its leading minus, so it is looked up as a name.
    if (!wanted.empty() && ec == std::errc() && ptr == end && wanted[0] != '-') {
        if (index >= count)
            throw ToolError(ExitCode::kBadOption, where + " " + wanted + ": " + plugin + " has " + range);
        return static_cast<std::int32_t>(index);
    }
    // Digits too many for 64 bits are still an index, reported as out of range rather than
    // searched as a name.
    if (ec == std::errc::result_out_of_range)
        throw ToolError(ExitCode::kBadOption, where + " " + wanted + ": " + plugin + " has " + range);
    std::vector<std::int32_t> found;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (sameName(trimmed(names[i]), wanted)) found.push_back(static_cast<std::int32_t>(i));
    // Two parameters both padded to "Gain" are refused with both indices, since only an index
    // tells them apart.
    if (found.size() == 1) return found.front();
    if (found.empty())
        throw ToolError(ExitCode::kBadOption, where + " '" + wanted + "': " + plugin +
                                                  " has no parameter of that name; its parameters: " + listed(names));
    std::string indices;
    for (std::size_t i = 0; i < found.size(); ++i) indices += (i ? ", " : "") + std::to_string(found[i]);
    throw ToolError(ExitCode::kBadOption, where + " '" + wanted + "': " + plugin +
                                              " has several parameters of that name (" + indices +
                                              "); name one by its index. Its parameters: " + listed(names));
}

}  // namespace zandrel::tool
