// Comparing kernel output with the reference, and describing what was run.
#pragma once

#include "core/kernel/Kernel.h"
#include "tests/support/Bits.h"
#include "tests/support/ReferenceKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace zandrel::test {

// Bit for bit, or any NaN where two NaNs met.
inline ::testing::AssertionResult sameBits(float actual, const ReferenceSample& expected) {
    // The first check compares raw patterns, so -0.0 against +0.0 fails, and a NaN matches only a
    // NaN with the same payload.
    if (bitsOf(actual) == bitsOf(expected.value)) return ::testing::AssertionSuccess();
    // Only when the reference marks anyNaN does a NaN with any payload pass. Otherwise a NaN with
    // a different payload still fails.
    if (expected.anyNaN && std::isnan(actual)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(actual) << " instead of " << describe(expected.value);
}

inline std::string describeSetting(const KernelSettings& s) {
    // Longer text is cut off by snprintf at 159 characters. The %a conversions print each gain in
    // hexadecimal, so a printed setting reproduces its floats exactly.
    char text[160];
    std::snprintf(text, sizeof text, "operation %d mask 0x%04X bitCount %d gate %d wet %a dry %a master %a",
                  static_cast<int>(s.operation), static_cast<unsigned>(s.mask), static_cast<int>(s.bitCount),
                  s.zeroCorrect ? 1 : 0, static_cast<double>(s.wet), static_cast<double>(s.dry),
                  static_cast<double>(s.master));
    return text;
}

// Every value other than kReplace is named accumulate.
inline const char* modeName(Store mode) { return mode == Store::kReplace ? "replace" : "accumulate"; }

}  // namespace zandrel::test
