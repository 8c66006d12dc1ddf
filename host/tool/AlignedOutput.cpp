/*
 * Frames pushed before setLatency are copied into held_; setLatency marks the latency known, then
 * replays the held frames through push, which drops the first skip_ frames and hands the rest to
 * write. write trims to the limit, counts non-finite samples, feeds the meter and gathers samples
 * in pending_ until about 64 Ki samples, when flush passes them to the writer, so a last flush is
 * needed for the tail.
 */
#include "AlignedOutput.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zandrel::tool {
namespace {

// About 256 KiB a write.
constexpr std::int64_t kWriteSamples = 1 << 16;

}  // namespace

AlignedOutput::AlignedOutput(AudioWriter& writer, std::int32_t channels, StatsMeter* meter)
    : writer_(writer), channels_(channels), meter_(meter) {}

void AlignedOutput::push(const float* interleaved, std::int64_t frames) {
    if (!latencyKnown_) {
        held_.insert(held_.end(), interleaved, interleaved + frames * channels_);
        return;
    }
    // Latency can span several pushes: with skip_ 300 and pushes of 256 frames, the first drops
    // all 256 and the second drops 44.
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
    // Once written_ reaches limit_, frames becomes zero or negative and the early return drops
    // them.
    frames = std::min(frames, limit_ - written_);
    if (frames <= 0) return;
    const std::int64_t samples = frames * channels_;
    // All exponent bits set: an infinity or a NaN. Read as bits, the loop vectorises.
    std::int64_t bad = 0;
    for (std::int64_t i = 0; i < samples; ++i) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, interleaved + i, sizeof bits);
        bad += (bits & 0x7F800000u) == 0x7F800000u;
    }
    nonFinite_ += bad;
    if (meter_) meter_->add(interleaved, frames);
    pending_.insert(pending_.end(), interleaved, interleaved + samples);
    if (static_cast<std::int64_t>(pending_.size()) >= kWriteSamples) flush();
    written_ += frames;
}

void AlignedOutput::flush() {
    if (pending_.empty()) return;
    writer_.write(pending_.data(), static_cast<std::int64_t>(pending_.size()) / channels_);
    pending_.clear();
}

}  // namespace zandrel::tool
