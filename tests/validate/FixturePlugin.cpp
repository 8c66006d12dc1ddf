// A small stereo plug-in (gain and a one-pole low-pass, two programs, chunks)
// written straight against the interface record, built once sound and once
// per fault: each fault breaks one rule a host relies on. The build names the
// fault with ZANDREL_FAULT=<name>.
#include "AEffect.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
// Builds one effect instance per call to the exported entry point. It asks the host for its
// version, allocates a Fixture whose embedded AEffect record points back to it through object, and
// fills the record with the dispatcher, processing and parameter functions defined here. Each
// callback recovers its Fixture through self, and effClose deletes the Fixture and the record with
// it. The build-time constant kFault selects one misbehaviour at a time; with sound, two channels
// pass through a one-pole low-pass scaled by the gain.
#define FIXTURE_EXPORT __declspec(dllexport)
#else
#define FIXTURE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// ZANDREL_FAULT must name one of these enumerators for kFault's initializer to compile; sound
// selects no misbehaviour.
enum class Fault {
    sound,
    text_overrun,
    text_far_overrun,
    text_unterminated,
    rename_reads_past,
    allocates_in_process,
    locks_in_process,
    nan_output,
    denormal_output,
    crash_on_empty_block,
    modifies_input,
    writes_past_frames,
    in_place_differs,
    accumulate_replaces,
    block_partition_variant,
    shares_state,
    keeps_module_state,
    leaks_state_to_new_instances,
    limits_live_instances,
    hangs_in_suspend,
    crash_at_odd_rate,
    crash_on_larger_block,
    races_parameters,
    readback_mismatch,
    crash_out_of_range_value,
    crash_on_bad_index,
    program_number_wrong,
    rename_ignored,
    chunk_ignored,
    record_changes,
    latency_unannounced,
    latency_on_resume,  // no fault: the record changes, and the host is told
    null_get_parameter,
    crash_without_version,
    slow_entry,
    calls_host_in_process,
    crash_on_query,
    crash_on_unknown_opcode,
    returns_null,
    bad_magic,
};

// A compile-time constant, so each fault test below is settled when the variant is built.
constexpr Fault kFault = Fault::ZANDREL_FAULT;

// Undefined behaviour written down as what it usually does: the process dies.
[[noreturn]] void crash() { __builtin_trap(); }

// Shared between instances only where the fault says so.
float sharedMemory[2];
// Written by every gain change in every build; only the new-instance variant reads it, starting a
// new instance at the last gain set anywhere.
float lastGainSet = 1.0f;
// Instances created minus instances closed; the limiting variant traps when a ninth would be
// created.
std::atomic<int> liveInstances{0};
std::mutex processLock;
void* volatile escape;

struct Program {
    float gain, tone;
    char name[32];
};

// One instance: the AEffect record is embedded, and its object field points back here so each
// callback can find its Fixture.
struct Fixture {
    AEffect record{};
    audioMasterCallback host;
    std::atomic<float> gain{1.0f}, tone{0.0f};
    float memory[2] = {0.0f, 0.0f};
    float sampleRate = 44100.0f;
    std::int32_t blockSize = 1024;
    std::int32_t program = 0;
    Program programs[2] = {{1.0f, 0.0f, "Unity"}, {0.25f, 0.5f, "Quiet"}};
    // Storage that effGetChunk hands out by pointer, so it stays readable after that call until
    // the next chunk request or until the instance closes.
    float chunk[2] = {};

    // Filter memory for the two channels: per instance normally, but one array shared by all
    // instances in the two variants that share or keep state.
    float* state() {
        return kFault == Fault::shares_state || kFault == Fault::keeps_module_state ? sharedMemory : memory;
    }
};

Fixture& self(AEffect* e) { return *static_cast<Fixture*>(e->object); }

void loadProgram(Fixture& f, std::int32_t p) {
    f.program = p;
    f.gain = f.programs[p].gain;
    f.tone = f.programs[p].tone;
}

// The low-pass coefficient: tone 0 passes everything, tone 1 smooths most.
float coefficient(float tone) { return 1.0f - 0.9f * tone; }

// Filters and scales exactly two channels of frames samples each; add chooses between adding to
// what out holds and overwriting it. The filter value y carries from block to block through
// state(), so in the sound build a signal split into blocks gives the same output as one long
// block.
void run(Fixture& f, float** in, float** out, std::int32_t frames, bool add) {
    if (kFault == Fault::crash_on_empty_block && frames == 0) crash();
    // Traps for a rate with a fraction, such as 44100.5.
    if (kFault == Fault::crash_at_odd_rate && f.sampleRate != std::floor(f.sampleRate)) crash();
    if (kFault == Fault::crash_on_larger_block && frames > f.blockSize) crash();
    if (kFault == Fault::allocates_in_process) {
        float* scratch = new float[static_cast<std::size_t>(frames) + 1];
        escape = scratch;  // kept, so the compiler cannot drop the pair
        delete[] scratch;
    }
#if defined(_WIN32)
    // A critical section, as Windows plug-ins lock: MinGW's own mutex takes no
    // system call when nobody holds it.
    struct Section {
        CRITICAL_SECTION cs;
        Section() { InitializeCriticalSection(&cs); }
    };
    static Section section;
    if (kFault == Fault::locks_in_process) {
        EnterCriticalSection(&section.cs);
        LeaveCriticalSection(&section.cs);
    }
#else
    // Deferred, so the mutex is only taken in the locking variant and is released on any return.
    std::unique_lock<std::mutex> held(processLock, std::defer_lock);
    if (kFault == Fault::locks_in_process) held.lock();
#endif
    if (kFault == Fault::calls_host_in_process) f.host(&f.record, audioMasterGetTime, 0, 0, nullptr, 0.0f);
    if (kFault == Fault::record_changes) f.record.flags |= effFlagsHasClip;
    const float tone = f.tone.load(std::memory_order_relaxed);
    if (kFault == Fault::nan_output && tone > 0.8f) {
        for (int c = 0; c < 2; ++c)
            for (std::int32_t i = 0; i < frames; ++i) out[c][i] = std::nanf("");
        return;
    }
    const float a = coefficient(tone);
    float* memory = f.state();
    // In the partition variant the gain ramps up from 0 over the first 64 samples of every block
    // (scale 0.5 at sample 32), so the output depends on where blocks begin.
    const float start = kFault == Fault::block_partition_variant ? 0.0f : 1.0f;
    for (int c = 0; c < 2; ++c) {
        float y = memory[c];
        for (std::int32_t i = 0; i < frames; ++i) {
            // Races: the gain is read per sample, so a change half-way shows.
            float g = f.gain.load(std::memory_order_relaxed);
            if (kFault == Fault::block_partition_variant) g *= std::min(1.0f, start + static_cast<float>(i) / 64.0f);
            float x = in[c][i];
            // Channel 1 reads channel 0's input after channel 0's loop has finished; when in and
            // out share buffers, that input has already been overwritten, so the result changes.
            if (kFault == Fault::in_place_differs && c == 1) x = 0.5f * (in[0][i] + in[1][i]);
            y += a * (x - y);
            // This also makes a decayed signal settle to an exact 0, which the denormal variant
            // then replaces.
            if (std::fabs(y) < 1.0e-20f) y = 0.0f;  // no denormals
            float v = g * y;
            if (kFault == Fault::denormal_output && v == 0.0f) v = 1.0e-40f;
            out[c][i] = add && kFault != Fault::accumulate_replaces ? out[c][i] + v : v;
            if (kFault == Fault::modifies_input) in[c][i] = v;
        }
        if (kFault == Fault::writes_past_frames && frames > 0) out[c][frames] = 0.0f;
        memory[c] = y;
    }
}

// The replacing call: out is overwritten.
void ZANDREL_VSTCALL processReplacing(AEffect* e, float** in, float** out, std::int32_t frames) {
    run(self(e), in, out, frames, false);
}

// The accumulating call: results are added to out.
void ZANDREL_VSTCALL process(AEffect* e, float** in, float** out, std::int32_t frames) {
    run(self(e), in, out, frames, true);
}

bool validValue(float v) { return v >= 0.0f && v <= 1.0f; }

// Values outside 0..1 are dropped, as are indices other than 0 (gain) and 1 (tone).
void ZANDREL_VSTCALL setParameter(AEffect* e, std::int32_t index, float value) {
    Fixture& f = self(e);
    if (kFault == Fault::crash_out_of_range_value && !validValue(value)) crash();
    if (kFault == Fault::crash_on_bad_index && (index < 0 || index > 1)) crash();
    if (!validValue(value)) return;
    if (index == 0) {
        if (kFault == Fault::races_parameters) {
            // Two steps where one was needed: the audio thread may see the first.
            f.gain.store(INFINITY, std::memory_order_relaxed);
            std::this_thread::yield();
        }
        f.gain.store(value, std::memory_order_relaxed);
        lastGainSet = value;
    }
    if (index == 1) f.tone.store(value, std::memory_order_relaxed);
}

// Indices other than 0 and 1 read as 0.
float ZANDREL_VSTCALL getParameter(AEffect* e, std::int32_t index) {
    Fixture& f = self(e);
    if (kFault == Fault::crash_on_bad_index && (index < 0 || index > 1)) crash();
    const float scale = kFault == Fault::readback_mismatch ? 0.5f : 1.0f;
    if (index == 0) return scale * f.gain.load(std::memory_order_relaxed);
    if (index == 1) return scale * f.tone.load(std::memory_order_relaxed);
    return 0.0f;
}

// A text into the host's buffer, as the fault has it.
void put(void* ptr, const char* text) {
    if (ptr) std::snprintf(static_cast<char*>(ptr), 64, "%s", text);
}

// Nothing is written for a null ptr or an index outside 0..1. Display text comes from %.4f in at
// most 8 characters, such as 0.2500, and the label is 'x' for gain and empty for tone.
VstIntPtr parameterText(std::int32_t opcode, std::int32_t index, void* ptr, Fixture& f) {
    if (index < 0 || index > 1 || !ptr) return 0;
    char* out = static_cast<char*>(ptr);
    if (opcode == effGetParamName) {
        put(ptr, kFault == Fault::text_overrun ? (index ? "Tone of the filter" : "Gain of the signal")
                                               : (index ? "Tone" : "Gain"));
    } else if (opcode == effGetParamDisplay) {
        if (kFault == Fault::text_far_overrun) {
            std::memset(out, '#', 4000);
            out[3999] = '\0';
        } else {
            std::snprintf(out, 9, "%.4f", static_cast<double>(index ? f.tone.load() : f.gain.load()));
        }
    } else if (kFault == Fault::text_unterminated) {
        std::memcpy(out, "dB", 2);
    } else {
        put(ptr, index ? "" : "x");
    }
    return 0;
}

// Returns the opcode's answer, 0 for anything unhandled; effGetProgramNameIndexed returns 1 only
// for a valid index.
VstIntPtr ZANDREL_VSTCALL dispatch(AEffect* e, std::int32_t opcode, std::int32_t index, VstIntPtr value, void* ptr,
                                   float opt) {
    Fixture& f = self(e);
    switch (opcode) {
        case effClose:
            --liveInstances;
            // The record lives inside the Fixture, so e and f are both invalid from here on and
            // nothing may touch them before returning.
            delete &f;
            return 1;
        case effSetProgram:
            if (value >= 0 && value < 2) loadProgram(f, static_cast<std::int32_t>(value));
            return 0;
        case effGetProgram: return kFault == Fault::program_number_wrong ? 0 : f.program;
        case effSetProgramName:
            if (kFault == Fault::rename_ignored || !ptr) return 0;
            if (kFault == Fault::rename_reads_past)
                std::memcpy(f.programs[f.program].name, ptr, 32);
            else
                std::snprintf(f.programs[f.program].name, 32, "%s", static_cast<const char*>(ptr));
            f.programs[f.program].name[31] = '\0';
            return 0;
        case effGetProgramName: put(ptr, f.programs[f.program].name); return 0;
        case effGetProgramNameIndexed:
            if (index < 0 || index > 1) return 0;
            put(ptr, f.programs[index].name);
            return 1;
        case effGetParamLabel:
        case effGetParamDisplay:
        case effGetParamName: return parameterText(opcode, index, ptr, f);
        case effSetSampleRate: f.sampleRate = opt; return 0;
        case effSetBlockSize: f.blockSize = static_cast<std::int32_t>(value); return 0;
        case effMainsChanged:
            if (kFault == Fault::hangs_in_suspend && value == 0)
                while (true) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Resuming (value nonzero) clears the filter memory through state(), so in the sharing
            // build it clears every instance's memory at once.
            if (value && kFault != Fault::keeps_module_state) f.state()[0] = f.state()[1] = 0.0f;
            // As many effects do, the latency is settled once resumed; request 13 tells the host.
            if (value && (kFault == Fault::latency_on_resume || kFault == Fault::latency_unannounced)) {
                f.record.initialDelay = 64;
                if (kFault == Fault::latency_on_resume) f.host(&f.record, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
            }
            return 0;
        case effGetChunk:
            // The current atomic values are copied at request time, so the chunk reflects live
            // settings rather than a stored program.
            f.chunk[0] = f.gain;
            f.chunk[1] = f.tone;
            *static_cast<void**>(ptr) = f.chunk;
            return sizeof f.chunk;
        case effSetChunk:
            // Only a chunk of exactly that size is taken, gain then tone; any other is ignored.
            if (kFault != Fault::chunk_ignored && value == sizeof f.chunk && ptr) {
                float values[2];
                std::memcpy(values, ptr, sizeof values);
                f.gain = values[0];
                f.tone = values[1];
            }
            return 0;
        case effGetEffectName: put(ptr, "Fixture"); return 1;
        case effGetVendorString: put(ptr, "Zandrel tests"); return 1;
        case effGetProductString: put(ptr, "Fixture"); return 1;
        case effGetTailSize:
            if (kFault == Fault::crash_on_query) crash();
            return 0;
        case effGetVstVersion: return 2400;
        default:
            if (kFault == Fault::crash_on_unknown_opcode && (opcode < 0 || opcode >= kNumEffOpcodes)) crash();
            return 0;
    }
}

}  // namespace

// The host is asked for its version before any effect exists, and a host that answers 0 gets no
// instance. The returned record belongs to the new Fixture and is freed by effClose.
extern "C" FIXTURE_EXPORT AEffect* ZANDREL_VSTCALL VSTPluginMain(audioMasterCallback host) {
    const VstIntPtr version = host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
    if (version == 0) {
        if (kFault == Fault::crash_without_version) crash();
        return nullptr;
    }
    if (kFault == Fault::returns_null) return nullptr;
    if (kFault == Fault::slow_entry) std::this_thread::sleep_for(std::chrono::milliseconds(800));
    if (kFault == Fault::limits_live_instances && liveInstances >= 8) crash();
    ++liveInstances;
    auto* f = new Fixture;
    f->host = host;
    if (kFault == Fault::leaks_state_to_new_instances) f->gain = lastGainSet;
    AEffect& r = f->record;
    r.magic = kFault == Fault::bad_magic ? fourCharCode('N', 'o', 'p', 'e') : kEffectMagic;
    r.dispatcher = dispatch;
    r.process = process;
    r.setParameter = setParameter;
    r.getParameter = kFault == Fault::null_get_parameter ? nullptr : getParameter;
    r.numPrograms = 2;
    r.numParams = 2;
    r.numInputs = 2;
    r.numOutputs = 2;
    // Programs are saved as chunks, and the replacing call is offered alongside the accumulating
    // one.
    r.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    r.ioRatio = 1.0f;
    r.object = f;
    r.uniqueID = fourCharCode('F', 'x', 't', 'r');
    r.version = 1;
    r.processReplacing = processReplacing;
    return &r;
}
