// Level and loudness figures of a sound, gathered block by block: sample and
// true peak, RMS, DC offset, EBU R128 integrated loudness and loudness range
// (through libebur128), and counts of clipped, NaN and infinite samples.
#pragma once

#include "Options.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zandrel::tool {

// Levels are linear (peak 1.0 is full scale); -inf loudness is silence.
struct LevelFigures {
    double samplePeak = 0.0;
    double truePeak = 0.0;
    double rms = 0.0;
    double dcOffset = 0.0;
    double loudness = 0.0;       // LUFS
    double loudnessRange = 0.0;  // LU
    std::int64_t clipped = 0;    // |x| >= 1
    std::int64_t nan = 0;
    std::int64_t infinite = 0;
};

struct AudioStats {
    std::int32_t sampleRate = 0;
    std::int64_t frames = 0;
    LevelFigures overall;
    std::vector<LevelFigures> channels;
};

class StatsMeter {
public:
    // Throws ToolError(kInternal) when libebur128 refuses the format.
    StatsMeter(std::int32_t channels, std::int32_t sampleRate);
    ~StatsMeter();
    StatsMeter(const StatsMeter&) = delete;
    StatsMeter& operator=(const StatsMeter&) = delete;

    // NaN and infinite samples are counted and measured as silence.
    void add(const float* interleaved, std::int64_t frames);
    AudioStats result() const;

private:
    struct Sums {
        double squares = 0.0;
        double sum = 0.0;
        double peak = 0.0;
        std::int64_t clipped = 0, nan = 0, infinite = 0;
    };
    struct Loudness;  // libebur128's states

    std::int32_t channels_;
    std::int32_t sampleRate_;
    std::int64_t frames_ = 0;
    std::vector<Sums> sums_;
    std::unique_ptr<Loudness> loudness_;
    std::vector<float> finite_;   // the block with non-finite samples as 0
    std::vector<float> channel_;  // one channel of it
};

// Reads the file and prints its figures (text or JSON) on the standard output.
void stats(const StatsCommand& command);

// The figures as aligned text: a column for the whole and one per channel.
std::string statsText(const std::string& name, const AudioStats& stats);
// The figures as a JSON document; silence's -inf dB is null.
std::string statsJson(const std::string& name, const AudioStats& stats);

}  // namespace zandrel::tool
