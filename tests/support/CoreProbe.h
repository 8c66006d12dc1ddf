// The format-free core with readings of each field, for tests that need no
// plug-in interface. The core keeps no program number: it observes as 0.
#pragma once

#include "core/BitwiseCore.h"
#include "tests/support/EffectState.h"

#include <cstdint>

namespace zandrel::test {

class CoreProbe : public BitwiseCore {
public:
    EffectState observed() const { return observe(state(), 0); }

    float masterGain() const { return state().master; }
    // The mask's 16-bit pattern, for comparing with hex literals.
    std::uint16_t maskPattern() const { return static_cast<std::uint16_t>(state().mask.load()); }
    float wetGain() const { return state().wet; }
    float dryGain() const { return state().dry; }
    std::int32_t operationValue() const { return state().operation; }
    std::uint8_t zeroCorrectFlag() const { return state().zeroCorrect; }
    std::int32_t streamModeValue() const { return state().streamMode; }
    std::int8_t bitCountValue() const { return state().bitCount; }
};

}  // namespace zandrel::test
