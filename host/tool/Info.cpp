/*
 * Gathers what `plughost info` reports about an opened plug-in. It copies the fields of the
 * AEffect record, asks the dispatcher for category, versions, names and canDo answers, and reads
 * every parameter and every program name. Last, it probes the latency by processing one silent
 * block. Program selection is changed while the names are read and is then put back. The probe
 * comes after every read because it configures, resumes and suspends the session. The small
 * helpers turn identifiers, flag words and categories into text for InfoPrint.cpp.
 */
#include "Info.h"

#include <cstdio>
#include <vector>

namespace zandrel::tool {
namespace {

// The block info processes to learn the latency, within what configure() announces.
constexpr std::int32_t kProbeBlock = 512;
// Past this a record's channel counts are taken for damage, and nothing is processed.
constexpr std::int32_t kMostProbedChannels = 4096;

// Capabilities a host of this interface level commonly asks about.
constexpr const char* kCapabilities[] = {"sendVstEvents",
                                         "sendVstMidiEvent",
                                         "receiveVstEvents",
                                         "receiveVstMidiEvent",
                                         "receiveVstTimeInfo",
                                         "offline",
                                         "mixDryWet",
                                         "noRealTime",
                                         "multipass",
                                         "metapass",
                                         "1in1out",
                                         "1in2out",
                                         "2in1out",
                                         "2in2out",
                                         "bypass"};

// flagNames looks up each set bit here, so a flag left out of this table is printed as hex instead
// of a name.
constexpr std::pair<std::int32_t, const char*> kFlags[] = {{effFlagsHasEditor, "hasEditor"},
                                                           {effFlagsHasClip, "hasClip"},
                                                           {effFlagsHasVu, "hasVu"},
                                                           {effFlagsCanMono, "canMono"},
                                                           {effFlagsCanReplacing, "canReplacing"},
                                                           {effFlagsProgramChunks, "programChunks"},
                                                           {effFlagsIsSynth, "isSynth"},
                                                           {effFlagsNoSoundInStop, "noSoundInStop"},
                                                           {effFlagsExtIsAsync, "extIsAsync"},
                                                           {effFlagsExtHasBuffer, "extHasBuffer"}};

// Many plug-ins settle their latency only once they process (and announce it
// with audioMasterIOChanged): resume, process one block of silence, read the record.
std::int32_t delayAfterOneBlock(Session& session) {
    const AEffect& e = session.record();
    // Negative or huge counts would wrap or explode the vector sizes below. Returning the delay at
    // open makes the printed latency a single value.
    if (e.numInputs < 0 || e.numOutputs < 0 || e.numInputs > kMostProbedChannels || e.numOutputs > kMostProbedChannels)
        return e.initialDelay;
    // Configured and resumed before processing, as a host would do before the first block.
    session.configure();
    session.resume();
    const auto frames = static_cast<std::size_t>(kProbeBlock);
    // The vectors start zero-filled, so the plug-in processes silence. There is one 512-frame
    // buffer per channel.
    std::vector<std::vector<float>> inputs(static_cast<std::size_t>(e.numInputs), std::vector<float>(frames));
    std::vector<std::vector<float>> outputs(static_cast<std::size_t>(e.numOutputs), std::vector<float>(frames));
    // The process calls take an array of channel pointers, built here from the owned buffers.
    std::vector<float*> in, out;
    for (auto& b : inputs) in.push_back(b.data());
    for (auto& b : outputs) out.push_back(b.data());
    // Accumulating process adds to the outputs. Since they start at zero, both paths leave only
    // the plug-in's own output.
    if (e.flags & effFlagsCanReplacing)
        session.plugin().processReplacing(in.data(), out.data(), kProbeBlock);
    else
        session.plugin().process(in.data(), out.data(), kProbeBlock);
    // Read after the block, so a delay the plug-in settled while processing is the one returned.
    const std::int32_t delay = e.initialDelay;
    session.suspend();
    return delay;
}

}  // namespace

std::string fourCharacters(std::int32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // The cast to unsigned keeps the right shift from copying the sign bit. A byte outside
        // 0x20..0x7E is rejected whether char is signed or not. For example, 0x41420043 gives
        // "AB.C".
        const auto c = static_cast<char>((static_cast<std::uint32_t>(code) >> shift) & 0xFFu);
        text += c >= 0x20 && c < 0x7F ? c : '.';
    }
    return text;
}

std::vector<std::string> flagNames(std::int32_t flags) {
    std::vector<std::string> names;
    for (int bit = 0; bit < 32; ++bit) {
        // The shift is done on an unsigned value, so bit 31 does not overflow a signed shift.
        const auto mask = static_cast<std::int32_t>(1u << bit);
        if (!(flags & mask)) continue;
        const char* name = nullptr;
        for (const auto& [value, text] : kFlags)
            if (value == mask) name = text;
        if (name) {
            names.emplace_back(name);
        } else {
            char hex[16];
            // An unnamed bit prints as its mask, e.g. bit 20 as "0x100000".
            std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(mask));
            names.emplace_back(hex);
        }
    }
    return names;
}

std::string categoryName(VstIntPtr category) {
    switch (category) {
        case kPlugCategUnknown: return "unknown";
        case kPlugCategEffect: return "effect";
        case kPlugCategSynth: return "synth";
        // Any other value is shown by number, e.g. 5 as "category 5".
        default: return "category " + std::to_string(category);
    }
}

PluginInfo inspect(Session& session) {
    host::PluginInstance& plugin = session.plugin();
    const AEffect& e = session.record();
    PluginInfo info;
    info.path = session.path();
    info.magic = e.magic;
    info.uniqueID = e.uniqueID;
    info.version = e.version;
    info.numPrograms = e.numPrograms;
    info.numParams = e.numParams;
    info.numInputs = e.numInputs;
    info.numOutputs = e.numOutputs;
    info.flags = e.flags;
    info.initialDelay = e.initialDelay;
    info.category = plugin.dispatch(effGetPlugCategory);
    info.vstVersion = plugin.dispatch(effGetVstVersion);
    info.vendorVersion = plugin.dispatch(effGetVendorVersion);
    info.effectName = plugin.text(effGetEffectName);
    info.vendor = plugin.text(effGetVendorString);
    info.product = plugin.text(effGetProductString);
    // Each name is copied into a std::string so that effCanDo receives a writable buffer rather
    // than a string literal.
    for (const char* capability : kCapabilities) {
        std::string text = capability;
        info.canDo.emplace_back(text, plugin.dispatch(effCanDo, 0, 0, text.data()));
    }
    for (std::int32_t i = 0; i < e.numParams; ++i)
        info.parameters.push_back(
            {i, plugin.parameterName(i), plugin.parameterDisplay(i), plugin.parameterLabel(i), plugin.getParameter(i)});
    // Saved before the loop below selects every program in turn.
    info.currentProgram = static_cast<std::int32_t>(plugin.dispatch(effGetProgram));
    for (std::int32_t i = 0; i < e.numPrograms; ++i) {
        plugin.dispatch(effSetProgram, 0, i);
        info.programs.push_back(plugin.programName());
    }
    // Restored only when programs were stepped through; with no programs the selection was never
    // touched.
    if (e.numPrograms > 0) plugin.dispatch(effSetProgram, 0, info.currentProgram);
    info.tailSize = plugin.tailSize();
    // Last, because it changes the plug-in's run state; everything above was read from the idle
    // instance.
    info.processingDelay = delayAfterOneBlock(session);
    return info;
}

}  // namespace zandrel::tool
