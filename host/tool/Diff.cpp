/*
 * Compares two audio files sample by sample and reports them identical, different in shape, or
 * different in values. diff opens both files and rejects different channel counts or declared
 * lengths. It then reads both in blocks of 65536 frames and passes each pair of blocks to
 * accumulateDiff, which keeps the first differing position, the largest absolute difference and a
 * sum of squares in DiffStats. The exit code is kOk for identical files or a largest difference
 * within --tolerance, and kDifferent otherwise.
 */
#include "Diff.h"

#include "AudioFile.h"
#include "Text.h"
#include "ToolError.h"
#include "Warnings.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace zandrel::tool {
namespace {

// A NaN met a number somewhere: no size to give.
std::string measure(double value) {
    if (std::isnan(value)) return "not a number";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

}  // namespace

// Root mean square over every compared sample, equal ones included; 0 when nothing was read.
double DiffStats::rms() const { return samples == 0 ? 0.0 : std::sqrt(sumOfSquares / static_cast<double>(samples)); }

void accumulateDiff(DiffStats& stats, std::span<const double> a, std::span<const double> b, std::int32_t channels,
                    std::int64_t frame) {
    const auto perFrame = static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Equality is by bit pattern, so -0.0 and 0.0 differ (by 0), while two NaNs with the same
        // bits are equal.
        if (std::bit_cast<std::uint64_t>(a[i]) == std::bit_cast<std::uint64_t>(b[i])) continue;
        if (stats.identical) {
            stats.identical = false;
            // Maps an interleaved index to a position: with 2 channels, index 5 of a block
            // starting at frame 65536 is frame 65538, channel 1.
            stats.first = SamplePosition{frame + static_cast<std::int64_t>(i / perFrame),
                                         static_cast<std::int32_t>(i % perFrame)};
        }
        // Two NaNs differ in bits but not in size; a NaN against a number makes both measures NaN.
        if (std::isnan(a[i]) && std::isnan(b[i])) continue;
        const double difference = std::fabs(a[i] - b[i]);
        // Once maxAbsolute is NaN it stays NaN; a NaN difference fails the <= test and is stored.
        if (!std::isnan(stats.maxAbsolute) && !(difference <= stats.maxAbsolute)) stats.maxAbsolute = difference;
        stats.sumOfSquares += difference * difference;
    }
    // Every sample in the block is counted, so rms averages over the whole file.
    stats.samples += static_cast<std::int64_t>(a.size());
}

int diff(const DiffCommand& command) {
    Warnings::setStrict(command.strict);
    AudioReader a(command.first);
    AudioReader b(command.second);
    const AudioFormat& fa = a.format();
    const AudioFormat& fb = b.format();
    // `doneA` and `doneB` frames have been read; a length the header does not give is counted to the end.
    const auto differentShape = [&](std::int64_t doneA, std::int64_t doneB) {
        // When the header gives no length (frames() below 0), the rest of the file is read in
        // 4096-frame blocks and added to the frames already read.
        const auto length = [](AudioReader& reader, std::int64_t done) {
            if (reader.frames() >= 0) return reader.frames();
            std::vector<double> rest(static_cast<std::size_t>(4096 * reader.format().channels));
            for (std::int64_t n; (n = reader.read(rest.data(), 4096)) > 0;) done += n;
            return done;
        };
        std::printf("different shape: %s has %s x %s, %s has %s x %s\n", command.first.c_str(),
                    count(fa.channels, "channel").c_str(), count(length(a, doneA), "frame").c_str(),
                    command.second.c_str(), count(fb.channels, "channel").c_str(),
                    count(length(b, doneB), "frame").c_str());
        return static_cast<int>(ExitCode::kDifferent);
    };
    // The cheap checks come first; when either length is unknown, a mismatch shows up later as
    // unequal read counts.
    if (fa.channels != fb.channels || (a.frames() >= 0 && b.frames() >= 0 && a.frames() != b.frames()))
        return differentShape(0, 0);

    constexpr std::int64_t kBlock = 65536;
    const auto size = static_cast<std::size_t>(kBlock) * static_cast<std::size_t>(fa.channels);
    std::vector<double> bufferA(size), bufferB(size);
    DiffStats stats;
    for (std::int64_t frame = 0;;) {
        const std::int64_t na = a.read(bufferA.data(), kBlock);
        const std::int64_t nb = b.read(bufferB.data(), kBlock);
        // Unequal counts for the same request mean one file ended first; the frames read so far
        // seed differentShape.
        if (na != nb) return differentShape(frame + na, frame + nb);
        if (na <= 0) break;
        const auto samples = static_cast<std::size_t>(na) * static_cast<std::size_t>(fa.channels);
        accumulateDiff(stats, {bufferA.data(), samples}, {bufferB.data(), samples}, fa.channels, frame);
        frame += na;
    }
    // A sample-rate mismatch is only a note and does not change the exit code.
    if (fa.sampleRate != fb.sampleRate)
        std::printf("note: sample rates differ (%d and %d Hz)\n", fa.sampleRate, fb.sampleRate);
    if (stats.identical) {
        std::printf("identical: %s\n", count(stats.samples, "sample").c_str());
        return static_cast<int>(ExitCode::kOk);
    }
    std::printf("different: first at frame %lld channel %d; max abs difference %s, rms difference %s\n",
                static_cast<long long>(stats.first->frame), stats.first->channel, measure(stats.maxAbsolute).c_str(),
                measure(stats.rms()).c_str());
    const bool within = command.tolerance && stats.maxAbsolute <= *command.tolerance;  // false for NaN
    if (within) std::printf("within tolerance %.9g\n", *command.tolerance);
    return static_cast<int>(within ? ExitCode::kOk : ExitCode::kDifferent);
}

}  // namespace zandrel::tool
