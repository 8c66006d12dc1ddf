// The effect's whole state: the fields the parameters and programs write and
// the kernels read. These are the fields a VST 2 host knows as BitwiseEffect's
// (master, mask, wet, dry, operation, zeroCorrect, streamMode, bitCount,
// programName); every face keeps them here, in its core.
#pragma once

#include "core/EffectEnums.h"
#include "core/Relaxed.h"
#include "core/kernel/Kernel.h"

#include <cstddef>
#include <cstdint>

namespace zandrel {

inline constexpr std::size_t kProgramNameBytes = 32;  // at most 31 characters and the terminator

struct BitwiseState {
    Relaxed<float> master{1.0f};
    Relaxed<std::int16_t> mask{0};
    Relaxed<float> wet{0.0f};
    Relaxed<float> dry{1.0f};
    Relaxed<std::int32_t> operation{kOpXor};
    Relaxed<std::uint8_t> zeroCorrect{1};
    Relaxed<std::int32_t> streamMode{kStreamOff};
    // 0 until parameter 0 or program 4 sets it: shifts and rotation pass samples through.
    Relaxed<std::int8_t> bitCount{0};
    char programName[kProgramNameBytes] = "Zandrel";

    // What one kernel call reads, taken once at its start.
    KernelSettings snapshot() const {
        return {operation.load(), static_cast<std::uint16_t>(mask.load()),
                bitCount.load(),  zeroCorrect.load() != 0,
                wet.load(),       dry.load(),
                master.load()};
    }
};

}  // namespace zandrel
