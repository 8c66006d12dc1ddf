// What every vector variant shares: the once-per-call choice of a loop, the
// settings as vector lanes use them, and the block loop with its tail. Each
// variant file instantiates these with a type of its own (internal linkage),
// so no function compiled for one instruction set is shared with another.
#pragma once

#include "core/kernel/Kernel.h"
#include "core/kernel/KernelVariants.h"

#include <cstddef>
#include <cstdint>

namespace zandrel::simd {

// Loops::run<Op, Mode, Gate, UnityMaster>(input, output, frames, settings)
// handles frames > 0; a master gain of exactly 1.0 may skip its multiply, which
// changes no bit, not even a NaN's.
template <class Loops, Operation Op, Store Mode>
void runWithFlags(const float* input, float* output, std::int32_t frames, const KernelSettings& s) {
    const bool unity = s.master == 1.0f;
    if (s.zeroCorrect) {
        if (unity) return Loops::template run<Op, Mode, true, true>(input, output, frames, s);
        return Loops::template run<Op, Mode, true, false>(input, output, frames, s);
    }
    if (unity) return Loops::template run<Op, Mode, false, true>(input, output, frames, s);
    return Loops::template run<Op, Mode, false, false>(input, output, frames, s);
}

template <class Loops, Store Mode>
void runSelected(const float* input, float* output, std::int32_t frames, const KernelSettings& s) {
    if (frames <= 0) return;
    switch (s.operation) {
        case kOpXor: return runWithFlags<Loops, kOpXor, Mode>(input, output, frames, s);
        case kOpAnd: return runWithFlags<Loops, kOpAnd, Mode>(input, output, frames, s);
        case kOpOr: return runWithFlags<Loops, kOpOr, Mode>(input, output, frames, s);
        case kOpShiftLeft: return runWithFlags<Loops, kOpShiftLeft, Mode>(input, output, frames, s);
        case kOpShiftRight: return runWithFlags<Loops, kOpShiftRight, Mode>(input, output, frames, s);
        case kOpRollLeft: return runWithFlags<Loops, kOpRollLeft, Mode>(input, output, frames, s);
        default: return;
    }
}

// The table of a variant's two kernels.
template <class Loops>
constexpr ChannelKernels kernelsOf() {
    return {&runSelected<Loops, Store::kReplace>, &runSelected<Loops, Store::kAccumulate>};
}

// Internal linkage: each variant file keeps its own copy, compiled for its own
// instruction set.
namespace {

// The settings of one call as integer lanes of LaneBits bits use them. A lane
// carries the sample's 16 bits at its top (s << (LaneBits - 16)), so bits
// shifted out of the 16 are gone and the lane reads as v * 2^(LaneBits - 16):
// the wet gain absorbs that scale. The arithmetic shift moves LaneBits - 16
// further and leaves v itself, sign-extended.
struct LaneSettings {
    std::uint64_t operand;  // the mask at the top of a lane
    int count;              // of the shift or the rotation
    int countBack;          // 16 - the rotation
    double wet, dry, master;
};

template <Operation Op, int LaneBits>
[[gnu::always_inline]] inline LaneSettings laneSettings(const KernelSettings& s) {
    constexpr int kBelow = LaneBits - 16;
    const auto distance = static_cast<int>(shiftDistance(s.bitCount));
    const auto rotation = static_cast<int>(rotationCount(s.bitCount));
    const double scale = Op == kOpShiftRight ? 0x1p-15 : 0x1p-15 / static_cast<double>(std::uint64_t{1} << kBelow);
    return {std::uint64_t{s.mask} << kBelow,
            Op == kOpShiftRight ? kBelow + distance : (Op == kOpRollLeft ? rotation : distance),
            16 - rotation,
            static_cast<double>(s.wet) * scale,
            static_cast<double>(s.dry),
            static_cast<double>(s.master)};
}

}  // namespace

// Copies a block shorter than one step into zero-padded stack buffers, runs
// one full step on them, and copies the results back: the tail reads and writes
// exactly its own samples, and in-place blocks stay correct.
template <std::size_t Width, class Step>
void runTail(const float* input, float* output, std::int32_t frames, Step step) {
    const auto count = static_cast<std::size_t>(frames);
    float in[Width] = {};
    float out[Width] = {};
    for (std::size_t i = 0; i < count; ++i) {
        in[i] = input[i];
        out[i] = output[i];
    }
    step(in, out);
    for (std::size_t i = 0; i < count; ++i) output[i] = out[i];
}

// Two vectors a step, for variants whose 32-bit conversion fails from 2^16 on:
// both vectors convert before one test, and the exact conversion runs only for
// a step where a lane failed, which audio never meets. Vectors::convert loads
// and converts kLanes samples (x, s), anyFailed tests two conversions,
// exactLowBits corrects the failed lanes of one, and finish mixes and stores it.
template <class Vectors>
struct PairedSteps {
    template <Operation Op, Store Mode, bool Gate, bool UnityMaster>
    [[gnu::always_inline]] static void step(const float* input, float* output, const LaneSettings& k) {
        constexpr std::size_t n = Vectors::kLanes;
        auto a = Vectors::convert(input);
        auto b = Vectors::convert(input + n);
        if (Vectors::anyFailed(a, b)) [[unlikely]] {
            a.s = Vectors::exactLowBits(a.x, a.s);
            b.s = Vectors::exactLowBits(b.x, b.s);
        }
        Vectors::template finish<Op, Mode, Gate, UnityMaster>(a, input, output, k);
        Vectors::template finish<Op, Mode, Gate, UnityMaster>(b, input + n, output + n, k);
    }
};

// The Loops of runSelected for a variant whose steps take Width samples:
// Steps::step<Op, Mode, Gate, UnityMaster>(input, output, lane settings) runs
// on every full step of the block, and once more on its tail.
template <class Steps, std::size_t Width, int LaneBits>
struct BlockLoops {
    template <Operation Op, Store Mode, bool Gate, bool UnityMaster>
    static void run(const float* input, float* output, std::int32_t frames, const KernelSettings& s) {
        const LaneSettings k = laneSettings<Op, LaneBits>(s);
        constexpr auto kWidth = static_cast<std::int32_t>(Width);
        std::int32_t i = 0;
        for (; i <= frames - kWidth; i += kWidth)
            Steps::template step<Op, Mode, Gate, UnityMaster>(input + i, output + i, k);
        if (i < frames)
            runTail<Width>(input + i, output + i, frames - i, [&k](const float* in, float* out) {
                Steps::template step<Op, Mode, Gate, UnityMaster>(in, out, k);
            });
    }
};

}  // namespace zandrel::simd
