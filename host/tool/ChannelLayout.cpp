/*
 * Decides whether a plug-in can be driven and how a file's channels map onto its inputs.
 * pluginProblem and layoutProblem return a message or nothing. routeInputs applies layoutProblem's
 * rule when neither channels nor a side-chain were chosen; otherwise it lists the picked file
 * channels, then the side-chain's channels, then silence.
 */
#include "ChannelLayout.h"

#include "Text.h"

namespace zandrel::tool {

std::optional<std::string> pluginProblem(const std::string& plugin, std::int32_t inputs, std::int32_t outputs,
                                         bool synth) {
    // The instrument check comes first, so an instrument with no inputs gets this message rather
    // than the count one.
    if (inputs == 0 && synth)
        return plugin + " is an instrument; rendering instruments needs MIDI input, which plughost does not send";
    if (inputs < 1 || outputs < 1)
        return plugin + ": the plug-in has " + count(inputs, "input") + " and " + count(outputs, "output") +
               "; rendering needs at least one of each";
    return std::nullopt;
}

std::optional<std::string> layoutProblem(std::int32_t fileChannels, std::int32_t inputs, std::int32_t outputs,
                                         bool inPlace) {
    if (fileChannels != inputs && fileChannels != 1)
        return "the file has " + count(fileChannels, "channel") + " and the plug-in takes " + count(inputs, "input");
    if (inPlace && outputs > inputs)
        return "--in-place needs no more outputs than inputs; the plug-in has " + count(inputs, "input") + " and " +
               count(outputs, "output");
    return std::nullopt;
}

std::variant<std::vector<ChannelSource>, std::string> routeInputs(const RoutingRequest& request, std::int32_t inputs) {
    std::vector<ChannelSource> sources;
    if (!request.explicitChoice()) {
        // Outputs 1 and inPlace false leave only the channel rule in force. A mono file then feeds
        // its channel 0 to every input; otherwise input i takes channel i.
        if (auto problem = layoutProblem(request.fileChannels, inputs, 1, false)) return *problem;
        for (std::int32_t i = 0; i < inputs; ++i)
            sources.push_back({ChannelSource::kInput, request.fileChannels == 1 ? 0 : i});
        return sources;
    }
    if (request.picked.empty()) {
        for (std::int32_t c = 0; c < request.fileChannels; ++c) sources.push_back({ChannelSource::kInput, c});
    }
    // --input-channels counts from 1 and is turned into a 0-based index here; a channel picked
    // twice feeds two inputs.
    for (const std::int32_t channel : request.picked) {
        if (channel < 1 || channel > request.fileChannels)
            return "--input-channels names channel " + std::to_string(channel) + ", but the file has " +
                   count(request.fileChannels, "channel");
        sources.push_back({ChannelSource::kInput, channel - 1});
    }
    for (std::int32_t c = 0; c < request.sidechainChannels; ++c) sources.push_back({ChannelSource::kSidechain, c});
    // Example: a 2-channel file with --input-channels 2, a 2-channel side-chain and 4 inputs gives
    // file channel 1, side-chain channels 0 and 1, then one silent input. With 2 inputs, the same
    // request is refused.
    if (static_cast<std::int64_t>(sources.size()) > inputs)
        return count(static_cast<std::int64_t>(sources.size()), "channel") + " would feed " + count(inputs, "input") +
               (request.sidechainChannels >= 0 ? " (with the side-chain file's)" : "") +
               "; choose fewer with --input-channels";
    while (static_cast<std::int64_t>(sources.size()) < inputs) sources.push_back({});
    return sources;
}

}  // namespace zandrel::tool
