// The eight-character value texts: exact strings for exact 32-bit inputs, each
// written into a guarded buffer of the nine bytes a caller must provide.
#include "core/numeric/ValueText.h"
#include "tests/support/Bits.h"
#include "tests/support/FormattedText.h"
#include "tests/support/Seed.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace zandrel::test {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One input with the exact eight characters it must produce; the float2string and dB2string tables
// both use it.
struct FloatRow {
    float input;
    const char* text;
};

// Digits are cut, never rounded, to fit eight characters with the sign and the point. For example,
// 0.7f is stored just under 0.7 and reads "0.699999", and a minus sign costs one fractional digit,
// so -0.5f reads "-0.50000". When the integer part is too long, the leading digit goes: 12345678
// reads "2345678.". From 1e8 up, and from -1e7 down, the text is " Huge!  ".
TEST(ValueText, Float2stringCutsDigitsToTheSharedBudget) {
    const FloatRow rows[] = {
        {0.0f, "0.000000"},
        {-0.0f, "0.000000"},
        {1.0f, "1.000000"},
        {0.5f, "0.500000"},
        {-0.5f, "-0.50000"},
        {0.7f, "0.699999"},
        {floatOf(0xC0C0A8C1u), "-6.02059"},  // 20 log10(0.5), rounded to a float
        {10.0f, "10.00000"},
        {-20.0f, "-20.0000"},
        {123.456f, "123.4560"},
        {1234567.0f, "1234567."},
        {9999999.0f, "9999999."},
        {12345678.0f, "2345678."},
        {99999992.0f, "9999992."},
        {100000000.0f, " Huge!  "},
        {-999999.0f, "-999999."},
        {-1234567.0f, "-234567."},
        {-9999999.0f, "-999999."},
        {-10000000.0f, " Huge!  "},
        {kInfinity, " Huge!  "},
        {-kInfinity, " Huge!  "},
        {floatOf(0x00000001u), "0.000000"},  // the smallest positive float
        {floatOf(0x3F7FFFFFu), "0.999999"},  // just below 1: never rounded up
        {floatOf(0xBF7FFFFFu), "-0.99999"},
        {kNaN, "  NaN   "},
        {-kNaN, "  NaN   "},
    };
    for (const FloatRow& row : rows) {
        SCOPED_TRACE(describe(row.input));
        // formatted runs the lambda on its buffer and returns the text written, which is compared
        // with the row's literal by content.
        EXPECT_EQ(formatted([&](char* text) { valueText::float2string(row.input, text); }), row.text);
    }
    // 99999992 and 1e8 are neighbouring floats, so the two rows above pin the Huge! limit with no
    // float left untested between them.
    static_assert(std::bit_cast<std::uint32_t>(99999992.0f) + 1 == std::bit_cast<std::uint32_t>(100000000.0f),
                  "neighbours around the limit 99999999");
}

// Random 32-bit patterns reach NaNs with payloads, infinities and subnormals, which the table
// above can only sample.
TEST(ValueText, Float2stringWritesEightCharactersForEveryBitPattern) {
    const std::uint32_t seed = freshSeed();
    ZANDREL_TRACE_SEED(seed);
    std::mt19937 random(seed);
    for (int i = 0; i < 20000; ++i) {
        const float input = floatOf(static_cast<std::uint32_t>(random()));
        const std::string text = formatted([&](char* out) { valueText::float2string(input, out); });
        ASSERT_EQ(text.size(), 8u) << describe(input) << " gave \"" << text << "\"";
        // These two texts hold letters and '!', so they are skipped before the character check.
        if (text == " Huge!  " || text == "  NaN   ") continue;
        ASSERT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << describe(input) << ": " << text;
        // Equal first and last positions allow at most one point; a text with no point passes too,
        // since both searches give npos.
        ASSERT_EQ(text.find('.'), text.rfind('.')) << describe(input) << ": " << text;
    }
}

// The text is 20 log10 of the gain, so 0.5 gives -6.02059 and 0.1 gives -20.0000. Zero of either
// sign, negative gains, NaN and -infinity all read "  -oo   ", and +infinity reads Huge. The
// smallest positive float still gets a finite -897.069.
TEST(ValueText, Db2stringShowsTheGainInDecibels) {
    const FloatRow rows[] = {
        {1.0f, "0.000000"},      {0.5f, "-6.02059"},
        {0.25f, "-12.0411"},     {0.1f, "-20.0000"},
        {0.001f, "-60.0000"},    {2.0f, "6.020599"},
        {0.0f, "  -oo   "},      {-0.0f, "  -oo   "},
        {-0.5f, "  -oo   "},     {floatOf(0x00000001u), "-897.069"},
        {kNaN, "  -oo   "},      {-kInfinity, "  -oo   "},
        {kInfinity, " Huge!  "},
    };
    for (const FloatRow& row : rows) {
        SCOPED_TRACE(describe(row.input));
        EXPECT_EQ(formatted([&](char* text) { valueText::dB2string(row.input, text); }), row.text);
    }
}

// Short values are right-aligned in seven characters, and eight digits fill the text. Unlike
// float2string, long2string drops trailing digits: -10000000 reads "-1000000" and INT32_MIN reads
// "-2147483". Negative values never read Huge; positive ones from 1e8 up do.
TEST(ValueText, Long2stringRightAlignsInSevenAndCutsAfterEight) {
    struct Row {
        std::int32_t value;
        const char* text;
    };
    const Row rows[] = {
        {0, "      0"},          {7, "      7"},
        {-7, "     -7"},         {1234567, "1234567"},
        {12345678, "12345678"},  {99999999, "99999999"},
        {100000000, " Huge!  "}, {std::numeric_limits<std::int32_t>::max(), " Huge!  "},
        {-9999999, "-9999999"},  {-10000000, "-1000000"},
        {-12345678, "-1234567"}, {std::numeric_limits<std::int32_t>::min(), "-2147483"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(formatted([&](char* text) { valueText::long2string(row.value, text); }), row.text);
    }
}

}  // namespace
}  // namespace zandrel::test
