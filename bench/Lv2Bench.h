// The LV2 bundle's run as a benchmark case, beside processReplacing.
#pragma once

#include <cstdint>
#include <functional>

namespace zandrel::bench {

// Both channels of one block through the bundle's binary: the ports connected
// to these buffers, then run.
using StereoBlock = std::function<void(float* const* inputs, float* const* outputs, std::int32_t frames)>;

// One instance loaded as an LV2 host loads it, with the settings of the
// processReplacing case; empty when the binary cannot be loaded.
const StereoBlock& lv2RunBlock();

}  // namespace zandrel::bench
