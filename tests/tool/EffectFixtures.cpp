// Small effects with the habits of real-world plug-ins, one per build
// (ZANDREL_FIXTURE_<KIND>), for the host's end-to-end tests:
//   DELAY      stereo, delays by kDelay frames; announces it only on resume, through audioMasterIOChanged
//   ECHO       stereo, y[n] = x[n] + kFeedback * y[n - kEchoFrames], tail size kEchoTail
//   MONO       one input, one output: half the input
//   SIDECHAIN  four inputs, two outputs: out[c] = in[c] * in[c + 2]
//   CHUNK      stereo gain kept as a chunk (programs as chunks), settable from text
//   PROGRAMS   stereo gain in steps of 0.1, two programs, no chunks; its reading written
//              back lands one step higher, so only a program restores it exactly
#include "AEffect.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Shared by every kind; each build uses only those its kind's code reads.
constexpr std::int32_t kDelay = 100;
constexpr std::int32_t kEchoFrames = 6615;
constexpr float kFeedback = 0.5f;
constexpr std::int32_t kEchoTail = 22050;
// Marks a chunk as this fixture's: effSetChunk refuses any chunk without it.
constexpr std::int32_t kChunkMagic = fourCharCode('G', 'a', 'i', 'n');

#if defined(ZANDREL_FIXTURE_DELAY)
// Only CHUNK and PROGRAMS have a parameter, the gain at index 0; the others ignore parameter calls
// through the kParams test.
constexpr std::int32_t kInputs = 2, kOutputs = 2, kParams = 0;
constexpr std::int32_t kId = fourCharCode('F', 'x', 'D', 'l');
#elif defined(ZANDREL_FIXTURE_ECHO)
constexpr std::int32_t kInputs = 2, kOutputs = 2, kParams = 0;
constexpr std::int32_t kId = fourCharCode('F', 'x', 'E', 'c');
#elif defined(ZANDREL_FIXTURE_MONO)
constexpr std::int32_t kInputs = 1, kOutputs = 1, kParams = 0;
constexpr std::int32_t kId = fourCharCode('F', 'x', 'M', 'o');
#elif defined(ZANDREL_FIXTURE_SIDECHAIN)
constexpr std::int32_t kInputs = 4, kOutputs = 2, kParams = 0;
constexpr std::int32_t kId = fourCharCode('F', 'x', 'S', 'c');
#elif defined(ZANDREL_FIXTURE_CHUNK)
constexpr std::int32_t kInputs = 2, kOutputs = 2, kParams = 1;
constexpr std::int32_t kId = fourCharCode('F', 'x', 'C', 'k');
#elif defined(ZANDREL_FIXTURE_PROGRAMS)
constexpr std::int32_t kInputs = 2, kOutputs = 2, kParams = 1;
constexpr std::int32_t kId = fourCharCode('F', 'x', 'P', 'g');
#else
#error "name the fixture's kind"
#endif

// The whole saved state. effSetChunk copies it byte for byte, so a chunk's length must be exactly
// sizeof(Chunk).
struct Chunk {
    std::int32_t magic = kChunkMagic;
    float gain = 1.0f;
};

// The record comes first and its object field points back here. Every callback receives the
// AEffect and reaches this state through of().
struct Fixture {
    AEffect record{};
    audioMasterCallback host = nullptr;
    // One ring buffer per output, sized on resume; all of them share the position at.
    std::vector<float> history[kOutputs];  // the delay's line or the echo's past output
    std::size_t at = 0;
    Chunk state;
    // A copy of state made on each effGetChunk. The pointer handed out stays valid until the next
    // effGetChunk or effClose, and later gain changes do not alter it.
    Chunk saved;  // what effGetChunk hands out
    std::int32_t program = 0;
};

// The programs' gains, and the step a written value lands on: one above its reading.
constexpr float kProgramGains[] = {0.5f, 0.3f};
// Paired by index with kProgramGains.
constexpr const char* kProgramNames[] = {"Half", "Low"};
#if defined(ZANDREL_FIXTURE_PROGRAMS)
constexpr std::int32_t kPrograms = 2;
// Truncates to tenths, then adds one step: writing back the reading 0.5 gives int(5.0) + 1 = 6, so
// the gain becomes 0.6.
float steppedGain(float x) { return static_cast<float>(static_cast<int>(x * 10.0f) + 1) / 10.0f; }
#else
constexpr std::int32_t kPrograms = 0;
// Other kinds keep the written value as it is.
float steppedGain(float x) { return x; }
#endif

Fixture& of(AEffect* effect) { return *static_cast<Fixture*>(effect->object); }

// Texts of at most eight characters, as the interface's smallest buffers hold.
void copyText(void* to, const char* text) {
    char* out = static_cast<char*>(to);
    std::size_t i = 0;
    for (; i < 8 && text[i]; ++i) out[i] = text[i];
    out[i] = '\0';
}

VstIntPtr ZANDREL_VSTCALL dispatch(AEffect* effect, std::int32_t opcode, std::int32_t index, VstIntPtr value, void* ptr,
                                   float) {
    Fixture& f = of(effect);
    switch (opcode) {
        // Frees the whole Fixture, record included, so the host must not use the effect pointer
        // afterwards.
        case effClose: delete &f; return 1;
        case effMainsChanged:
            if (value) {
                // Each line gets max(kDelay, kEchoFrames) = 6615 zeroed samples, so every resume
                // starts silent from slot 0.
                for (auto& line : f.history) line.assign(kDelay > kEchoFrames ? kDelay : kEchoFrames, 0.0f);
                f.at = 0;
#if defined(ZANDREL_FIXTURE_DELAY)
                // As some limiters do: the delay is known only once processing starts.
                f.record.initialDelay = kDelay;
                // Sent after initialDelay is set, so a host that re-reads the record on this call
                // sees 100, not 0.
                f.host(effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
#endif
            }
            return 0;
        case effGetTailSize:
#if defined(ZANDREL_FIXTURE_ECHO)
            return kEchoTail;
#else
            return 0;
#endif
        case effGetParamName: copyText(ptr, index == 0 ? "Gain" : ""); return 0;
        case effGetParamDisplay: {
            char text[16];
            // A gain of 0.5 gives "0.500", well inside the eight characters copyText keeps.
            std::snprintf(text, sizeof text, "%.3f", static_cast<double>(f.state.gain));
            copyText(ptr, index == 0 ? text : "");
            return 0;
        }
        case effGetEffectName: copyText(ptr, "Fixture"); return 1;
        case effSetProgram:
            // Out-of-range numbers are ignored. kPrograms is 0 in every kind except PROGRAMS, so
            // there every call is ignored.
            if (value < 0 || value >= kPrograms) return 0;
            f.program = static_cast<std::int32_t>(value);
            f.state.gain = kProgramGains[f.program];
            return 0;
        case effGetProgram: return f.program;
        case effGetProgramName: copyText(ptr, kPrograms > 0 ? kProgramNames[f.program] : ""); return 0;
        case effGetChunk:
            f.saved = f.state;
            *static_cast<void**>(ptr) = &f.saved;
            return static_cast<VstIntPtr>(sizeof(Chunk));
        case effSetChunk: {
            Chunk chunk;
            // The length is checked before the copy, so a shorter buffer is never read past its
            // end.
            if (value != static_cast<VstIntPtr>(sizeof chunk)) return 0;
            std::memcpy(&chunk, ptr, sizeof chunk);
            if (chunk.magic != kChunkMagic) return 0;
            f.state = chunk;
            return 1;
        }
        case effString2Parameter: {
            if (index != 0 || !ptr) return 0;
            char* end = nullptr;
            const float gain = std::strtof(static_cast<const char*>(ptr), &end);
            // The whole text must be a number, and the negated range test also refuses NaN. Unlike
            // setParameter, the value is stored without stepping.
            if (end == ptr || *end != '\0' || !(gain >= 0.0f && gain <= 1.0f)) return 0;
            f.state.gain = gain;
            return 1;
        }
        default: return 0;
    }
}

void ZANDREL_VSTCALL setParameter(AEffect* effect, std::int32_t index, float value) {
    // Only this path goes through steppedGain, so a read-then-write round trip drifts in the
    // PROGRAMS kind.
    if (index == 0 && kParams > 0) of(effect).state.gain = steppedGain(value);
}

float ZANDREL_VSTCALL getParameter(AEffect* effect, std::int32_t index) {
    return index == 0 && kParams > 0 ? of(effect).state.gain : 0.0f;
}

void ZANDREL_VSTCALL processReplacing(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
    [[maybe_unused]] Fixture& f = of(effect);
    const auto n = static_cast<std::size_t>(frames);
#if defined(ZANDREL_FIXTURE_DELAY) || defined(ZANDREL_FIXTURE_ECHO)
    // DELAY writes each input kDelay slots ahead and reads the current slot, so the output lags by
    // 100 frames. ECHO reads y from length (6615) frames back and writes the new y into the same
    // slot for the next lap.
    const std::size_t length = f.history[0].size();
    std::size_t at = f.at;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < kOutputs; ++c) {
            float& past = f.history[c][at];
#if defined(ZANDREL_FIXTURE_DELAY)
            const float x = inputs[c][i];
            outputs[c][i] = past;
            f.history[c][(at + kDelay) % length] = x;
            past = 0.0f;
#else
            const float y = inputs[c][i] + kFeedback * past;
            outputs[c][i] = y;
            past = y;
#endif
        }
        // Wraps at 6615, the length set on resume; a block processed before resume would index
        // empty lines.
        at = (at + 1) % length;
    }
    // Saved so the next block continues where this one ended.
    f.at = at;
#elif defined(ZANDREL_FIXTURE_MONO)
    for (std::size_t i = 0; i < n; ++i) outputs[0][i] = 0.5f * inputs[0][i];
#elif defined(ZANDREL_FIXTURE_SIDECHAIN)
    // Inputs 2 and 3 scale inputs 0 and 1 sample by sample.
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < n; ++i) outputs[c][i] = inputs[c][i] * inputs[c + 2][i];
#else
    for (std::size_t c = 0; c < kOutputs; ++c)
        for (std::size_t i = 0; i < n; ++i) outputs[c][i] = f.state.gain * inputs[c][i];
#endif
}

void ZANDREL_VSTCALL process(AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
    // Renders into a scratch buffer, one run of frames per output, and then adds it onto the
    // host's outputs, since process accumulates.
    std::vector<float> replaced(static_cast<std::size_t>(frames) * kOutputs);
    float* into[kOutputs];
    for (std::size_t c = 0; c < kOutputs; ++c) into[c] = replaced.data() + c * static_cast<std::size_t>(frames);
    processReplacing(effect, inputs, into, frames);
    for (std::size_t c = 0; c < kOutputs; ++c)
        for (std::size_t i = 0; i < static_cast<std::size_t>(frames); ++i) outputs[c][i] += into[c][i];
}

}  // namespace

// Each call makes a new Fixture, so every instance keeps its own state until effClose deletes it.
extern "C" ZANDREL_EXPORT AEffect* ZANDREL_VSTCALL VSTPluginMain(audioMasterCallback host) {
    auto* f = new Fixture;
    AEffect& r = f->record;
    r.magic = kEffectMagic;
    r.dispatcher = dispatch;
    r.process = process;
    r.setParameter = setParameter;
    r.getParameter = getParameter;
    r.processReplacing = processReplacing;
    r.numParams = kParams;
    r.numPrograms = kPrograms;
    r.numInputs = kInputs;
    r.numOutputs = kOutputs;
    r.flags = effFlagsCanReplacing;
#if defined(ZANDREL_FIXTURE_CHUNK)
    // Only CHUNK tells the host to save its state through effGetChunk and effSetChunk.
    r.flags |= effFlagsProgramChunks;
#endif
    // PROGRAMS starts at program 0's gain, 0.5; the others start at 1.0.
    if (kPrograms > 0) f->state.gain = kProgramGains[0];
    r.uniqueID = kId;
    r.version = 1;
    r.object = f;
    // Kept so effMainsChanged can report the delay change back to the host.
    f->host = host;
    return &r;
}
