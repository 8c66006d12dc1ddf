// Eight-character value texts for a host's generic parameter list. Each writes
// a zero-terminated text from the start of `text`, which holds at least
// kValueTextBytes bytes; digits are cut, never rounded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel::valueText {

inline constexpr std::size_t kValueTextBytes = 9;  // 8 characters and the terminator

inline constexpr const char* kHugeText = " Huge!  ";
inline constexpr const char* kMinusInfinityText = "  -oo   ";

// Fixed-point decimal in 8 characters; " Huge!  " below -9999999 or above 99999999.
void float2string(float value, char* text);
// "%7d", cut after 8 characters; " Huge!  " from 100000000 on.
void long2string(std::int32_t value, char* text);

// The numbers the other three formatters hand to float2string.
inline bool hasDecibels(float gain) { return gain > 0.0f; }
float decibelsOf(float gain);                    // 20 log10(gain), for hasDecibels(gain)
float hertzOf(float sampleRate, float samples);  // 0 for 0 or NaN samples
float millisecondsOf(float sampleRate, float samples);

// A gain in decibels, or "  -oo   " for a gain of 0 or less (or NaN).
void dB2string(float gain, char* text);

// Copies a fixed text and its terminator.
void writeText(char* text, const char* fixed);

}  // namespace zandrel::valueText
