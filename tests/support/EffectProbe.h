// A BitwiseEffect whose state a test can read and set: the core's fields and
// the bases' program number.
#pragma once

#include "effect/BitwiseEffect.h"
#include "tests/support/EffectState.h"

namespace zandrel::test {

class EffectProbe : public BitwiseEffect {
public:
    explicit EffectProbe(audioMasterCallback host = nullptr) : BitwiseEffect(host) {}

    EffectState observed() const { return observe(core.state(), curProgram); }
    BitwiseState& fields() { return core.state(); }
    const BitwiseState& fields() const { return core.state(); }
};

}  // namespace zandrel::test
