// The framework's value formatters: the texts the core writes, the frequency
// and duration at the effect's sample rate, and the three derived texts built
// on the virtual float2string and getSampleRate.
#include "core/numeric/ValueText.h"
#include "framework/PluginEffect.h"
#include "tests/support/Bits.h"
#include "tests/support/FormattedText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace zandrel::test {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The framework base with nothing of its own but the sample rate a test picks.
class FormattingEffect final : public PluginEffect {
public:
    FormattingEffect() : PluginEffect(nullptr, 1, 1) {}
    void process(float**, float**, std::int32_t) override {}
};

// Each formatter of the base writes what the core's value texts write.
TEST(Formatters, WriteTheCoresTexts) {
    FormattingEffect effect;
    for (float x : {0.0f, -0.5f, 0.7f, 0.001f, 12345678.0f, -1e9f, kInfinity, kNaN}) {
        SCOPED_TRACE(describe(x));
        EXPECT_EQ(formatted([&](char* text) { effect.float2string(x, text); }),
                  formatted([&](char* text) { valueText::float2string(x, text); }));
        EXPECT_EQ(formatted([&](char* text) { effect.dB2string(x, text); }),
                  formatted([&](char* text) { valueText::dB2string(x, text); }));
    }
    for (std::int32_t v : {0, -7, 12345678, 100000000, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(formatted([&](char* text) { effect.long2string(v, text); }),
                  formatted([&](char* text) { valueText::long2string(v, text); }));
    }
}

TEST(Formatters, Hz2stringAndMs2stringUseTheDefaultSampleRate) {
    struct Row {
        float samples;
        const char* hertz;
        const char* milliseconds;
    };
    const Row rows[] = {
        {0.0f, "0.000000", "0.000000"},    {1.0f, "44100.00", "0.022675"},     {441.0f, "100.0000", "10.00000"},
        {1024.0f, "43.06640", "23.21995"}, {44100.0f, "1.000000", "1000.000"}, {-441.0f, "-100.000", "-10.0000"},
        {0.0001f, " Huge!  ", "0.000002"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(describe(row.samples));
        FormattingEffect effect;
        ASSERT_EQ(effect.getSampleRate(), 44100.0f);
        EXPECT_EQ(formatted([&](char* text) { effect.Hz2string(row.samples, text); }), row.hertz);
        EXPECT_EQ(formatted([&](char* text) { effect.ms2string(row.samples, text); }), row.milliseconds);
    }
}

// A zero or NaN rate is the host's doing; the texts stay eight characters.
TEST(Formatters, Hz2stringAndMs2stringSurviveADegenerateSampleRate) {
    struct Row {
        float rate;
        float samples;
        const char* hertz;
        const char* milliseconds;
    };
    const Row rows[] = {
        {0.0f, 1.0f, "0.000000", " Huge!  "},     {0.0f, 0.0f, "0.000000", "  NaN   "},
        {kNaN, 1.0f, "  NaN   ", "  NaN   "},     {kNaN, 0.0f, "0.000000", "  NaN   "},
        {44100.0f, kNaN, "0.000000", "  NaN   "}, {48000.0f, 480.0f, "100.0000", "10.00000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "rate " << describe(row.rate) << ", samples " << describe(row.samples));
        FormattingEffect effect;
        effect.setSampleRate(row.rate);
        EXPECT_EQ(formatted([&](char* text) { effect.Hz2string(row.samples, text); }), row.hertz);
        EXPECT_EQ(formatted([&](char* text) { effect.ms2string(row.samples, text); }), row.milliseconds);
    }
}

// An effect that overrides float2string or getSampleRate changes the texts built on them.
TEST(Formatters, DerivedTextsGoThroughTheVirtualOperations) {
    class Overriding final : public PluginEffect {
    public:
        Overriding() : PluginEffect(nullptr, 1, 1) {}
        void process(float**, float**, std::int32_t) override {}
        float getSampleRate() override { return 1000.0f; }
        void float2string(float value, char* text) override {
            const std::string shown = "<" + std::to_string(static_cast<int>(value)) + ">";
            text[shown.copy(text, kVstValueTextLen - 1)] = '\0';
        }
    };
    Overriding effect;
    EXPECT_EQ(formatted([&](char* text) { effect.dB2string(0.1f, text); }), "<-20>");
    EXPECT_EQ(formatted([&](char* text) { effect.Hz2string(4.0f, text); }), "<250>");
    EXPECT_EQ(formatted([&](char* text) { effect.ms2string(4.0f, text); }), "<4>");
    EXPECT_EQ(formatted([&](char* text) { effect.dB2string(0.0f, text); }), "  -oo   ");
}

}  // namespace
}  // namespace zandrel::test
