// Worked results of the kernel, one sample each: the table every kernel,
// scalar or vector, must reproduce exactly.
#pragma once

#include "core/kernel/Kernel.h"

#include <array>
#include <limits>

namespace zandrel::test {

struct WorkedResult {
    KernelSettings setting;
    float input;
    float output;
    Store mode = Store::kReplace;
    float old = 9.0f;  // the output sample before the call
};

// Wet 1, dry 0, master 1: the output is v * 2^-15.
constexpr KernelSettings wetOnly(std::int32_t operation, std::uint16_t mask, std::int8_t bitCount = 0,
                                 bool gate = true) {
    return {operation, mask, bitCount, gate, 1.0f, 0.0f, 1.0f};
}

// OR with the sign bit at half master: a sample of 0 gives -0.5.
constexpr KernelSettings halfOr(bool gate) { return {kOpOr, 0x8000, 0, gate, 1.0f, 0.0f, 0.5f}; }

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

inline constexpr std::array kWorkedResults{
    WorkedResult{{kOpXor, 0, 0, true, 0.0f, 1.0f, 1.0f}, 0.3f, 0.3f},  // the constructed state passes the input
    WorkedResult{wetOnly(kOpXor, 0xFFFF), 1.0f, 32767.0f / 32768.0f},
    WorkedResult{wetOnly(kOpXor, 0xFFFF), 0.5f, -16385.0f / 32768.0f},
    WorkedResult{wetOnly(kOpXor, 0), 1.0f, -1.0f},
    WorkedResult{wetOnly(kOpXor, 0), 1.5f, -0.5f},
    WorkedResult{wetOnly(kOpAnd, 0x7FFF), -0.25f, 0.75f},
    WorkedResult{wetOnly(kOpOr, 0x8000), 0.25f, -0.75f},
    WorkedResult{wetOnly(kOpShiftRight, 0, 1), 0.5f, 0.25f},
    WorkedResult{wetOnly(kOpShiftRight, 0, 1), -0.5f, -0.25f},
    WorkedResult{wetOnly(kOpShiftRight, 0, 1), 1.0f, -0.5f},
    WorkedResult{wetOnly(kOpShiftLeft, 0, 1), 0.5f, -1.0f},
    WorkedResult{wetOnly(kOpRollLeft, 0, 1), -0.5f, -32767.0f / 32768.0f},
    WorkedResult{wetOnly(kOpRollLeft, 0, 4), 0.25f, 2.0f / 32768.0f},
    WorkedResult{wetOnly(kOpXor, 0xFFFF), -1.0e-5f, -1.0f / 32768.0f},  // not gated: s is 0
    WorkedResult{wetOnly(kOpOr, 0x8000, 0, false), 0.0f, -1.0f},        // gate off: the mask itself
    WorkedResult{wetOnly(kOpXor, 0xFFFF), 0.0f, 0.0f},                  // gated
    WorkedResult{wetOnly(kOpRollLeft, 0, 3), -0.0f, 0.0f},              // gated, written as +0.0
    // The gate on keeps zeros and NaNs silent; off, they take the path of s = 0,
    // and a NaN stays NaN through dry 0 x NaN. A tiny sample is never gated.
    WorkedResult{halfOr(true), 0.0f, 0.0f},
    WorkedResult{halfOr(true), -0.0f, 0.0f},
    WorkedResult{halfOr(true), kNaN, 0.0f},
    WorkedResult{halfOr(true), 1.0e-30f, -0.5f},
    WorkedResult{halfOr(false), 0.0f, -0.5f},
    WorkedResult{halfOr(false), -0.0f, -0.5f},
    WorkedResult{halfOr(false), kNaN, kNaN},
    WorkedResult{halfOr(false), 1.0e-30f, -0.5f},
    // Accumulating leaves gated samples as they were.
    WorkedResult{wetOnly(kOpXor, 0xFFFF), 0.0f, 5.0f, Store::kAccumulate, 5.0f},
    WorkedResult{wetOnly(kOpXor, 0xFFFF), -0.0f, 6.0f, Store::kAccumulate, 6.0f},
    WorkedResult{wetOnly(kOpXor, 0xFFFF), kNaN, 7.0f, Store::kAccumulate, 7.0f},
    // Bit counts 0 and 16 on s = -9830 (-0.3) and 9830 (0.3): both shifts and
    // the rotation pass s at 0; at 16 shift left gives 0, shift right the sign,
    // and the rotation s again.
    WorkedResult{wetOnly(kOpShiftLeft, 0, 0), -0.3f, -9830.0f / 32768.0f},
    WorkedResult{wetOnly(kOpShiftRight, 0, 0), -0.3f, -9830.0f / 32768.0f},
    WorkedResult{wetOnly(kOpRollLeft, 0, 0), -0.3f, -9830.0f / 32768.0f},
    WorkedResult{wetOnly(kOpShiftLeft, 0, 16), -0.3f, 0.0f},
    WorkedResult{wetOnly(kOpShiftRight, 0, 16), -0.3f, -1.0f / 32768.0f},
    WorkedResult{wetOnly(kOpRollLeft, 0, 16), -0.3f, -9830.0f / 32768.0f},
    WorkedResult{wetOnly(kOpShiftRight, 0, 16), 0.3f, 0.0f},
};

}  // namespace zandrel::test
