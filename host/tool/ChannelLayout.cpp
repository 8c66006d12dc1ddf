#include "ChannelLayout.h"

#include "Text.h"

namespace zandrel::tool {

std::optional<std::string> pluginProblem(const std::string& plugin, std::int32_t inputs, std::int32_t outputs,
                                         bool synth) {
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

}  // namespace zandrel::tool
