/*
 * Measures a sound's levels and loudness and prints them. stats() reads the file in blocks of
 * interleaved floats, feeds each to StatsMeter::add, then formats result() as aligned text or as
 * JSON. add() folds every block into per-channel running sums, peaks and counts, and feeds
 * libebur128 twice: once with all channels together, for overall loudness and each channel's true
 * peak, and once per channel on its own, for that channel's loudness. result() turns the sums
 * gathered so far into means and asks the libebur128 states for their figures.
 */
#include "AudioStats.h"

#include "AudioFile.h"
#include "Json.h"
#include "ToolError.h"
#include "Warnings.h"

#include <ebur128.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace zandrel::tool {
namespace {

// Frames per read, 16384, so the block buffer in stats() holds 16384 times the channel count
// floats.
constexpr std::int64_t kReadFrames = 1 << 14;

// Silence (linear 0) gives -inf rather than a log10 error; for example 0.5 gives about -6.02 dB.
double decibels(double linear) {
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

// libebur128 reports failure with a code; every call here has arguments that
// it accepts unless memory runs out.
void check(int error, const char* what) {
    if (error != EBUR128_SUCCESS) throw ToolError(ExitCode::kInternal, std::string("libebur128 failed in ") + what);
}

// Integrated loudness in LUFS of every frame the state has been given so far.
double globalLoudness(ebur128_state* state) {
    double value = 0.0;
    check(ebur128_loudness_global(state, &value), "ebur128_loudness_global");
    return value;
}

// Loudness range in LU; it needs EBUR128_MODE_LRA, which both kinds of state made in the
// constructor have.
double loudnessRange(ebur128_state* state) {
    double value = 0.0;
    check(ebur128_loudness_range(state, &value), "ebur128_loudness_range");
    return value;
}

// One line of the text table: its label, and how a set of figures becomes that line's cell.
struct Row {
    const char* label;
    std::function<std::string(const LevelFigures&)> cell;
};

// Two decimals, or six for the DC offset, whose interesting values are small.
std::string fixed(double value, bool fine = false) {
    // Infinities print as words, since decibels() gives -inf for silence.
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // What rounds to zero shows no sign.
    if (std::fabs(value) < (fine ? 5e-7 : 5e-3)) value = 0.0;
    // snprintf truncates rather than overruns if a value ever needs more than 39 characters.
    char text[40];
    if (fine)
        std::snprintf(text, sizeof text, "%.6f", value);
    else
        std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

// Holds the libebur128 states; Free hands each back to ebur128_destroy when its unique_ptr lets
// go.
struct StatsMeter::Loudness {
    struct Free {
        void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
    };
    using State = std::unique_ptr<ebur128_state, Free>;

    State overall;             // every channel, as the file would be played; true peaks
    std::vector<State> alone;  // each channel alone, on both speakers
};

// Builds one state for all channels with integrated, range and true-peak modes, and one
// single-channel state per channel with integrated and range only, so per-channel true peaks come
// from the overall state; a null from ebur128_init means the format was refused.
StatsMeter::StatsMeter(std::int32_t channels, std::int32_t sampleRate)
    : channels_(channels),
      sampleRate_(sampleRate),
      sums_(static_cast<std::size_t>(channels)),
      loudness_(std::make_unique<Loudness>()) {
    const auto rate = static_cast<unsigned long>(sampleRate);
    auto& overall = loudness_->overall;
    auto& alone = loudness_->alone;
    overall.reset(ebur128_init(static_cast<unsigned>(channels), rate,
                               EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK));
    if (!overall) throw ToolError(ExitCode::kInternal, "libebur128 cannot measure this format");
    // A mono file is heard on both speakers.
    if (channels == 1) check(ebur128_set_channel(overall.get(), 0, EBUR128_DUAL_MONO), "ebur128_set_channel");
    for (std::int32_t c = 0; c < channels; ++c) {
        alone.emplace_back(ebur128_init(1, rate, EBUR128_MODE_I | EBUR128_MODE_LRA));
        if (!alone.back()) throw ToolError(ExitCode::kInternal, "libebur128 cannot measure this format");
        // Dual mono counts the lone channel twice in the sum, as if it played on two speakers.
        check(ebur128_set_channel(alone.back().get(), 0, EBUR128_DUAL_MONO), "ebur128_set_channel");
    }
}

StatsMeter::~StatsMeter() = default;

void StatsMeter::add(const float* interleaved, std::int64_t frames) {
    // Zero or negative frame counts return before touching the buffers or the states.
    if (frames <= 0) return;
    const auto n = static_cast<std::size_t>(frames);
    const auto channels = static_cast<std::size_t>(channels_);
    // The scratch buffers grow to the largest block seen and are reused between calls; resize does
    // not give memory back.
    finite_.resize(n * channels);
    channel_.resize(n);
    auto& alone = loudness_->alone;
    // Works channel by channel: each pass gathers one channel into channel_ for its own state
    // while filling that channel's slots of finite_, so finite_ is whole only after the last pass.
    for (std::size_t c = 0; c < channels; ++c) {
        Sums& s = sums_[c];
        for (std::size_t i = 0; i < n; ++i) {
            float x = interleaved[i * channels + c];
            // NaN and infinity are counted, then replaced by 0 so they neither spoil the sums nor
            // reach libebur128.
            if (std::isnan(x)) {
                ++s.nan;
                x = 0.0f;
            } else if (std::isinf(x)) {
                ++s.infinite;
                x = 0.0f;
            }
            const double v = x;
            s.squares += v * v;
            s.sum += v;
            s.peak = std::max(s.peak, std::fabs(v));
            // Full scale counts as clipped: 1.0 or -1.0 is counted, 0.9999 is not.
            if (std::fabs(v) >= 1.0) ++s.clipped;
            finite_[i * channels + c] = x;
            channel_[i] = x;
        }
        check(ebur128_add_frames_float(alone[c].get(), channel_.data(), n), "ebur128_add_frames_float");
    }
    // The overall state takes the whole interleaved block only once every channel has been written
    // into finite_.
    check(ebur128_add_frames_float(loudness_->overall.get(), finite_.data(), n), "ebur128_add_frames_float");
    frames_ += frames;
}

AudioStats StatsMeter::result() const {
    const auto& overall = loudness_->overall;
    const auto& alone = loudness_->alone;
    AudioStats stats;
    stats.sampleRate = sampleRate_;
    stats.frames = frames_;
    LevelFigures& all = stats.overall;
    double squares = 0.0, sum = 0.0;
    for (std::int32_t c = 0; c < channels_; ++c) {
        const Sums& s = sums_[static_cast<std::size_t>(c)];
        LevelFigures f;
        // With no frames the divisor is 1, so an empty file gives 0 RMS and DC offset rather than
        // NaN.
        const double n = frames_ > 0 ? static_cast<double>(frames_) : 1.0;
        f.samplePeak = s.peak;
        double truePeak = 0.0;
        // True peak comes from channel c of the overall state and is raised to the sample peak, so
        // an estimate of 0.98 against a sample of 1.0 shows 1.0.
        check(ebur128_true_peak(overall.get(), static_cast<unsigned>(c), &truePeak), "ebur128_true_peak");
        f.truePeak = std::max(truePeak, s.peak);
        f.rms = std::sqrt(s.squares / n);
        f.dcOffset = s.sum / n;
        f.loudness = globalLoudness(alone[static_cast<std::size_t>(c)].get());
        f.loudnessRange = loudnessRange(alone[static_cast<std::size_t>(c)].get());
        f.clipped = s.clipped;
        f.nan = s.nan;
        f.infinite = s.infinite;
        stats.channels.push_back(f);
        // Overall RMS and DC pool every sample of every channel, so two channels of 100 frames
        // divide by 200; peaks take the channel maximum and counts add up.
        squares += s.squares;
        sum += s.sum;
        all.samplePeak = std::max(all.samplePeak, f.samplePeak);
        all.truePeak = std::max(all.truePeak, f.truePeak);
        all.clipped += f.clipped;
        all.nan += f.nan;
        all.infinite += f.infinite;
    }
    const double samples = frames_ > 0 && channels_ > 0 ? static_cast<double>(frames_) * channels_ : 1.0;
    all.rms = std::sqrt(squares / samples);
    all.dcOffset = sum / samples;
    // Overall loudness is the measurement of all channels together, not an average of the
    // per-channel figures.
    all.loudness = globalLoudness(overall.get());
    all.loudnessRange = loudnessRange(overall.get());
    return stats;
}

// A heading line, then a header row and one row per entry of rows, each holding an 18-wide label,
// the overall column and one column per channel, all 10 wide.
std::string statsText(const std::string& name, const AudioStats& stats) {
    const Row rows[] = {
        {"sample peak  dBFS", [](const LevelFigures& f) { return fixed(decibels(f.samplePeak)); }},
        {"true peak    dBTP", [](const LevelFigures& f) { return fixed(decibels(f.truePeak)); }},
        {"RMS          dBFS", [](const LevelFigures& f) { return fixed(decibels(f.rms)); }},
        {"DC offset", [](const LevelFigures& f) { return fixed(f.dcOffset, true); }},
        {"loudness     LUFS", [](const LevelFigures& f) { return fixed(f.loudness); }},
        {"loudness range LU", [](const LevelFigures& f) { return fixed(f.loudnessRange); }},
        {"clipped", [](const LevelFigures& f) { return std::to_string(f.clipped); }},
        {"NaN", [](const LevelFigures& f) { return std::to_string(f.nan); }},
        {"infinite", [](const LevelFigures& f) { return std::to_string(f.infinite); }},
    };
    char line[160];
    // Duration is frames over rate, so 441000 frames at 44100 Hz prints 10.000 s; a zero rate
    // prints 0 instead of dividing by zero.
    std::snprintf(line, sizeof line, "%s: %zu channel%s, %d Hz, %lld frames (%.3f s)\n", name.c_str(),
                  stats.channels.size(), stats.channels.size() == 1 ? "" : "s", stats.sampleRate,
                  static_cast<long long>(stats.frames),
                  stats.sampleRate > 0 ? static_cast<double>(stats.frames) / stats.sampleRate : 0.0);
    std::string text = line;
    std::snprintf(line, sizeof line, "%-18s %10s", "", "overall");
    text += line;
    for (std::size_t c = 0; c < stats.channels.size(); ++c) {
        std::snprintf(line, sizeof line, " %10s", ("ch " + std::to_string(c + 1)).c_str());
        text += line;
    }
    text += "\n";
    for (const Row& row : rows) {
        std::snprintf(line, sizeof line, "%-18s %10s", row.label, row.cell(stats.overall).c_str());
        text += line;
        for (const LevelFigures& f : stats.channels) {
            std::snprintf(line, sizeof line, " %10s", row.cell(f).c_str());
            text += line;
        }
        text += "\n";
    }
    return text;
}

std::string statsJson(const std::string& name, const AudioStats& stats) {
    using Json = nlohmann::ordered_json;
    // JSON has no infinities: the decibels of silence are null.
    const auto number = [](double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); };
    // Linear figures and counts go out as they are; only the dB and loudness figures pass through
    // number(), since those can be infinite.
    const auto figures = [&](const LevelFigures& f) {
        return Json{{"samplePeak", f.samplePeak},
                    {"samplePeakDBFS", number(decibels(f.samplePeak))},
                    {"truePeakDBTP", number(decibels(f.truePeak))},
                    {"rms", f.rms},
                    {"rmsDBFS", number(decibels(f.rms))},
                    {"dcOffset", f.dcOffset},
                    {"integratedLUFS", number(f.loudness)},
                    {"loudnessRangeLU", number(f.loudnessRange)},
                    {"clipped", f.clipped},
                    {"nan", f.nan},
                    {"infinite", f.infinite}};
    };
    Json document;
    document["file"] = utf8Text(name);
    document["sampleRate"] = stats.sampleRate;
    document["frames"] = stats.frames;
    document["overall"] = figures(stats.overall);
    Json channels = Json::array();
    for (const LevelFigures& f : stats.channels) channels.push_back(figures(f));
    document["channels"] = channels;
    return document.dump(2) + "\n";
}

void stats(const StatsCommand& command) {
    Warnings::setStrict(command.strict);
    AudioReader input(command.file);
    const AudioFormat& format = input.format();
    StatsMeter meter(format.channels, format.sampleRate);
    // The loop runs until read returns 0; a short last block passes only its filled frames to add.
    std::vector<float> block(static_cast<std::size_t>(kReadFrames) * static_cast<std::size_t>(format.channels));
    while (const std::int64_t frames = input.read(block.data(), kReadFrames)) meter.add(block.data(), frames);
    const AudioStats result = meter.result();
    const std::string text = command.json ? statsJson(command.file, result) : statsText(command.file, result);
    std::fputs(text.c_str(), stdout);
}

}  // namespace zandrel::tool
