// Float samples to PCM integers: exact round trips, rounding and overload.
#include "SampleConversion.h"

#include "Seed.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace zandrel::tool {
namespace {

// Checks toPcm, which turns a float sample into an integer of the given width placed in the top
// bits of a 32-bit word, so 127 at 8 bits becomes 127 * 2^24. Its array form, toPcm16 and pcmBits
// are checked too. The rule tested is: scale by 2^(bits-1), round to nearest with ties to even,
// clamp to the width's range, and send NaN to 0. A long double model built on nearbyint is the
// reference for dense sweeps near the boundaries and for random bit patterns.
TEST(SampleConversion, EverySixteenBitSampleSurvivesTheRoundTrip) {
    // A 16-bit file reads as k / 32768; writing that back must give k again.
    for (int k = -32768; k <= 32767; ++k) {
        const float x = static_cast<float>(k) / 32768.0f;
        // k * 65536 is k moved into the top 16 bits; for k = -32768 the float is exactly -1 and
        // must give -2^31.
        ASSERT_EQ(toPcm(x, 16), k * 65536) << k;
    }
}

// Worked rows: 1.0 scales to 32768 and clamps to 32767. 0.5/32768 and -0.5/32768 tie to 0 and
// 1.5/32768 ties up to 2, each to the even neighbour, while 0.75/32768 rounds to 1.
TEST(SampleConversion, RoundsToNearestAndClampsOverloads) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float y;
        int bits;
        std::int64_t expected;  // before the shift to the top bits
    } cases[] = {
        {1.0f, 16, 32767},      {-1.0f, 16, -32768},    {1.5f, 16, 32767},      {-7.0f, 16, -32768},
        {inf, 16, 32767},       {-inf, 16, -32768},     {nan, 16, 0},           {0.5f / 32768, 16, 0},
        {1.5f / 32768, 16, 2},  {-0.5f / 32768, 16, 0}, {0.75f / 32768, 16, 1}, {-0.75f / 32768, 16, -1},
        {1.0f, 24, 8388607},    {-1.0f, 24, -8388608},  {0.5f, 24, 4194304},    {1.0f, 8, 127},
        {-1.0f, 8, -128},       {0.25f, 8, 32},         {1.0f, 32, 2147483647}, {-1.0f, 32, -2147483648LL},
        {0.5f, 32, 1073741824},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << " in " << c.bits << " bits");
        // The product is formed in 64 bits and then narrowed; for 32-bit rows the shift is zero,
        // so -2^31 fits exactly.
        EXPECT_EQ(toPcm(c.y, c.bits), static_cast<std::int32_t>(c.expected * (std::int64_t{1} << (32 - c.bits))));
    }
}

// The rule in long double, one sample at a time, with the C library's rounding.
std::int64_t modelPcm(float y, int bits) {
    if (std::isnan(y)) return 0;
    const long double full = std::ldexp(1.0L, bits - 1);
    // Infinities clamp to an end before the cast, so the cast only ever sees values in range.
    const long double rounded = std::clamp(std::nearbyint(static_cast<long double>(y) * full), -full, full - 1);
    return static_cast<std::int64_t>(rounded);
}

// Each width's steps and the midpoints between them, with the floats either
// side, near zero, near the ends and, for 24 bits, where float's spacing
// changes (2^22 steps); then random bit patterns, NaN and infinities among them.
std::vector<float> roundingCases(int bits, std::uint32_t seed) {
    // Each end range runs two steps past the end of the scale, so clamping is tested as well as
    // rounding.
    const std::int64_t full = std::int64_t{1} << (bits - 1);
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges{
        {-full - 2, -full + 3000}, {-3000, 3000}, {full - 3000, full + 2}};
    if (bits == 24)
        ranges.insert(ranges.end(), {{-(full / 2) - 3000, -(full / 2) + 3000}, {full / 2 - 3000, full / 2 + 3000}});
    std::vector<float> samples;
    for (const auto& [from, to] : ranges)
        for (std::int64_t k = from; k <= to; ++k) {
            const auto step = static_cast<float>(std::ldexp(static_cast<double>(k), 1 - bits));
            const auto midpoint = static_cast<float>(std::ldexp(static_cast<double>(k) + 0.5, 1 - bits));
            // The floats either side of each midpoint must round away from it, while the midpoint
            // itself goes to the even step.
            for (float x : {step, midpoint, std::nextafter(midpoint, -2.0f), std::nextafter(midpoint, 2.0f)})
                samples.push_back(x);
        }
    std::mt19937 random(seed);
    // 2^18 = 262144 random patterns, whose exponents reach far past the clamp and down into
    // subnormals.
    for (int i = 0; i < 1 << 18; ++i) {
        const auto pattern = static_cast<std::uint32_t>(random());
        float x = 0.0f;
        std::memcpy(&x, &pattern, sizeof x);
        samples.push_back(x);
    }
    return samples;
}

TEST(SampleConversion, EveryWidthRoundsAsTheModelDoes) {
    const std::uint32_t seed = test::freshSeed();
    ZANDREL_TRACE_SEED(seed);
    for (int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        const std::vector<float> samples = roundingCases(bits, seed);
        std::vector<std::int32_t> pcm(samples.size());
        toPcm(samples.data(), pcm.data(), samples.size(), bits);
        // pcm16 stays empty for other widths, so toPcm16 is then called with a count of zero.
        std::vector<std::int16_t> pcm16(bits == 16 ? samples.size() : 0);
        toPcm16(samples.data(), pcm16.data(), pcm16.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::int64_t expected = modelPcm(samples[i], bits);
            ASSERT_EQ(pcm[i], static_cast<std::int32_t>(expected * (std::int64_t{1} << (32 - bits)))) << samples[i];
            if (bits == 16) {
                ASSERT_EQ(pcm16[i], expected) << samples[i];
            }
        }
    }
}

// Signed and unsigned 8-bit PCM both count as 8 bits; float and u-law are not PCM and give 0.
TEST(SampleConversion, KnowsTheWidthOfEachPcmEncoding) {
    EXPECT_EQ(pcmBits(SF_FORMAT_WAV | SF_FORMAT_PCM_U8), 8);
    EXPECT_EQ(pcmBits(SF_FORMAT_AIFF | SF_FORMAT_PCM_S8), 8);
    EXPECT_EQ(pcmBits(SF_FORMAT_WAV | SF_FORMAT_PCM_16), 16);
    EXPECT_EQ(pcmBits(SF_FORMAT_FLAC | SF_FORMAT_PCM_24), 24);
    EXPECT_EQ(pcmBits(SF_FORMAT_WAV | SF_FORMAT_PCM_32), 32);
    EXPECT_EQ(pcmBits(SF_FORMAT_WAV | SF_FORMAT_FLOAT), 0);
    EXPECT_EQ(pcmBits(SF_FORMAT_WAV | SF_FORMAT_ULAW), 0);
}

}  // namespace
}  // namespace zandrel::tool
