// What the bundle's description says that the code must agree with: the
// plug-in's URI and the order of its ports.
#pragma once

#include "core/EffectEnums.h"

#include <cstdint>

namespace zandrel::lv2 {

inline constexpr const char* kPluginUri = "urn:zandrel:bitwise";

// Four audio ports, then one control port per parameter, in parameter order.
// Each control port carries the parameter's normalised value, 0..1.
enum Port : std::uint32_t {
    kPortInLeft = 0,
    kPortInRight,
    kPortOutLeft,
    kPortOutRight,
    kPortBitstream,
    kPortDry,
    kPortWet,
    kPortOperator,
    kPortZeroCorrect,
    kPortStream,
    kPortMaster,
    kNumPorts
};

inline constexpr std::uint32_t kFirstControlPort = kPortBitstream;
static_assert(kNumPorts - kFirstControlPort == static_cast<std::uint32_t>(kNumParams));
static_assert(kPortOperator - kFirstControlPort == kParamOperator && kPortStream - kFirstControlPort == kParamStream);

}  // namespace zandrel::lv2
