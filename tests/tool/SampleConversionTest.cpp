// Float samples to PCM integers: exact round trips, rounding and overload.
#include "SampleConversion.h"

#include "Seed.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace zandrel::tool {
namespace {

TEST(SampleConversion, EverySixteenBitSampleSurvivesTheRoundTrip) {
    // A 16-bit file reads as k / 32768; writing that back must give k again.
    for (int k = -32768; k <= 32767; ++k) {
        const float x = static_cast<float>(k) / 32768.0f;
        ASSERT_EQ(toPcm(x, 16), k * 65536) << k;
    }
}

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
        EXPECT_EQ(toPcm(c.y, c.bits), static_cast<std::int32_t>(c.expected * (std::int64_t{1} << (32 - c.bits))));
    }
}

TEST(SampleConversion, TheSixteenBitPathAgreesWithTheGeneralOne) {
    // Every step, every midpoint between steps and the floats either side of
    // it, out to the overloads; then random bit patterns, NaN and infinities among them.
    std::vector<float> samples;
    for (int k = -32770; k <= 32769; ++k) {
        const float step = static_cast<float>(k) / 32768.0f;
        const float midpoint = (static_cast<float>(k) + 0.5f) / 32768.0f;
        for (float x : {step, midpoint, std::nextafter(midpoint, -2.0f), std::nextafter(midpoint, 2.0f)})
            samples.push_back(x);
    }
    const std::uint32_t seed = test::freshSeed();
    ZANDREL_TRACE_SEED(seed);
    std::mt19937 random(seed);
    for (int i = 0; i < 1 << 20; ++i) {
        const auto bits = static_cast<std::uint32_t>(random());
        float x = 0.0f;
        std::memcpy(&x, &bits, sizeof x);
        samples.push_back(x);
    }
    std::vector<std::int16_t> pcm(samples.size());
    toPcm16(samples.data(), pcm.data(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(pcm[i] * 65536, toPcm(samples[i], 16)) << samples[i];
}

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
