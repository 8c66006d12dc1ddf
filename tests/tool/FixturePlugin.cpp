// Plug-ins made for the host's tests, each broken or unusual in one way. The
// build compiles this file once per kind, naming the kind with a ZANDREL_FIXTURE_* macro.
#include "AEffect.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#if defined(ZANDREL_FIXTURE_NO_ENTRY)

// A loadable library that is no plug-in: neither VSTPluginMain nor main.
extern "C" ZANDREL_EXPORT int zandrelFixtureSomethingElse() { return 0; }

#else

namespace {

// How the dying fixture dies, and in which call: ZANDREL_FIXTURE_SIGNAL is
// "term", "abort", "segv" (a write through a null pointer) or "overflow" (a
// runaway recursion); ZANDREL_FIXTURE_CALL is "processReplacing" (the third
// block, the default), "effOpen" or "setParameter".
bool diesIn(const char* call) {
#if defined(ZANDREL_FIXTURE_DIES_IN_PROCESS)
    const char* chosen = std::getenv("ZANDREL_FIXTURE_CALL");
    return std::strcmp(chosen ? chosen : "processReplacing", call) == 0;
#else
    (void)call;
    return false;
#endif
}

// Deeper than any stack: the limit only keeps the compiler from calling it infinite.
volatile int deepest = 1 << 30;
// Null, though the compiler cannot know it.
volatile int* volatile nowhere = nullptr;

[[maybe_unused]] int recurse(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth >= deepest) return 0;
    return recurse(depth + 1) + frame[0];
}

// A sanitized build would report the null write itself instead of faulting as the test expects.
__attribute__((no_sanitize("undefined"))) void die() {
    const char* how = std::getenv("ZANDREL_FIXTURE_SIGNAL");
    const std::string_view kind = how ? how : "term";
    if (kind == "abort") std::abort();
    if (kind == "segv") *nowhere = 1;
    if (kind == "overflow") recurse(0);
    std::raise(SIGTERM);
}

VstIntPtr ZANDREL_VSTCALL dispatch(AEffect*, std::int32_t opcode, std::int32_t, VstIntPtr, void*, float) {
    if (opcode == effOpen && diesIn("effOpen")) die();
    return 0;
}

void ZANDREL_VSTCALL setParameter(AEffect*, std::int32_t, float) {
    if (diesIn("setParameter")) die();
}

float ZANDREL_VSTCALL getParameter(AEffect*, std::int32_t) { return 0.0f; }

// Every output gets the input of the same number, or the last input.
void ZANDREL_VSTCALL processReplacing(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
    static int calls = 0;
    if (++calls == 3 && diesIn("processReplacing")) die();
#if defined(ZANDREL_FIXTURE_SLOW)
    // A millisecond per block, so a render can be caught midway whatever the machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
    for (int c = 0; c < effect->numOutputs; ++c) {
        const int from = c < effect->numInputs ? c : effect->numInputs - 1;
        if (from < 0)
            std::memset(outputs[c], 0, sizeof(float) * static_cast<std::size_t>(frames));
        else
            std::memcpy(outputs[c], inputs[from], sizeof(float) * static_cast<std::size_t>(frames));
    }
}

void ZANDREL_VSTCALL process(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
    processReplacing(effect, inputs, outputs, frames);
}

[[maybe_unused]] AEffect makeRecord(std::int32_t magic, std::int32_t inputs, std::int32_t outputs,
                                    std::int32_t flags = effFlagsCanReplacing) {
    AEffect record{};
    record.magic = magic;
    record.dispatcher = dispatch;
    record.process = process;
    record.setParameter = setParameter;
    record.getParameter = getParameter;
    record.numParams = 1;
    record.numInputs = inputs;
    record.numOutputs = outputs;
    record.flags = flags;
    record.uniqueID = fourCharCode('F', 'i', 'x', 't');
    record.processReplacing = processReplacing;
    return record;
}

}  // namespace

extern "C" ZANDREL_EXPORT AEffect* ZANDREL_VSTCALL VSTPluginMain(audioMasterCallback) {
#if defined(ZANDREL_FIXTURE_NULL_ENTRY)
    return nullptr;
#elif defined(ZANDREL_FIXTURE_BAD_MAGIC)
    static AEffect record = makeRecord(fourCharCode('N', 'o', 'p', 'e'), 2, 2);
    return &record;
#elif defined(ZANDREL_FIXTURE_DIES_IN_PROCESS)
    static AEffect record = makeRecord(kEffectMagic, 2, 2);
    return &record;
#elif defined(ZANDREL_FIXTURE_SLOW)
    static AEffect record = makeRecord(kEffectMagic, 2, 2);
    return &record;
#elif defined(ZANDREL_FIXTURE_INSTRUMENT)
    // A synthesizer: no audio in, stereo out.
    static AEffect record = makeRecord(kEffectMagic, 0, 2, effFlagsCanReplacing | effFlagsIsSynth);
    return &record;
#elif defined(ZANDREL_FIXTURE_MANY_OUTPUTS)
    // One input spread over 98 outputs, more than some containers hold.
    static AEffect record = makeRecord(kEffectMagic, 1, 98);
    return &record;
#else
#error "name the fixture's kind"
#endif
}

#endif
