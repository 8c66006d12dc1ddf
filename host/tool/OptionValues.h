// The values options take, read strictly: a number is all digits of one, a
// count within its range, a parameter INDEX=VALUE or NAME=VALUE with VALUE from 0 to 1.
// Each throws ToolError(kBadOption) naming the option and the text it got.
#pragma once

#include "Options.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zandrel::tool {

// Large enough for a whole file at once in tests, small enough to allocate.
inline constexpr std::int64_t kLargestBlock = 1 << 20;
// More channels than any sound file holds.
inline constexpr std::int64_t kMostChannels = 65535;
inline constexpr double kLongestTail = 3600.0;

double parseReal(const std::string& option, const std::string& text);
std::uint64_t parseUnsigned(const std::string& option, const std::string& text);
std::int32_t parseCount(const std::string& option, const std::string& text, std::int64_t low, std::int64_t high);
// Above 0 and at most `high`.
double parsePositive(const std::string& option, const std::string& text, double high);
// --param INDEX=VALUE or NAME=VALUE; the name is resolved once the plug-in is loaded.
ParameterSetting parseParameter(const std::string& text);
// --param-text INDEX=TEXT or NAME=TEXT.
ParameterSetting parseParameterText(const std::string& text);
// --input-channels "1,2,2": channels counted from 1, repeats allowed.
std::vector<std::int32_t> parseChannelList(const std::string& text);
// --tail SECONDS (0 to an hour) or "auto".
TailRequest parseTail(const std::string& text);
// "32,64,512": block sizes 1..kLargestBlock.
std::vector<std::int32_t> parseBlockList(const std::string& text);

}  // namespace zandrel::tool
