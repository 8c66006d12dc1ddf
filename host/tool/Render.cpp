/*
 * Runs one sound file through a plug-in block by block and writes the result, or hands a batch to
 * renderBatch. renderFile refuses bad options and mismatched files before it opens the output. It
 * then sets up the Session and automation, resumes the plug-in, and builds an InputFeed (reads IN
 * and any side-chain through ReadAhead) and a TailRule. Each block is filled from the feed, or
 * with silence once IN has ended, then split at automation changes and processed. The output is
 * interleaved into AlignedOutput, which holds frames until the latency is fixed and then trims the
 * output to the limit set from IN's end and the tail.
 */
#include "Render.h"

#include "AlignedOutput.h"
#include "AudioFile.h"
#include "AudioStats.h"
#include "Automation.h"
#include "Batch.h"
#include "BlockSizes.h"
#include "ChannelLayout.h"
#include "Interleave.h"
#include "OutputFile.h"
#include "Progress.h"
#include "Session.h"
#include "Text.h"
#include "ToolError.h"
#include "Warnings.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace zandrel::tool {
namespace {

// Shorter files finish before a bar would be worth reading.
constexpr double kSecondsWorthAProgressBar = 10.0;
// Output held back until the plug-in's latency is known: the whole render
// when it is shorter, else this many samples (4 MiB, 11 s of stereo at 48 kHz).
// Plug-ins settle their latency on resume or in their first blocks; holding
// more costs a long render more time in fresh memory than in processing.
constexpr std::int64_t kHeldSamples = std::int64_t{1} << 20;
// --tail auto: quiet is below -120 dBFS, for 100 ms, within a minute.
constexpr float kQuiet = 1e-6f;
constexpr double kQuietSeconds = 0.1;
constexpr double kLongestAutoTail = 60.0;

// A file read in large pieces however small the blocks: one library call and
// system call per piece instead of one per block.
class ReadAhead {
public:
    // Keeps a reference to the reader, so the reader must outlive this object; the channel count
    // is taken once, at construction.
    explicit ReadAhead(AudioReader& reader)
        : reader_(reader), channels_(static_cast<std::size_t>(reader.format().channels)) {}

    // Copies from the held piece and refills it whenever it is used up, so a short read by the
    // reader costs only an extra refill. Fewer than `frames` come back only once a refill returns
    // nothing. With 512-frame blocks, one 16384-frame piece serves 32 calls.
    std::int64_t read(float* interleaved, std::int64_t frames) {
        std::int64_t done = 0;
        while (done < frames) {
            // Both counters start at 0, so the first call refills before copying anything.
            if (next_ == held_) {
                buffer_.resize(static_cast<std::size_t>(kReadFrames) * channels_);
                held_ = reader_.read(buffer_.data(), kReadFrames);
                next_ = 0;
                // The reader gave nothing, so this call ends short; each later call asks the
                // reader again.
                if (held_ == 0) break;
            }
            const std::int64_t n = std::min(frames - done, held_ - next_);
            std::copy_n(buffer_.data() + static_cast<std::size_t>(next_) * channels_,
                        static_cast<std::size_t>(n) * channels_,
                        interleaved + static_cast<std::size_t>(done) * channels_);
            next_ += n;
            done += n;
        }
        return done;
    }

private:
    static constexpr std::int64_t kReadFrames = 16384;
    AudioReader& reader_;
    std::size_t channels_;
    std::vector<float> buffer_;
    // held_ is how many frames the buffer holds; next_ is the first of them not yet copied out.
    std::int64_t held_ = 0, next_ = 0;
};

// IN and the side-chain file, read block by block into the plug-in's inputs.
class InputFeed {
public:
    // The staging buffers are sized for `block` frames, so fill must never be asked for more.
    // sources_ needs an entry for every buffer that fill is given.
    InputFeed(AudioReader& input, AudioReader* sidechain, std::vector<ChannelSource> sources, std::size_t block)
        : input_(input), sidechain_(sidechain), inputReads_(input), sources_(std::move(sources)) {
        if (sidechain) sideReads_.emplace(*sidechain);
        inputFrames_.resize(block * static_cast<std::size_t>(input.format().channels));
        if (sidechain) sideFrames_.resize(block * static_cast<std::size_t>(sidechain->format().channels));
    }

    // The next `frames` of IN into `buffers`, one per plug-in input; returns how
    // many IN had (fewer at its end). A shorter side-chain file gives silence.
    std::int64_t fill(std::vector<std::vector<float>>& buffers, std::int64_t frames) {
        const std::int64_t got = inputReads_.read(inputFrames_.data(), frames);
        std::int64_t side = 0;
        if (sidechain_ && !sideEnded_) {
            // The side-chain is asked for only as many frames as IN gave, so the two files stay in
            // step frame for frame.
            side = sideReads_->read(sideFrames_.data(), got);
            // Once the side-chain runs short it is never read again, and `side` stays 0, so every
            // channel taken from it gets silence from then on.
            sideEnded_ = side < got;
        }
        const auto n = static_cast<std::size_t>(got);
        for (std::size_t c = 0; c < buffers.size(); ++c) {
            const ChannelSource& source = sources_[c];
            float* to = buffers[c].data();
            if (source.from == ChannelSource::kSilence) {
                std::fill_n(to, n, 0.0f);
                continue;
            }
            const bool fromInput = source.from == ChannelSource::kInput;
            const std::vector<float>& file = fromInput ? inputFrames_ : sideFrames_;
            const auto stride = static_cast<std::size_t>((fromInput ? input_ : *sidechain_).format().channels);
            const auto available = fromInput ? n : static_cast<std::size_t>(side);
            deinterleave(file.data(), stride, static_cast<std::size_t>(source.channel), to, available);
            // Zero-fills the frames the side-chain could not supply; for a channel from IN,
            // available equals n and nothing is filled.
            std::fill(to + available, to + n, 0.0f);
        }
        return got;
    }

private:
    AudioReader& input_;
    AudioReader* sidechain_;
    ReadAhead inputReads_;
    std::optional<ReadAhead> sideReads_;
    std::vector<ChannelSource> sources_;
    std::vector<float> inputFrames_, sideFrames_;
    bool sideEnded_ = false;
};

// "inputs 3 and 4", "input 2", "inputs 3..8", counted from 1.
std::string silentInputs(const std::vector<ChannelSource>& sources) {
    // Numbers are shifted to count from 1. Three or more silent inputs are shown by their first
    // and last number only, so 3, 5 and 8 read "inputs 3..8".
    std::vector<std::size_t> silent;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].from == ChannelSource::kSilence) silent.push_back(i + 1);
    if (silent.empty()) return "";
    if (silent.size() == 1) return "input " + std::to_string(silent[0]);
    if (silent.size() == 2) return "inputs " + std::to_string(silent[0]) + " and " + std::to_string(silent[1]);
    return "inputs " + std::to_string(silent.front()) + ".." + std::to_string(silent.back());
}

// Turns the file's channels, any --input-channels choice and the side-chain's channels into one
// source for each plug-in input. A refusal from routeInputs becomes a kBadLayout error prefixed
// with IN's path.
std::vector<ChannelSource> routing(const RenderCommand& command, const AudioReader& input, const AudioReader* side,
                                   std::int32_t inputs) {
    RoutingRequest request;
    request.fileChannels = input.format().channels;
    if (command.inputChannels) request.picked = *command.inputChannels;
    if (side) request.sidechainChannels = side->format().channels;
    auto routed = routeInputs(request, inputs);
    if (const auto* problem = std::get_if<std::string>(&routed))
        throw ToolError(ExitCode::kBadLayout, command.input + ": " + *problem);
    auto sources = std::get<std::vector<ChannelSource>>(std::move(routed));
    if (const std::string silent = silentInputs(sources); !silent.empty())
        Warnings::warn("the plug-in's " + silent + " of " + std::to_string(inputs) + " get silence");
    return sources;
}

// How a render ends after IN: the frames kept past IN's end, and when to stop
// processing silence under --tail auto.
class TailRule {
public:
    // fixed_ is set only for a tail given in seconds, so under --tail auto fixedFrames() is 0.
    // firstStretch_ is the plug-in's own tail size, capped at 60 s, that is kept before quiet can
    // end the tail. At 48 kHz, quietNeeded_ is 4800 frames and longest_ is 2,880,000 frames.
    TailRule(const std::optional<TailRequest>& request, double rate, std::int32_t tailSize)
        : automatic_(request && request->automatic),
          fixed_(request && !request->automatic ? std::llround(request->seconds * rate) : 0),
          firstStretch_(std::min<std::int64_t>(tailSize, std::llround(kLongestAutoTail * rate))),
          quietNeeded_(std::max<std::int64_t>(1, std::llround(kQuietSeconds * rate))),
          longest_(std::llround(kLongestAutoTail * rate)) {}

    bool automatic() const { return automatic_; }
    std::int64_t fixedFrames() const { return fixed_; }

    // Outputs of `frames` tail frames, the first being tail frame `first`; the
    // number of tail frames to keep once the output has died away, or nothing yet.
    std::optional<std::int64_t> watch(const std::vector<float*>& outputs, std::int64_t first, std::int64_t frames) {
        // A frame is loud if any channel reaches kQuiet in magnitude; the negated comparison also
        // counts NaN as loud. quiet_ carries the run of quiet frames from one call to the next.
        for (std::int64_t i = 0; i < frames; ++i) {
            bool loud = false;
            for (const float* channel : outputs) {
                const float y = channel[i];
                loud = loud || !(std::fabs(y) < kQuiet);
            }
            quiet_ = loud ? 0 : quiet_ + 1;
            const std::int64_t kept = first + i + 1;
            // The quiet run itself is kept. At 48 kHz with a tail size of 0 and a silent tail,
            // this returns 4800 at the 4800th tail frame.
            if (kept >= firstStretch_ && quiet_ >= quietNeeded_) return kept;
            if (kept >= longest_) {
                Warnings::warn("the output had not died away 60 s after the input's end; the tail stops there");
                return kept;
            }
        }
        return std::nullopt;
    }

private:
    bool automatic_;
    std::int64_t fixed_;
    std::int64_t firstStretch_;
    std::int64_t quietNeeded_;
    std::int64_t longest_;
    std::int64_t quiet_ = 0;
};

// When the audio goes to standard output, the stats go to stderr so they do not mix with the
// audio.
void printStats(const RenderCommand& command, const StatsMeter& meter) {
    const std::string text = statsText(command.output, meter.result());
    std::fputs(text.c_str(), command.output == "-" ? stderr : stdout);
}

}  // namespace

void renderFile(const RenderCommand& command, RenderProgress* shared) {
    Warnings::setStrict(command.strict);
    // Everything that can be refused without processing is refused before the output is opened.
    std::vector<std::string> inputs{command.input, command.plugin};
    // The optional side-chain, automation and state files join IN and the plug-in in the list
    // resolveOutput checks the output against.
    for (const auto* other : {&command.sidechain, &command.automation, &command.settings.state})
        if (*other) inputs.push_back(**other);
    OutputTarget target = resolveOutput(command.output, inputs);
    std::optional<int> container = containerFor(command.output, command.type);
    // Writing to standard output with no container named by the file name or --type falls back to
    // WAV.
    if (!container && command.output == "-") container = SF_FORMAT_WAV;
    if (command.encoding) checkEncodingName(*command.encoding);

    AudioReader input(command.input);
    const AudioFormat& in = input.format();
    std::optional<AudioReader> sidechain;
    if (command.sidechain) {
        sidechain.emplace(*command.sidechain);
        if (sidechain->format().sampleRate != in.sampleRate)
            throw ToolError(ExitCode::kBadOption, "--sidechain " + *command.sidechain + " is at " +
                                                      std::to_string(sidechain->format().sampleRate) + " Hz and " +
                                                      command.input + " at " + std::to_string(in.sampleRate) +
                                                      " Hz; they must match");
    }
    // --sample-rate changes only the rate the plug-in is told; the tail, automation and stats
    // still use the file's own rate.
    const double rate = command.sampleRate.value_or(in.sampleRate);
    BlockSizes blocks(command.block, command.randomSeed);

    // The plug-in is configured for the largest block BlockSizes will ever return, so every later
    // block fits the buffers sized from it.
    Session session(command.plugin, processingSettings(rate, blocks.largest()));
    session.requireEffect();
    session.configure();
    session.apply(command.settings);
    host::PluginInstance& plugin = session.plugin();
    Automation automation;
    if (command.automation)
        automation = Automation::load(
            *command.automation, in.sampleRate, command.automationStep,
            [&](const std::string& where, const std::string& key) { return session.findParameter(where, key); });
    const auto set = [&](std::int32_t index, float value) { plugin.setParameter(index, value); };
    // Automation's frame-0 values are set before resume, so the plug-in starts processing with
    // them already in place.
    automation.apply(0, set);
    session.resume();
    // Channel counts as the plug-in has them once resumed: some settle them only then.
    session.requireEffect();
    const AEffect& record = session.record();
    const std::int32_t inputCount = record.numInputs, outputCount = record.numOutputs;
    // In place, each output writes into the input buffer of the same index, so there must be an
    // input buffer for every output.
    if (command.inPlace && outputCount > inputCount)
        throw ToolError(ExitCode::kBadLayout, command.input +
                                                  ": --in-place needs no more outputs than inputs; the "
                                                  "plug-in has " +
                                                  count(inputCount, "input") + " and " + count(outputCount, "output"));
    InputFeed feed(input, sidechain ? &*sidechain : nullptr,
                   routing(command, input, sidechain ? &*sidechain : nullptr, inputCount),
                   static_cast<std::size_t>(blocks.largest()));
    // The plug-in's tail size is asked for only under --tail auto; otherwise the tail rule gets 0.
    TailRule tail(command.tail, in.sampleRate, command.tail && command.tail->automatic ? plugin.tailSize() : 0);

    OutputFile output(std::move(target));
    // A negative frame count means the length is unknown and stays so. Otherwise the expected
    // length allows the full 60 s for an automatic tail, as the most it can run.
    std::int64_t expected = input.frames();
    if (expected >= 0)
        expected += tail.automatic() ? std::llround(kLongestAutoTail * in.sampleRate) : tail.fixedFrames();
    const OutputRequest request{container, command.encoding, !output.seekable(), expected};
    AudioWriter writer(output, chooseOutputFormat(in, outputCount, request));
    std::optional<StatsMeter> meter;
    if (command.stats) meter.emplace(outputCount, in.sampleRate);
    AlignedOutput out(writer, outputCount, meter ? &*meter : nullptr);

    // A plug-in without the replacing entry is driven through the accumulating one, as hosts do.
    const bool accumulate = command.accumulate || !(record.flags & effFlagsCanReplacing);
    const auto block = static_cast<std::size_t>(blocks.largest());
    std::vector<std::vector<float>> inputBuffers(static_cast<std::size_t>(inputCount), std::vector<float>(block));
    std::vector<std::vector<float>> outputBuffers(static_cast<std::size_t>(outputCount), std::vector<float>(block));
    std::vector<float*> inputPointers(inputBuffers.size()), outputPointers(outputBuffers.size());
    // In place, the plug-in writes over its own input buffers, and those are what gets interleaved
    // and watched.
    std::vector<float*> outputStarts;
    for (std::size_t c = 0; c < outputBuffers.size(); ++c)
        outputStarts.push_back(command.inPlace ? inputBuffers[c].data() : outputBuffers[c].data());
    std::vector<float> interleaved(block * static_cast<std::size_t>(outputCount));

    // The progress total leaves out an automatic tail, whose length is unknown until it ends, so
    // that part runs past the total.
    const std::int64_t total = expected < 0 ? -1 : input.frames() + tail.fixedFrames();
    Progress progress(total, static_cast<std::int64_t>(kSecondsWorthAProgressBar * in.sampleRate), !command.quiet);
    if (shared) shared->total = total;
    // Converts the sample budget to frames: two outputs give 524288 frames. The result is at least
    // 1 so it can be compared with held().
    const std::int64_t holdFrames = std::max<std::int64_t>(1, kHeldSamples / outputCount);
    // One block more than the hold limit, because a push can carry the held count past that limit
    // before latency is fixed.
    out.reserveHeld(std::min(expected < 0 ? holdFrames : expected, holdFrames) + blocks.largest());
    // position counts frames processed; inputEnd, stopAt and latency stay at their start values
    // until IN ends, the stop frame is known, and the latency is fixed.
    std::int64_t position = 0, inputEnd = -1, stopAt = -1, latency = 0;
    const auto currentLatency = [&] {
        return command.latencyCompensation ? std::max<std::int64_t>(0, record.initialDelay) : 0;
    };
    while (stopAt < 0 || position < stopAt) {
        std::int64_t n = blocks.next();
        // Trims the last block so processing stops exactly at stopAt.
        if (stopAt >= 0) n = std::min(n, stopAt - position);
        if (inputEnd < 0) {
            const std::int64_t got = feed.fill(inputBuffers, n);
            // IN's end is recorded once, at the first short read; that block may hold 0 frames.
            // Every later block is silence.
            if (got < n) inputEnd = position + got, n = got;
        } else {
            for (auto& b : inputBuffers) std::fill_n(b.begin(), n, 0.0f);
        }
        const auto frames = static_cast<std::size_t>(n);
        // The accumulating call adds into its outputs, so they are cleared first; in place they
        // are the inputs and must keep their samples.
        if (!command.inPlace && accumulate)
            for (auto& b : outputBuffers) std::fill_n(b.begin(), frames, 0.0f);
        for (std::int64_t offset = 0; offset < n;) {
            // Each piece ends where automation's current stretch ends, so every value change lands
            // on its exact frame. A block of 0 frames makes no call at all.
            const std::int64_t length = std::min(n - offset, automation.stretch(position + offset));
            automation.apply(position + offset, set);
            for (std::size_t c = 0; c < inputPointers.size(); ++c) inputPointers[c] = inputBuffers[c].data() + offset;
            for (std::size_t c = 0; c < outputPointers.size(); ++c) outputPointers[c] = outputStarts[c] + offset;
            const auto count32 = static_cast<std::int32_t>(length);
            if (accumulate)
                plugin.process(inputPointers.data(), outputPointers.data(), count32);
            else
                plugin.processReplacing(inputPointers.data(), outputPointers.data(), count32);
            offset += length;
        }
        // The channel counts are checked after every block, because the buffers were sized from
        // the counts read after resume.
        if (record.numInputs != inputCount || record.numOutputs != outputCount)
            throw ToolError(ExitCode::kBadLayout,
                            command.plugin + " changed its channels from " + std::to_string(inputCount) + " in, " +
                                std::to_string(outputCount) + " out to " + std::to_string(record.numInputs) + " in, " +
                                std::to_string(record.numOutputs) + " out while processing");
        // Past IN's end and the latency, the output is tail: watch it die away.
        if (tail.automatic() && out.latencyKnown() && inputEnd >= 0 && n > 0) {
            const std::int64_t tailStart = inputEnd + latency;
            // skip is the number of this block's frames that still belong to IN's delayed signal;
            // watch sees only the rest, numbered from the tail's start.
            const std::int64_t skip = std::clamp<std::int64_t>(tailStart - position, 0, n);
            for (std::size_t c = 0; c < outputPointers.size(); ++c) outputPointers[c] = outputStarts[c] + skip;
            if (const auto kept = tail.watch(outputPointers, position + skip - tailStart, n - skip)) {
                // The limit counts aligned output frames, so it leaves latency out, while stopAt
                // ends processing after this block.
                out.setLimit(inputEnd + *kept);
                stopAt = position + n;
            }
        }
        interleave(outputStarts.data(), outputStarts.size(), interleaved.data(), frames);
        out.push(interleaved.data(), n);
        position += n;
        progress.update(position);
        if (shared) shared->done = position;

        // Latency is read once: when IN has ended or the held output has reached its limit.
        // Without latency compensation it is 0, and a negative delay counts as 0.
        if (!out.latencyKnown() && (inputEnd >= 0 || out.held() >= holdFrames)) {
            latency = currentLatency();
            out.setLatency(latency);
        }
        if (inputEnd >= 0 && stopAt < 0 && !tail.automatic()) {
            // Processed frames include the latency, the kept ones do not. With IN ending at 48000,
            // 64 samples of latency and no tail, 48064 frames are processed and 48000 written.
            stopAt = inputEnd + latency + tail.fixedFrames();
            out.setLimit(inputEnd + tail.fixedFrames());
        }
    }
    // A latency change after it was fixed is only reported; the output stays aligned to the first
    // value.
    if (currentLatency() != latency)
        Warnings::warn(command.plugin + " changed its latency from " + count(latency, "sample") + " to " +
                       count(currentLatency(), "sample") + " while processing; the output is aligned to " +
                       count(latency, "sample"));
    // The plug-in is suspended before the held output is flushed and the file committed.
    session.suspend();
    out.flush();
    if (out.nonFinite() > 0) Warnings::warn("the output holds " + count(out.nonFinite(), "NaN or infinite sample"));
    writer.commit();
    // Stats are printed only after the file has been committed.
    if (meter) printStats(command, *meter);
}

// --output-dir selects the batch path; otherwise one file is rendered with no shared progress.
void render(const RenderCommand& command) {
    if (command.outputDir)
        renderBatch(command);
    else
        renderFile(command);
}

}  // namespace zandrel::tool
