#include "AlignedOutput.h"

#include <algorithm>
#include <cmath>

namespace zandrel::tool {

AlignedOutput::AlignedOutput(AudioWriter& writer, std::int32_t channels, StatsMeter* meter)
    : writer_(writer), channels_(channels), meter_(meter) {}

void AlignedOutput::push(const float* interleaved, std::int64_t frames) {
    if (!latencyKnown_) {
        held_.insert(held_.end(), interleaved, interleaved + frames * channels_);
        return;
    }
    const std::int64_t dropped = std::min(skip_, frames);
    skip_ -= dropped;
    write(interleaved + dropped * channels_, frames - dropped);
}

void AlignedOutput::setLatency(std::int64_t frames) {
    latencyKnown_ = true;
    skip_ = frames;
    std::vector<float> held;
    held.swap(held_);
    push(held.data(), static_cast<std::int64_t>(held.size()) / channels_);
}

void AlignedOutput::write(const float* interleaved, std::int64_t frames) {
    frames = std::min(frames, limit_ - written_);
    if (frames <= 0) return;
    const std::int64_t samples = frames * channels_;
    std::int64_t bad = 0;
    for (std::int64_t i = 0; i < samples; ++i) bad += !std::isfinite(interleaved[i]);
    nonFinite_ += bad;
    if (meter_) meter_->add(interleaved, frames);
    writer_.write(interleaved, frames);
    written_ += frames;
}

}  // namespace zandrel::tool
