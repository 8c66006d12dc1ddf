// The effect's fields and a program number as one value, compared bit for bit
// so that -0.0 differs from +0.0 and a NaN equals itself.
#pragma once

#include "core/BitwiseState.h"
#include "tests/support/Bits.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

namespace zandrel::test {

struct EffectState {
    float master;
    std::int16_t mask;
    float wet;
    float dry;
    std::int32_t operation;
    std::uint8_t zeroCorrect;
    std::int32_t streamMode;
    std::int8_t bitCount;
    std::string programName;
    std::int32_t curProgram;

    friend bool operator==(const EffectState& a, const EffectState& b) {
        return bitsOf(a.master) == bitsOf(b.master) && a.mask == b.mask && bitsOf(a.wet) == bitsOf(b.wet) &&
               bitsOf(a.dry) == bitsOf(b.dry) && a.operation == b.operation && a.zeroCorrect == b.zeroCorrect &&
               a.streamMode == b.streamMode && a.bitCount == b.bitCount && a.programName == b.programName &&
               a.curProgram == b.curProgram;
    }

    // What gtest prints when a comparison fails.
    friend void PrintTo(const EffectState& s, std::ostream* os) {
        *os << "{master " << describe(s.master) << ", mask 0x" << std::hex
            << static_cast<unsigned>(static_cast<std::uint16_t>(s.mask)) << std::dec << ", wet " << describe(s.wet)
            << ", dry " << describe(s.dry) << ", operation " << s.operation << ", zeroCorrect "
            << unsigned{s.zeroCorrect} << ", streamMode " << s.streamMode << ", bitCount " << int{s.bitCount}
            << ", programName \"" << s.programName << "\", curProgram " << s.curProgram << "}";
    }
};

// The name up to its terminator, or the whole buffer should it be missing.
inline std::string storedName(const BitwiseState& fields) {
    return {fields.programName, strnlen(fields.programName, sizeof fields.programName)};
}

inline EffectState observe(const BitwiseState& f, std::int32_t program) {
    return {f.master,      f.mask,       f.wet,      f.dry,         f.operation,
            f.zeroCorrect, f.streamMode, f.bitCount, storedName(f), program};
}

}  // namespace zandrel::test
