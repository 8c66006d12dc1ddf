// The plug-in's output on its way to the file: its latency taken off the
// start, cut to the length the render keeps, NaN and infinities counted, and
// measured when asked. Frames that arrive before the latency is known are held;
// the rest reach the file in large writes.
#pragma once

#include "AudioFile.h"
#include "AudioStats.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace zandrel::tool {

class AlignedOutput {
public:
    AlignedOutput(AudioWriter& writer, std::int32_t channels, StatsMeter* meter);

    // Room for that many held frames, so that holding them copies nothing more.
    void reserveHeld(std::int64_t frames) { held_.reserve(static_cast<std::size_t>(frames * channels_)); }
    // Interleaved frames, in the order the plug-in made them.
    void push(const float* interleaved, std::int64_t frames);
    // Drops that many frames from the start and writes what was held after them.
    void setLatency(std::int64_t frames);
    bool latencyKnown() const { return latencyKnown_; }
    std::int64_t held() const { return static_cast<std::int64_t>(held_.size()) / channels_; }
    // Frames past this many are dropped.
    void setLimit(std::int64_t frames) { limit_ = frames; }

    // Writes what is gathered for the file; call before committing it.
    void flush();

    std::int64_t written() const { return written_; }
    std::int64_t nonFinite() const { return nonFinite_; }

private:
    void write(const float* interleaved, std::int64_t frames);

    AudioWriter& writer_;
    std::int64_t channels_;
    StatsMeter* meter_;
    bool latencyKnown_ = false;
    std::int64_t skip_ = 0;
    std::int64_t limit_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t written_ = 0;
    std::int64_t nonFinite_ = 0;
    std::vector<float> held_;
    std::vector<float> pending_;  // gathered for one large write
};

}  // namespace zandrel::tool
