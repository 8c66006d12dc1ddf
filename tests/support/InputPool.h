// The input samples of the kernel tests: every class of float the conversion
// treats apart, then random ones from a seed (Seed.h), shuffled.
#pragma once

#include "tests/support/Bits.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace zandrel::test {

// Zeros, subnormals, the 16-bit steps, the wrap boundaries, the limits of the
// 32-bit and 64-bit conversions and of the exponent trick of the x86 loops,
// infinities and NaNs with payloads (signalling ones too), each magnitude with
// its neighbours on both sides and both signs. Then random bit patterns,
// audio-range samples and samples beyond the 32-bit conversion.
inline std::vector<float> inputPool(std::uint32_t seed) {
    std::vector<float> pool;
    for (std::uint32_t bits : {0x00000000u, 0x80000000u, 0x00000001u, 0x80000001u, 0x007FFFFFu, 0x807FFFFFu,
                               0x00800000u, 0x7F7FFFFFu, 0xFF7FFFFFu, 0x7F800000u, 0xFF800000u, 0x7FC00000u,
                               0xFFC00000u, 0xFFC00001u, 0x7FC12345u, 0x7F800001u, 0x7FA5A5A5u, 0xFF812345u})
        pool.push_back(floatOf(bits));
    for (float x : {1.0f,      0.5f,     1.5f,     2.0f,    3.0f,      0x1p-15f,    0x1p-16f,  1.0e-30f, 1.0e-5f,
                    32767.75f, 65535.5f, 0x1p16f,  0x1p17f, 0x1p23f,   0x1p24f,     0x1p25f,   0x1p31f,  0x1p39f,
                    0x1p40f,   0x1p41f,  0x1p47f,  0x1p48f, 0x1p62f,   0x1p63f,     0x1p64f,   1.0e30f,  0x1p112f,
                    0x1p113f,  0x1p114f, 0x1p127f, FLT_MAX, 131071.0f, 16777215.0f, 8388607.5f})
        for (float y : {x, std::nextafter(x, 0.0f), std::nextafter(x, INFINITY)}) {
            pool.push_back(y);
            pool.push_back(-y);
        }
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> audio(-1.25f, 1.25f);
    std::uniform_real_distribution<float> wide(0x1p16f, 0x1p24f);
    for (int i = 0; i < 512; ++i) {
        pool.push_back(floatOf(static_cast<std::uint32_t>(random())));
        pool.push_back(audio(random));
        if (i % 2 == 0) pool.push_back(i % 4 ? wide(random) : -wide(random));
    }
    std::shuffle(pool.begin(), pool.end(), random);
    return pool;
}

}  // namespace zandrel::test
