#include "lv2/Lv2Effect.h"

#include <algorithm>
#include <cstring>

namespace zandrel::lv2 {
namespace {

// The kernels count frames in a signed 32-bit number.
constexpr std::uint32_t kMaxFramesPerCall = std::uint32_t{1} << 30;

}  // namespace

// The ports start at the values the core reports in its constructed state
// (the description's defaults), which give that state's sound: a first run
// applies only the ports the host set otherwise.
Lv2Effect::Lv2Effect() {
    for (std::size_t i = 0; i < controls.size(); ++i) controls[i] = &ports.applied(static_cast<ParamIndex>(i));
}

void Lv2Effect::connect(std::uint32_t port, void* data) {
    if (port >= kFirstControlPort && port < kNumPorts) {
        // Unconnected, a control port reads the value last applied: unchanged.
        const std::size_t i = port - kFirstControlPort;
        controls[i] = data ? static_cast<const float*>(data) : &ports.applied(static_cast<ParamIndex>(i));
        return;
    }
    switch (port) {
        case kPortInLeft: inputs[0] = static_cast<const float*>(data); return;
        case kPortInRight: inputs[1] = static_cast<const float*>(data); return;
        case kPortOutLeft: outputs[0] = static_cast<float*>(data); return;
        case kPortOutRight: outputs[1] = static_cast<float*>(data); return;
        default: return;
    }
}

void Lv2Effect::run(std::uint32_t sampleCount) {
    applyControls();
    if (!inputs[0] || !inputs[1] || !outputs[0] || !outputs[1]) return;
    for (std::uint32_t done = 0; done < sampleCount;) {
        const std::uint32_t frames = std::min(sampleCount - done, kMaxFramesPerCall);
        processBlock(done, static_cast<std::int32_t>(frames));
        done += frames;
    }
}

void Lv2Effect::applyControls() {
    ControlPorts::Values values;
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = *controls[i];
    ports.apply(values, core);
}

// Each channel may run in place, but the host may also hand one channel's
// input as the other's output: the channel whose input would be overwritten
// goes first, and when both are crossed over the right input is saved first.
void Lv2Effect::processBlock(std::size_t offset, std::int32_t frames) {
    const float* in[2] = {inputs[0] + offset, inputs[1] + offset};
    float* out[2] = {outputs[0] + offset, outputs[1] + offset};
    if (out[0] != in[1]) {
        core.replace(in[0], out[0], frames);
        core.replace(in[1], out[1], frames);
    } else if (out[1] != in[0]) {
        core.replace(in[1], out[1], frames);
        core.replace(in[0], out[0], frames);
    } else {
        for (std::int32_t start = 0; start < frames;) {
            const auto n = std::min(frames - start, static_cast<std::int32_t>(kScratchFrames));
            std::memcpy(scratch.data(), in[1] + start, static_cast<std::size_t>(n) * sizeof(float));
            core.replace(in[0] + start, out[0] + start, n);
            core.replace(scratch.data(), out[1] + start, n);
            start += n;
        }
    }
}

}  // namespace zandrel::lv2
