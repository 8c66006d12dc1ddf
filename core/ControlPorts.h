// Parameters as a host of control ports holds them (an LV2 host, the browser
// page): every port always has a value, and the sound follows the values on
// the ports, whatever order they were written in.
#pragma once

#include "core/BitwiseCore.h"

#include <array>

namespace zandrel {

class ControlPorts {
public:
    using Values = std::array<float, kNumParams>;

    // The ports start at the core's readings, which give its present sound.
    explicit ControlPorts(const BitwiseCore& core) { adopt(core); }

    // Takes the core's readings as the values last applied, after a program or
    // a parameter reached the core some other way.
    void adopt(const BitwiseCore& core);

    // Hands the core each value whose bits differ from the one last applied:
    // Operator and 1-Stream first, Bitstream last whenever it or either of them
    // changed, so the mask and distance are built from the Operator and 1-Stream
    // on the ports. A NaN counts as changed once (and the core ignores it).
    // Allocates, locks and calls nothing.
    void apply(const Values& values, BitwiseCore& core);

    // The value last applied to a parameter, at an address that stays valid.
    const float& applied(ParamIndex index) const { return last[static_cast<std::size_t>(index)]; }

private:
    Values last{};
};

}  // namespace zandrel
