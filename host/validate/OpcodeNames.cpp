// Names of the opcodes in both directions, for the detail lines; the
// plug-in's own are the host library's.
#include "Harness.h"
#include "PluginCall.h"

namespace zandrel::validate {
namespace {

// Indexed by host opcode: entry 13 is audioMasterIOChanged. The null at index 5 has no name, so
// that opcode is shown by number.
constexpr const char* kHostNames[] = {
    "audioMasterAutomate",
    "audioMasterVersion",
    "audioMasterCurrentId",
    "audioMasterIdle",
    "audioMasterPinConnected",
    nullptr,
    "audioMasterWantMidi",
    "audioMasterGetTime",
    "audioMasterProcessEvents",
    "audioMasterSetTime",
    "audioMasterTempoAt",
    "audioMasterGetNumAutomatableParameters",
    "audioMasterGetParameterQuantization",
    "audioMasterIOChanged",
    "audioMasterNeedIdle",
    "audioMasterSizeWindow",
    "audioMasterGetSampleRate",
    "audioMasterGetBlockSize",
    "audioMasterGetInputLatency",
    "audioMasterGetOutputLatency",
    "audioMasterGetPreviousPlug",
    "audioMasterGetNextPlug",
    "audioMasterWillReplaceOrAccumulate",
    "audioMasterGetCurrentProcessLevel",
    "audioMasterGetAutomationState",
    "audioMasterOfflineStart",
    "audioMasterOfflineRead",
    "audioMasterOfflineWrite",
    "audioMasterOfflineGetCurrentPass",
    "audioMasterOfflineGetCurrentMetaPass",
    "audioMasterSetOutputSampleRate",
    "audioMasterGetSpeakerArrangement",
    "audioMasterGetVendorString",
    "audioMasterGetProductString",
    "audioMasterGetVendorVersion",
    "audioMasterVendorSpecific",
    "audioMasterSetIcon",
    "audioMasterCanDo",
    "audioMasterGetLanguage",
    "audioMasterOpenWindow",
    "audioMasterCloseWindow",
    "audioMasterGetDirectory",
    "audioMasterUpdateDisplay",
};

}  // namespace

// Names from the host library's table, or "opcode 77" style text when it has none.
std::string opcodeName(std::int32_t opcode) {
    if (const char* name = host::effectOpcodeName(opcode)) return name;
    return "opcode " + std::to_string(opcode);
}

// Checks both bounds and the null entry before indexing, so -1 gives "host opcode -1", 5 gives
// "host opcode 5", and a value past the table's end gives its number too.
std::string hostOpcodeName(std::int32_t opcode) {
    if (opcode >= 0 && opcode < static_cast<std::int32_t>(std::size(kHostNames)) && kHostNames[opcode])
        return kHostNames[opcode];
    return "host opcode " + std::to_string(opcode);
}

}  // namespace zandrel::validate
