// Eight-character value texts. Digits are taken one at a time by multiplying by
// 0.1, so every step is the exact double arithmetic below.
#include "core/numeric/ValueText.h"

#include "core/numeric/Truncate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zandrel::valueText {
namespace {

constexpr int kBudget = 8;

// A remainder in 0..10 as its digit character.
char digitOf(double remainder) { return static_cast<char>('0' + low8(truncateToInt64(remainder))); }

}  // namespace

void writeText(char* text, const char* fixed) { std::memcpy(text, fixed, std::strlen(fixed) + 1); }

void float2string(float value, char* text) {
    const double v = static_cast<double>(value);
    if (std::isnan(v)) return writeText(text, "  NaN   ");
    const bool negative = v < 0.0;
    const double a = negative ? -v : v;
    if (negative ? a > 9999999.0 : v > 99999999.0) return writeText(text, kHugeText);

    // The first integer digit and the decimal point are always spent.
    int count = negative ? 3 : 2;
    char integerDigits[kBudget];
    int numIntegerDigits = 0;
    double w = std::floor(a);
    integerDigits[numIntegerDigits++] = digitOf(std::fmod(w, 10.0));
    w = w * 0.1;
    while (w >= 1.0 && count < kBudget) {
        integerDigits[numIntegerDigits++] = digitOf(std::fmod(w, 10.0));
        w = w * 0.1;
        ++count;
    }

    char* out = text;
    if (negative) *out++ = '-';
    while (numIntegerDigits > 0) *out++ = integerDigits[--numIntegerDigits];
    *out++ = '.';

    const int numFractionDigits = kBudget - count;
    double f = std::fmod(a, 1.0) * std::pow(10.0, numFractionDigits);
    for (int i = numFractionDigits - 1; i >= 0; --i) {
        if (f > 0.0) {
            out[i] = digitOf(std::fmod(f, 10.0));
            f = f * 0.1;
        } else {
            out[i] = '0';
        }
    }
    out[numFractionDigits] = '\0';
}

void long2string(std::int32_t value, char* text) {
    if (value >= 100000000) return writeText(text, kHugeText);
    char formatted[16];
    std::snprintf(formatted, sizeof formatted, "%7d", static_cast<int>(value));
    const std::size_t length = std::min<std::size_t>(std::strlen(formatted), kBudget);
    std::memcpy(text, formatted, length);
    text[length] = '\0';
}

float decibelsOf(float gain) { return static_cast<float>(20.0 * std::log10(static_cast<double>(gain))); }

float hertzOf(float sampleRate, float samples) {
    if (samples == 0.0f || std::isnan(samples)) return 0.0f;
    return static_cast<float>(static_cast<double>(sampleRate) / static_cast<double>(samples));
}

// No test for a zero rate: a non-zero count then gives an infinity, shown as " Huge!  ".
float millisecondsOf(float sampleRate, float samples) {
    return static_cast<float>(static_cast<double>(samples) * 1000.0 / static_cast<double>(sampleRate));
}

void dB2string(float gain, char* text) {
    if (!hasDecibels(gain)) return writeText(text, kMinusInfinityText);
    float2string(decibelsOf(gain), text);
}

}  // namespace zandrel::valueText
