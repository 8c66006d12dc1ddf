/*
 * Keeps, per thread, a record of which plug-in call is under way and turns it into words for a
 * crash report. CallScope writes the site and opcode into two thread-local words when it starts
 * and puts back what it found when it ends, so nested scopes unwind in order. currentCallName
 * reads those words, and for dispatcher calls it looks the opcode up in a table indexed by the
 * opcode's value.
 */
#include "PluginCall.h"

#include "AEffect.h"

#include <csignal>
#include <iterator>

namespace zandrel::host {
namespace {

// Plain words of the thread's own: a signal handler on this thread reads them
// between two instructions at worst, and each is written in one store.
thread_local volatile std::sig_atomic_t currentSite = 0;
thread_local volatile std::sig_atomic_t currentOpcode = 0;

// The table is indexed by opcode value, so entry n must name opcode n; the static_assert below
// checks only the number of entries.
constexpr const char* kOpcodeNames[] = {
    "effOpen",
    "effClose",
    "effSetProgram",
    "effGetProgram",
    "effSetProgramName",
    "effGetProgramName",
    "effGetParamLabel",
    "effGetParamDisplay",
    "effGetParamName",
    "effGetVu",
    "effSetSampleRate",
    "effSetBlockSize",
    "effMainsChanged",
    "effEditGetRect",
    "effEditOpen",
    "effEditClose",
    "effEditDraw",
    "effEditMouse",
    "effEditKey",
    "effEditIdle",
    "effEditTop",
    "effEditSleep",
    "effIdentify",
    "effGetChunk",
    "effSetChunk",
    "effProcessEvents",
    "effCanBeAutomated",
    "effString2Parameter",
    "effGetNumProgramCategories",
    "effGetProgramNameIndexed",
    "effCopyProgram",
    "effConnectInput",
    "effConnectOutput",
    "effGetInputProperties",
    "effGetOutputProperties",
    "effGetPlugCategory",
    "effGetCurrentPosition",
    "effGetDestinationBuffer",
    "effOfflineNotify",
    "effOfflinePrepare",
    "effOfflineRun",
    "effProcessVarIo",
    "effSetSpeakerArrangement",
    "effSetBlockSizeAndSampleRate",
    "effSetBypass",
    "effGetEffectName",
    "effGetErrorText",
    "effGetVendorString",
    "effGetProductString",
    "effGetVendorVersion",
    "effVendorSpecific",
    "effCanDo",
    "effGetTailSize",
    "effIdle",
    "effGetIcon",
    "effSetViewPosition",
    "effGetParameterProperties",
    "effKeysRequired",
    "effGetVstVersion",
};
static_assert(std::size(kOpcodeNames) == kNumEffOpcodes);

}  // namespace

// The opcode is stored before the site, so a signal handler that already sees kDispatcher also
// finds the new opcode.
CallScope::CallScope(CallSite site, std::int32_t opcode) : previousSite_(currentSite), previousOpcode_(currentOpcode) {
    currentOpcode = opcode;
    currentSite = static_cast<std::int32_t>(site);
}

CallScope::~CallScope() {
    currentSite = previousSite_;
    currentOpcode = previousOpcode_;
}

const char* effectOpcodeName(std::int32_t opcode) {
    // Both ends of the range are checked, so a negative opcode, or one at kNumEffOpcodes or above,
    // gives null.
    return opcode >= 0 && opcode < kNumEffOpcodes ? kOpcodeNames[opcode] : nullptr;
}

const char* currentCallName() {
    switch (static_cast<CallSite>(currentSite)) {
        case CallSite::kNone: return nullptr;
        case CallSite::kLoad: return "loading the library";
        case CallSite::kEntry: return "the entry function";
        case CallSite::kDispatcher: {
            const char* name = effectOpcodeName(currentOpcode);
            // For example, opcode 12 gives "effMainsChanged", while opcode -1 or any value past
            // the table falls back to "dispatcher".
            return name ? name : "dispatcher";
        }
        case CallSite::kProcess: return "process";
        case CallSite::kProcessReplacing: return "processReplacing";
        case CallSite::kSetParameter: return "setParameter";
        case CallSite::kGetParameter: return "getParameter";
        case CallSite::kUnload: return "unloading the library";
    }
    // This is reached for a site value outside the enum, which the cast above does not reject.
    return "a call";
}

}  // namespace zandrel::host
