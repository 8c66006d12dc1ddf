// A float's bit pattern and back, exact for every pattern, NaN payloads included.
// (__builtin_bit_cast is what std::bit_cast is built on; not every standard
// library this core is compiled with offers the latter.)
#pragma once

#include <cstdint>

namespace zandrel {

constexpr std::uint32_t bitsOfFloat(float x) { return __builtin_bit_cast(std::uint32_t, x); }
constexpr float floatOfBits(std::uint32_t bits) { return __builtin_bit_cast(float, bits); }

}  // namespace zandrel
