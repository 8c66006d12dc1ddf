// Requests the plug-in sends to the host, and the dispatcher's queries that
// need no structure of their own.
#include "Harness.h"
#include "Workload.h"

#include <map>

namespace zandrel::validate {
namespace {

// Runs one typical session on a fresh instance and reads the log of requests the plug-in sent to
// the host. It notes a tally per request name and warns once per request kind seen inside an audio
// call. It also warns for each request whose opcode lies outside 0 to audioMasterUpdateDisplay.
void calls(CheckContext& c) {
    // Empties the log first, so the tally covers only this check's instance.
    c.clearRequests();
    {
        // The inner scope destroys the instance before the log is read, so requests sent while it
        // closes are counted too.
        auto instance = c.create();
        typicalSession(c, *instance);
    }
    std::map<std::string, int> counts, inAudio;
    for (const HostRequest& r : c.requests()) {
        const std::string name = hostOpcodeName(r.opcode);
        ++counts[name];
        // Only requests made inside an audio call have a non-empty `during`. Its text is cut at
        // the first parenthesis, so calls such as name(arguments) group under their name alone. A
        // text without a parenthesis is kept whole, since find returns npos.
        if (!r.during.empty()) ++inAudio[name + " inside " + r.during.substr(0, r.during.find('('))];
        if (r.opcode < 0 || r.opcode > audioMasterUpdateDisplay)
            c.warn("the plug-in sent " + name + ", which the interface does not define");
    }
    std::string summary;
    // The map keeps names sorted, so the summary reads alphabetically, e.g. "audioMasterGetTime
    // x3, audioMasterVersion x1".
    for (const auto& [name, n] : counts) summary += (summary.empty() ? "" : ", ") + name + " x" + std::to_string(n);
    c.note(summary.empty() ? "no requests to the host" : "requests: " + summary);
    for (const auto& [what, n] : inAudio)
        c.warn(what + " x" + std::to_string(n) + ": a request from inside an audio call waits on the host");
}

// Sends a started instance the dispatcher queries that take no structure, then processes two
// random blocks. A crash fails the check; after the queries, processing must still succeed.
void queries(CheckContext& c) {
    auto instance = c.createStarted();
    // Caps the per-parameter loops at 512, so a plug-in with a huge parameter count still finishes
    // in bounded time.
    const std::int32_t params = std::min(instance->numParams(), 512);
    for (std::int32_t opcode : {effGetVu, effIdentify, effGetNumProgramCategories, effGetPlugCategory,
                                effGetCurrentPosition, effGetDestinationBuffer, effGetVendorVersion, effGetTailSize,
                                effIdle, effGetIcon, effKeysRequired, effGetVstVersion})
        instance->dispatch(opcode);
    for (std::int32_t p = 0; p < params; ++p) instance->dispatch(effCanBeAutomated, p);
    for (std::int32_t i = 0; i < instance->numInputs(); ++i) instance->dispatch(effConnectInput, i, 1);
    for (std::int32_t i = 0; i < instance->numOutputs(); ++i) instance->dispatch(effConnectOutput, i, 1);
    // effCanDo receives an empty text, a plausible one and an unknown one. Each is copied into a
    // std::string first, so the plug-in gets a writable, NUL-terminated buffer.
    for (const char* capability : {"", "plughost-validate", "a capability no plug-in knows"}) {
        std::string text = capability;
        instance->dispatch(effCanDo, 0, 0, text.data());
    }
    if (!(instance->record().flags & effFlagsHasEditor)) {
        // effEditGetRect is handed the address of a rectangle pointer that starts null. The editor
        // queries are sent only when the record does not announce an editor.
        void* rect = nullptr;
        instance->dispatch(effEditGetRect, 0, 0, &rect);
        instance->dispatch(effEditIdle);
    }
    instance->dispatch(effSetBypass, 0, 1);
    instance->dispatch(effSetBypass, 0, 0);
    for (std::int32_t p = 0; p < params; ++p) {
        // Each parameter's own display text is handed back through effString2Parameter, via a
        // writable copy.
        const std::string current = instance->text(effGetParamDisplay, p);
        std::string copy = current;
        instance->dispatch(effString2Parameter, p, 0, copy.data());
    }
    Audio audio(instance->numInputs(), instance->numOutputs(), c.largestBlock());
    if (auto bad = processRandomBlocks(c, *instance, audio, 2, usesReplacing(*instance)); !bad.empty())
        c.fail("after the queries: " + bad);
}

// Sends each undefined opcode, including -1 and the largest 32-bit value, with a zeroed 512-byte
// buffer as ptr. The check passes if every call returns.
void unknownOpcodes(CheckContext& c) {
    auto instance = c.createStarted();
    for (std::int32_t opcode : {std::int32_t{-1}, std::int32_t{kNumEffOpcodes}, std::int32_t{kNumEffOpcodes + 1},
                                std::int32_t{100}, std::int32_t{1000}, std::int32_t{0x7FFFFFFF}}) {
        char scratch[512] = {};
        instance->dispatch(opcode, 0, 0, scratch);
    }
}

}  // namespace

std::vector<Check> hostCallChecks() {
    return {
        {"host.calls",
         "every request the plug-in sends during a session is recorded (shown with --verbose); requests from "
         "inside an audio call and undefined requests are warnings",
         1, nullptr, false, calls},
        {"dispatch.queries",
         "queries a host sends that need no structure (effGetVu, effIdentify, effCanBeAutomated, effConnectInput, "
         "effCanDo, effSetBypass, effString2Parameter with the display text, ...): no crash",
         2, nullptr, false, queries},
        {"dispatch.unknown-opcodes", "opcodes the interface does not define (-1, 59, 100, ...) answer without crashing",
         6, "a crash or hang", true, unknownOpcodes},
    };
}

}  // namespace zandrel::validate
