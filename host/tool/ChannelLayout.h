// Which plug-ins a render can drive, and which files it can connect to them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zandrel::tool {

// Why `plugin` cannot process audio files at all (an instrument, no inputs or
// no outputs), or nothing. There is no upper limit: the output format has its own.
std::optional<std::string> pluginProblem(const std::string& plugin, std::int32_t inputs, std::int32_t outputs,
                                         bool synth);

// Why a file with `fileChannels` cannot feed the plug-in, or nothing when it can:
// the counts match, or a mono file feeds every input.
std::optional<std::string> layoutProblem(std::int32_t fileChannels, std::int32_t inputs, std::int32_t outputs,
                                         bool inPlace);

// Where one plug-in input takes its samples from.
struct ChannelSource {
    enum From { kSilence, kInput, kSidechain } from = kSilence;
    std::int32_t channel = 0;  // from 0
};

struct RoutingRequest {
    std::int32_t fileChannels = 0;
    std::vector<std::int32_t> picked;     // --input-channels, from 1; empty: every channel
    std::int32_t sidechainChannels = -1;  // -1: no side-chain file
    bool explicitChoice() const { return !picked.empty() || sidechainChannels >= 0; }
};

// The source of each of the plug-in's `inputs`. Without a choice, the rules of
// layoutProblem; with one, the picked channels (or all of the file's), then the
// side-chain file's, then silence. A text says why it cannot be done.
std::variant<std::vector<ChannelSource>, std::string> routeInputs(const RoutingRequest& request, std::int32_t inputs);

}  // namespace zandrel::tool
