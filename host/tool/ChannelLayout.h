// Which plug-ins a render can drive, and which files it can connect to them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zandrel::tool {

// Why `plugin` cannot process audio files at all (an instrument, no inputs or
// no outputs), or nothing. There is no upper limit: the output format has its own.
std::optional<std::string> pluginProblem(const std::string& plugin, std::int32_t inputs, std::int32_t outputs,
                                         bool synth);

// Why a file with `fileChannels` cannot feed the plug-in, or nothing when it can:
// the counts match, or a mono file feeds every input.
std::optional<std::string> layoutProblem(std::int32_t fileChannels, std::int32_t inputs, std::int32_t outputs,
                                         bool inPlace);

}  // namespace zandrel::tool
