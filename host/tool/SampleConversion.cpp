#include "SampleConversion.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zandrel::tool {

int pcmBits(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_16: return 16;
        case SF_FORMAT_PCM_24: return 24;
        case SF_FORMAT_PCM_32: return 32;
        default: return 0;
    }
}

namespace {

// NaN becomes 0 by clearing its bits; branch-free, so that a block vectorises.
inline float withoutNaN(float y) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &y, sizeof bits);
    bits &= 0u - static_cast<std::uint32_t>(y == y);
    float x = 0.0f;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Up to 24 bits, in single precision, four samples a vector where double
// precision takes two. y × 2^(bits-1) is exact in float, and so is every
// integer of the range after the clamp. Below 2^23 in magnitude, adding 2^23
// (of the value's sign) leaves steps of exactly 1, so the sum rounds to an
// integer, ties to even (2^23 is even), and taking 2^23 away again is exact.
inline std::int32_t quantiseSingle(float y, float full) {
    const float scaled = std::min(std::max(withoutNaN(y) * full, -full), full - 1.0f);
    const float shift = std::copysign(0x1p23f, scaled);
    return static_cast<std::int32_t>((scaled + shift) - shift);
}

// 32 bits need double precision: 2^31 - 1 is no float. Adding and taking away
// 1.5 × 2^52 rounds any double below 2^51 in magnitude to an integer, ties to
// even, in the default rounding mode.
inline std::int32_t quantiseDouble(float y) {
    constexpr double kFull = 0x1p31;
    const double scaled = std::min(std::max(static_cast<double>(withoutNaN(y)) * kFull, -kFull), kFull - 1.0);
    return static_cast<std::int32_t>((scaled + 0x1.8p52) - 0x1.8p52);
}

}  // namespace

std::int32_t toPcm(float y, int bits) {
    std::int32_t value = 0;
    toPcm(&y, &value, 1, bits);
    return value;
}

void toPcm(const float* samples, std::int32_t* pcm, std::size_t count, int bits) {
    if (bits > 24) {
        for (std::size_t i = 0; i < count; ++i) pcm[i] = quantiseDouble(samples[i]);
        return;
    }
    // Clamped, so the shift into the top bits cannot overflow; done unsigned all the same.
    const auto full = static_cast<float>(std::int32_t{1} << (bits - 1));
    const int shift = 32 - bits;
    for (std::size_t i = 0; i < count; ++i)
        pcm[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(quantiseSingle(samples[i], full)) << shift);
}

void toPcm16(const float* samples, std::int16_t* pcm, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) pcm[i] = static_cast<std::int16_t>(quantiseSingle(samples[i], 32768.0f));
}

}  // namespace zandrel::tool
