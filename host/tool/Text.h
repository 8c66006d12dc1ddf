// Small pieces of the tool's English: counts with their nouns, codes in
// hexadecimal, and small files read whole.
#pragma once

#include "Counted.h"

#include <cstdint>
#include <string>

namespace zandrel::tool {

using host::count;

// "0x56737450": a 32-bit code or bit pattern as eight hexadecimal digits.
std::string hexCode(std::int32_t value);

// The whole content of a small file (a state, an automation). Throws
// ToolError(kFileMissing) when it cannot be read.
std::string readWholeFile(const std::string& path);

}  // namespace zandrel::tool
