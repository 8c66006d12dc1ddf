// The value formatters as virtual operations: the arithmetic and the digits
// are the core's, and the three derived texts go through the virtual
// float2string and getSampleRate, so an effect that overrides those changes them.
#include "framework/PluginEffect.h"

#include "core/numeric/ValueText.h"

namespace zandrel {

static_assert(valueText::kValueTextBytes == kVstValueTextLen);

void PluginEffect::dB2string(float gain, char* text) {
    if (!valueText::hasDecibels(gain)) return valueText::writeText(text, valueText::kMinusInfinityText);
    float2string(valueText::decibelsOf(gain), text);
}

void PluginEffect::Hz2string(float samples, char* text) {
    float2string(valueText::hertzOf(getSampleRate(), samples), text);
}

void PluginEffect::ms2string(float samples, char* text) {
    float2string(valueText::millisecondsOf(getSampleRate(), samples), text);
}

void PluginEffect::float2string(float value, char* text) { valueText::float2string(value, text); }

void PluginEffect::long2string(std::int32_t value, char* text) { valueText::long2string(value, text); }

}  // namespace zandrel
