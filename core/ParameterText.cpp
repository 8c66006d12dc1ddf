// Name, value text and unit of each parameter for the host's generic list.
// Leading and trailing spaces are part of every text.
#include "core/BitwiseCore.h"
#include "core/numeric/ValueText.h"

#include <array>
#include <cstdio>

namespace zandrel {
namespace {

// Index 0 has no fixed name: it follows the operation.
constexpr auto kNames =
    std::to_array<const char*>({nullptr, "  Dry Mix", "  Wet Mix", " Operator", " 0-Correct", " 1-Stream", "  Master"});
// A label is written for every index; parameters without a unit get the empty text, and "   dB"
// exactly fills the 6-byte minimum.
constexpr auto kLabels = std::to_array<const char*>({"", "   dB", "   dB", "", "", "", "   dB"});
constexpr auto kOperationTexts =
    std::to_array<const char*>({"      XOR", "      AND", "      OR", "  Shift Left", "  Shift Right", "  Roll Left"});
constexpr auto kStreamTexts = std::to_array<const char*>({"      Off", "  From Left", "  From Right"});
// These asserts keep each table as long as its enum, so an enum value is always in range for
// lookup.
constexpr bool sized(std::size_t size, std::int32_t count) { return size == static_cast<std::size_t>(count); }
static_assert(sized(kNames.size(), kNumParams) && sized(kLabels.size(), kNumParams));
static_assert(sized(kOperationTexts.size(), kNumOperations) && sized(kStreamTexts.size(), kNumStreamModes));

// Gives nullptr for any index outside the table, including negative ones or a field set past its
// enum through state(); callers then write nothing.
template <std::size_t N>
const char* lookup(const std::array<const char*, N>& table, std::int32_t i) {
    return (i >= 0 && static_cast<std::size_t>(i) < N) ? table[static_cast<std::size_t>(i)] : nullptr;
}

}  // namespace

void BitwiseCore::parameterName(std::int32_t index, char* text) const {
    if (index == kParamBits) {
        // Above kOpOr, the bit count is named " Distance"; otherwise the mask is named "
        // Bitstream", whose 10 characters and terminator fill the 11-byte minimum.
        std::sprintf(text, "%s", fields.operation > kOpOr ? " Distance" : " Bitstream");
        return;
    }
    if (const char* name = lookup(kNames, index)) valueText::writeText(text, name);
}

void BitwiseCore::parameterDisplay(std::int32_t index, char* text) const {
    switch (index) {
        case kParamBits:
            // The mask as its 16-bit pattern; the bit count as a signed number.
            if (fields.operation > kOpOr)
                std::sprintf(text, "      %d", static_cast<int>(fields.bitCount.load()));
            else
                std::sprintf(text, "   %4X", static_cast<unsigned>(static_cast<std::uint16_t>(fields.mask.load())));
            // Example: mask 0x4CCE shows as "   4CCE". The uint16 cast keeps a negative mask to
            // four hex digits instead of a sign-extended eight.
            return;
        case kParamDry: return valueText::dB2string(fields.dry, text);
        case kParamWet: return valueText::dB2string(fields.wet, text);
        case kParamOperator:
            // "  Shift Right" is the longest text, 13 characters plus the terminator, which is the
            // 14-byte display minimum.
            if (const char* op = lookup(kOperationTexts, fields.operation)) valueText::writeText(text, op);
            return;
        case kParamZeroCorrect: std::sprintf(text, "      %s", fields.zeroCorrect != 0 ? "On" : "Off"); return;
        case kParamStream:
            if (const char* mode = lookup(kStreamTexts, fields.streamMode)) valueText::writeText(text, mode);
            return;
        case kParamMaster: return valueText::dB2string(fields.master, text);
        default: return;
    }
}

void BitwiseCore::parameterLabel(std::int32_t index, char* label) const {
    // nullptr from an unknown index becomes the empty string, so the label buffer is always
    // written.
    const char* unit = lookup(kLabels, index);
    valueText::writeText(label, unit ? unit : "");
}

}  // namespace zandrel
