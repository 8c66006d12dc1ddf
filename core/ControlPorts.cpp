#include "core/ControlPorts.h"

#include "core/numeric/FloatBits.h"

namespace zandrel {
namespace {

// Applying the bit port once, last, equals applying it with the others and
// again afterwards: its meaning depends on the operator and the stream mode.
constexpr std::array<ParamIndex, kNumParams> kApplyOrder{kParamOperator,    kParamStream, kParamDry, kParamWet,
                                                         kParamZeroCorrect, kParamMaster, kParamBits};

}  // namespace

void ControlPorts::adopt(const BitwiseCore& core) {
    for (std::size_t i = 0; i < last.size(); ++i) last[i] = core.getParameter(static_cast<std::int32_t>(i));
}

void ControlPorts::apply(const Values& values, BitwiseCore& core) {
    std::uint32_t changed = 0;  // bit p: parameter p
    for (std::size_t i = 0; i < last.size(); ++i) {
        if (bitsOfFloat(values[i]) != bitsOfFloat(last[i])) changed |= 1u << i;
        last[i] = values[i];
    }
    if (changed == 0) return;
    if ((changed & (1u << kParamOperator | 1u << kParamStream)) != 0) changed |= 1u << kParamBits;
    for (ParamIndex p : kApplyOrder)
        if ((changed & 1u << p) != 0) core.setParameter(p, last[static_cast<std::size_t>(p)]);
}

}  // namespace zandrel
