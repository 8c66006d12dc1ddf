/*
 * Times a plug-in's processing of a generated signal at each requested block size. bench sets up a
 * Session with the largest block and makes one test signal per input and one buffer per output.
 * For each block size it suspends the plug-in, sets the size, and resumes, then runs the warm-up
 * passes untimed and the timed passes against a steady clock. Each pass feeds the whole signal in
 * consecutive blocks, and measure reduces the timings to the fastest and the median for printing.
 */
#include "Bench.h"

#include "Session.h"
#include "Text.h"
#include "ToolError.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace zandrel::tool {
namespace {

using Clock = std::chrono::steady_clock;

// A signal that visits every bit pattern's neighbourhood: a loud sine with a slow sweep.
std::vector<float> testSignal(std::size_t frames, double rate, double phase) {
    // An amplitude of 0.8 keeps samples inside [-1, 1]. The phase is the channel index, so each
    // channel gets a different signal, and the 220 + 220t term makes the pitch rise from 220 Hz.
    std::vector<float> signal(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        signal[i] = static_cast<float>(0.8 * std::sin(2.0 * std::numbers::pi * (220.0 + 220.0 * t) * t + phase));
    }
    return signal;
}

struct Timing {
    double minimum;
    double median;
};

Timing measure(std::vector<double> seconds) {
    if (seconds.empty()) return {0.0, 0.0};
    std::sort(seconds.begin(), seconds.end());
    const std::size_t n = seconds.size();
    // Example: the sorted times {1, 2, 3, 4} give a median of 2.5 and a minimum of 1; an odd count
    // takes the middle element.
    const double median = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2.0;
    return {seconds.front(), median};
}

}  // namespace

void bench(const BenchCommand& command) {
    // The Session gets the largest requested block, so each later effSetBlockSize asks for that
    // size or less; blocks must not be empty, since max_element is dereferenced.
    const std::int32_t largest = *std::max_element(command.blocks.begin(), command.blocks.end());
    Session session(command.plugin, processingSettings(command.sampleRate, largest));
    session.requireEffect();
    session.configure();
    const AEffect& record = session.record();
    session.apply(command.settings);

    // At least one frame; e.g. 2 seconds at 48000 Hz give 96000 frames.
    const auto frames = static_cast<std::size_t>(std::max(1.0, std::round(command.seconds * command.sampleRate)));
    std::vector<std::vector<float>> inputs, outputs;
    for (std::int32_t c = 0; c < record.numInputs; ++c) inputs.push_back(testSignal(frames, command.sampleRate, c));
    for (std::int32_t c = 0; c < record.numOutputs; ++c) outputs.emplace_back(frames);
    const bool replacing = (record.flags & effFlagsCanReplacing) != 0;
    std::vector<float*> in(inputs.size()), out(outputs.size());

    // One pass over the whole signal. The pointer arrays are moved to each block's start, so no
    // audio is copied; 96000 frames in blocks of 512 take 188 calls, the last of 256 frames.
    const auto run = [&](std::size_t block) {
        for (std::size_t start = 0; start < frames; start += block) {
            for (std::size_t c = 0; c < in.size(); ++c) in[c] = inputs[c].data() + start;
            for (std::size_t c = 0; c < out.size(); ++c) out[c] = outputs[c].data() + start;
            const auto n = static_cast<std::int32_t>(std::min(block, frames - start));
            // processReplacing overwrites the outputs; process is used only when the plug-in lacks
            // effFlagsCanReplacing.
            if (replacing)
                session.plugin().processReplacing(in.data(), out.data(), n);
            else
                session.plugin().process(in.data(), out.data(), n);
        }
    };

    // A channel sample is one sample of one output channel, as the kernel benchmarks count them.
    const double samples = static_cast<double>(frames) * std::max(1, record.numOutputs);
    std::printf("%s: %s a run at %g Hz into %s, %s, %s, %s entry\n", command.plugin.c_str(),
                count(static_cast<std::int64_t>(frames), "frame").c_str(), command.sampleRate,
                count(record.numOutputs, "output").c_str(), count(command.warmup, "warm-up run").c_str(),
                count(command.runs, "timed run").c_str(), replacing ? "replacing" : "accumulating");
    std::printf("the median and the fastest run; ns per channel sample; real-time factor of the median\n");
    std::printf("%8s %12s %12s %18s %18s %16s\n", "block", "median ms", "min ms", "median ns/sample", "min ns/sample",
                "x real-time");
    for (const std::int32_t block : command.blocks) {
        // The block size may change only while the plug-in is suspended.
        session.suspend();
        session.plugin().dispatch(effSetBlockSize, 0, block);
        session.resume();
        for (std::int32_t i = 0; i < command.warmup; ++i) run(static_cast<std::size_t>(block));
        std::vector<double> seconds;
        for (std::int32_t i = 0; i < command.runs; ++i) {
            const auto start = Clock::now();
            run(static_cast<std::size_t>(block));
            seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        const Timing t = measure(seconds);
        // Real-time factor is seconds of audio over the median run; e.g. 2 s of audio processed in
        // 20 ms gives 100.0.
        const double audioSeconds = static_cast<double>(frames) / command.sampleRate;
        std::printf("%8d %12.4f %12.4f %18.3f %18.3f %16.1f\n", block, t.median * 1e3, t.minimum * 1e3,
                    t.median * 1e9 / samples, t.minimum * 1e9 / samples, audioSeconds / t.median);
    }
    session.suspend();
}

}  // namespace zandrel::tool
