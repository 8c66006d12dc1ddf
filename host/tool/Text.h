// Small pieces of the tool's English: counts with their nouns.
#pragma once

#include <cstdint>
#include <string>

namespace zandrel::tool {

// "1 channel", "2 channels", "0 inputs"; `plural` for nouns that do not take an s.
// "0x56737450": a 32-bit code or bit pattern as eight hexadecimal digits.
std::string hexCode(std::int32_t value);

// The whole content of a small file (a state, an automation). Throws
// ToolError(kFileMissing) when it cannot be read.
std::string readWholeFile(const std::string& path);

std::string count(std::int64_t n, const std::string& singular, const std::string& plural = "");

}  // namespace zandrel::tool
