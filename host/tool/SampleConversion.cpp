#include "SampleConversion.h"

#include <sndfile.h>

#include <algorithm>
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

// Adding and taking away 1.5 x 2^52 rounds any double below 2^51 in magnitude
// to an integer, ties to even, in the default rounding mode: nearbyint without
// a library call, for the whole block.
constexpr double kRoundingShift = 0x1.8p52;

// Branch-free, so that a block of them vectorises.
inline std::int32_t quantise(float y, double full, int shift) {
    // NaN becomes 0 by clearing its bits.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &y, sizeof bits);
    bits &= 0u - static_cast<std::uint32_t>(y == y);
    float x = 0.0f;
    std::memcpy(&x, &bits, sizeof x);
    // Clamping first keeps the rounding within its range; it changes no result,
    // since everything beyond the ends clamps to them either way.
    const double scaled = std::min(std::max(static_cast<double>(x) * full, -full), full - 1.0);
    const double rounded = (scaled + kRoundingShift) - kRoundingShift;
    // Within -2^31..2^31-1 now, so the 32-bit conversion is exact.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(rounded)) << shift);
}

// The single-precision twin for 16 bits. y × 2^15 is exact in float, and
// after the clamp the value is below 2^22 in magnitude, where adding and taking
// away 1.5 × 2^23 rounds it to an integer, ties to even.
inline std::int16_t quantise16(float y) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &y, sizeof bits);
    bits &= 0u - static_cast<std::uint32_t>(y == y);
    float x = 0.0f;
    std::memcpy(&x, &bits, sizeof x);
    const float scaled = std::min(std::max(x * 32768.0f, -32768.0f), 32767.0f);
    const float rounded = (scaled + 0x1.8p23f) - 0x1.8p23f;
    return static_cast<std::int16_t>(static_cast<std::int32_t>(rounded));
}

}  // namespace

std::int32_t toPcm(float y, int bits) {
    std::int32_t value = 0;
    toPcm(&y, &value, 1, bits);
    return value;
}

void toPcm(const float* samples, std::int32_t* pcm, std::size_t count, int bits) {
    const double full = static_cast<double>(std::int64_t{1} << (bits - 1));
    const int shift = 32 - bits;
    for (std::size_t i = 0; i < count; ++i) pcm[i] = quantise(samples[i], full, shift);
}

void toPcm16(const float* samples, std::int16_t* pcm, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) pcm[i] = quantise16(samples[i]);
}

}  // namespace zandrel::tool
