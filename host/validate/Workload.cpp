/*
 * Drives an instance the way a host would, for checks that judge what a session leaves behind
 * rather than one call. It picks the process entry a host would use, sets random parameters,
 * processes random-length blocks and compares renders. typicalSession chains these steps: start,
 * texts, random parameters, processing, up to 16 programs, suspend and resume, then more
 * processing. renderFresh makes its own instance and feeds it seeded noise through InputStream.
 * Two renders given the same seed, preparation and block list can then be compared sample by
 * sample with compare. randomSettings draws values apart from applySettings, so the same settings
 * can go to several instances.
 */
#include "Workload.h"

#include <algorithm>
#include <cmath>

namespace zandrel::validate {

bool usesReplacing(Instance& instance) {
    const AEffect& r = instance.record();
    // A null entry is load.record's failure; the other checks use what is there.
    if (!r.processReplacing) return false;
    // Replacing is used when the plug-in flags it, or when there is no process entry to fall back
    // on. For example, flags without effFlagsCanReplacing and a null process still give true.
    return (r.flags & effFlagsCanReplacing) != 0 || !r.process;
}

void processBlock(Instance& instance, Audio& audio, std::int32_t frames) {
    // Outputs are cleared first because the accumulating process entry adds into them.
    audio.fillOutputs(0.0f);
    if (usesReplacing(instance))
        instance.processReplacing(audio.inputs(), audio.outputs(), frames);
    else
        instance.process(audio.inputs(), audio.outputs(), frames);
}

bool offersAccumulating(Instance& instance) { return instance.record().process != nullptr; }

// Each parameter is set from context.uniform, read back, and its display text asked for. The
// values read are dropped, since the calls themselves are the work.
void randomiseParameters(CheckContext& context, Instance& instance) {
    for (std::int32_t p = 0; p < instance.numParams(); ++p) {
        instance.setParameter(p, context.uniform());
        instance.getParameter(p);
        instance.text(effGetParamDisplay, p);
    }
}

std::string processRandomBlocks(CheckContext& context, Instance& instance, Audio& audio, int blocks, bool replacing) {
    // Block lengths are drawn from 1 to the audio's capacity, both ends included.
    std::uniform_int_distribution<std::int32_t> length(1, audio.capacity());
    for (int b = 0; b < blocks; ++b) {
        const std::int32_t frames = length(context.random());
        audio.fillInputs(context.random(), frames);
        audio.fillOutputs(0.0f);
        if (replacing)
            instance.processReplacing(audio.inputs(), audio.outputs(), frames);
        else
            instance.process(audio.inputs(), audio.outputs(), frames);
        // Scanning stops at the first block with a non-finite sample, and the message names
        // context.lastCall. typicalSession ignores this result.
        const OutputScan scan = scanOutputs(audio, frames);
        if (scan.nonFinite > 0)
            return std::string(context.lastCall()) + " gave " + std::to_string(scan.nonFinite) +
                   " non-finite samples, first " + scan.firstBad;
    }
    return {};
}

void typicalSession(CheckContext& context, Instance& instance) {
    instance.start(context.sampleRate(), context.largestBlock());
    Audio audio(instance.numInputs(), instance.numOutputs(), context.largestBlock());
    for (std::int32_t p = 0; p < instance.numParams(); ++p) {
        instance.text(effGetParamName, p);
        instance.text(effGetParamLabel, p);
    }
    randomiseParameters(context, instance);
    processRandomBlocks(context, instance, audio, 4, usesReplacing(instance));
    // At most 16 programs are visited; a count of zero or below visits none.
    const std::int32_t programs = std::min(instance.numPrograms(), 16);
    for (std::int32_t p = 0; p < programs; ++p) {
        instance.dispatch(effSetProgram, 0, p);
        instance.text(effGetProgramName);
        processRandomBlocks(context, instance, audio, 1, usesReplacing(instance));
    }
    instance.suspend();
    instance.resume();
    processRandomBlocks(context, instance, audio, 2, usesReplacing(instance));
}

InputStream::InputStream(std::uint64_t seed, std::int32_t channels) {
    // Channel c is seeded with seed + c, so each channel has its own stream, and the same seed
    // gives the same input again.
    for (std::int32_t c = 0; c < channels; ++c) streams_.emplace_back(seed + static_cast<std::uint64_t>(c));
}

void InputStream::fill(Audio& audio, std::int32_t frames) {
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    // Only channels that have both a stream and an input buffer are filled. Each channel's
    // generator advances one sample at a time, so blocks of 64 and 64 give the same 128 samples as
    // one block of 128.
    const auto channels = std::min(streams_.size(), static_cast<std::size_t>(audio.numInputs()));
    for (std::size_t c = 0; c < channels; ++c)
        for (std::int32_t i = 0; i < frames; ++i) audio.input(static_cast<std::int32_t>(c))[i] = noise(streams_[c]);
}

std::vector<float> renderFresh(CheckContext& context, const Prepare& prepare, std::uint64_t seed,
                               const std::vector<std::int32_t>& blocks, bool inPlace) {
    auto instance = context.create();
    instance->start(context.sampleRate(), context.largestBlock());
    prepare(*instance);
    InputStream input(seed, instance->numInputs());
    // blocks must not be empty; the buffers are sized to its largest entry.
    const std::int32_t largest = *std::max_element(blocks.begin(), blocks.end());
    Audio audio(instance->numInputs(), instance->numOutputs(), largest);
    if (inPlace) audio.makeInPlace();
    const bool replacing = usesReplacing(*instance);
    std::vector<float> rendered;
    for (std::int32_t frames : blocks) {
        input.fill(audio, frames);
        // In place, clearing starts at output min(inputs, outputs). With 2 inputs and 2 outputs no
        // output is cleared; with 1 input and 2 outputs only output 1 is.
        for (std::int32_t c = inPlace ? std::min(audio.numInputs(), audio.numOutputs()) : 0; c < audio.numOutputs();
             ++c)
            std::fill_n(audio.output(c), frames, 0.0f);
        if (replacing)
            instance->processReplacing(audio.inputs(), audio.outputs(), frames);
        else
            instance->process(audio.inputs(), audio.outputs(), frames);
        // Each block adds all of channel 0's frames, then channel 1's. So stereo blocks {2, 2}
        // give L0 L1 R0 R1 L2 L3 R2 R3, and only renders with the same block list line up.
        for (std::int32_t c = 0; c < audio.numOutputs(); ++c)
            rendered.insert(rendered.end(), audio.output(c), audio.output(c) + frames);
    }
    return rendered;
}

Difference compare(const std::vector<float>& a, const std::vector<float>& b) {
    Difference d;
    // Renders of different lengths count as infinitely different, at index 0.
    if (a.size() != b.size()) return {static_cast<double>(INFINITY), 0};
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Two NaNs count as equal. One NaN, or infinity against infinity, gives a NaN difference.
        // The negated test always lets a NaN take over, recorded as infinity at that index. Ties
        // keep the earlier index.
        const bool bothNaN = std::isnan(a[i]) && std::isnan(b[i]);
        const double diff = bothNaN ? 0.0 : std::fabs(static_cast<double>(a[i]) - static_cast<double>(b[i]));
        if (!(diff <= d.largest)) {
            d.largest = std::isnan(diff) ? static_cast<double>(INFINITY) : diff;
            d.at = i;
        }
    }
    return d;
}

std::vector<float> randomSettings(CheckContext& context, std::int32_t count) {
    // A negative count gives an empty vector instead of a huge allocation.
    std::vector<float> values(static_cast<std::size_t>(std::max(count, 0)));
    for (float& v : values) v = context.uniform();
    return values;
}

void applySettings(Instance& instance, const std::vector<float>& settings) {
    // Parameter p receives settings[p], in index order.
    for (std::size_t p = 0; p < settings.size(); ++p) instance.setParameter(static_cast<std::int32_t>(p), settings[p]);
}

}  // namespace zandrel::validate
