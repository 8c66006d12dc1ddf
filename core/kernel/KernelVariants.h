// The channel kernels: the per-sample loop of Kernel.h and the vector variants
// built for this processor architecture, and the choice among them.
#pragma once

#include "core/kernel/Kernel.h"

#include <cstdint>
#include <span>

namespace zandrel {

// One store mode's kernel: it reads the operation and flags once, then runs the
// loop generated for them. Nothing is written for sampleFrames <= 0 or an
// unknown operation.
using ChannelKernel = void (*)(const float* input, float* output, std::int32_t sampleFrames,
                               const KernelSettings& settings);

struct ChannelKernels {
    ChannelKernel replace;
    ChannelKernel accumulate;
};

// Every variant gives the bits of Kernel.h's loop for every input. The vector
// ones are defined only where their architecture is built.
extern const ChannelKernels kScalarKernels;
extern const ChannelKernels kSse2Kernels;
extern const ChannelKernels kAvx2Kernels;    // with FMA
extern const ChannelKernels kAvx512Kernels;  // F, DQ, BW and VL
extern const ChannelKernels kNeonKernels;

struct KernelVariant {
    const char* name;  // "scalar", "sse2", "neon", ...
    const ChannelKernels* kernels;
    // Whether this processor and its operating system run the variant: an
    // unsupported one faults on its first vector instruction.
    bool (*supported)();
};

// This architecture's variants, the per-sample loop first and the widest last.
// One file per architecture defines it (KernelVariantsX86.cpp, ...).
std::span<const KernelVariant> kernelVariants();

// The widest variant this processor runs; cheap enough to ask per instance.
const KernelVariant& bestKernelVariant();

}  // namespace zandrel
