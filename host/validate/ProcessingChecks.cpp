// Processing: frame counts, buffers the plug-in must leave alone, in place
// against out of place, accumulating against replacing, block partitions.
#include "Counted.h"
#include "Harness.h"
#include "Workload.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zandrel::validate {
namespace {

using Entry = void (Instance::*)(float**, float**, std::int32_t);

// Pairs an entry's display name with a member-function pointer, so each check runs either entry
// through the same `((*instance).*e.entry)(…)` call.
struct EntryChoice {
    const char* name;
    Entry entry;
};

// Each processing entry the record holds.
std::vector<EntryChoice> entries(Instance& instance) {
    std::vector<EntryChoice> list;
    // processReplacing is listed only when the record's pointer is set, and process only when
    // offersAccumulating agrees. A plug-in with neither gives an empty list, and the loops over it
    // do nothing.
    if (instance.record().processReplacing) list.push_back({"processReplacing", &Instance::processReplacing});
    if (offersAccumulating(instance)) list.push_back({"process", &Instance::process});
    return list;
}

std::vector<std::int32_t> frameCounts(CheckContext& c) {
    const std::int32_t largest = c.largestBlock();
    // Fixed counts cover zero, tiny, odd and boundary sizes. Then c.scaled(4, 16, 64) more counts
    // are drawn as 1 + c.below(largest).
    std::vector<std::int32_t> counts{0, 1, 2, 3, 7, 31, 127, largest - 1, largest};
    const int random = c.scaled(4, 16, 64);
    for (int i = 0; i < random; ++i) counts.push_back(1 + c.below(largest));
    return counts;
}

void frameCountsCheck(CheckContext& c) {
    std::int32_t largest = c.largestBlock();
    // A large block, announced as such, from strictness 5.
    if (c.strictness() >= 5) largest = std::max(largest, 16384);
    host::HostSettings settings;
    // The block size is announced both in the host settings and to start, so the larger block
    // stays within what the plug-in was told.
    settings.blockSize = largest;
    auto instance = c.create(settings);
    instance->start(c.sampleRate(), largest);
    std::vector<std::int32_t> counts = frameCounts(c);
    // frameCounts only reaches c.largestBlock(), so the raised maximum is added here. Example:
    // with a largest block of 512 at strictness 5, the list ends with 511, 512, the random counts
    // and then 16384.
    counts.push_back(largest);
    for (const EntryChoice& e : entries(*instance)) {
        for (std::int32_t frames : counts) {
            // At least one frame of buffer, so the zero-frame call still gets real channel
            // pointers.
            Audio audio(instance->numInputs(), instance->numOutputs(), std::max(frames, 1));
            audio.fillInputs(c.random(), frames);
            // Outputs are zeroed so that the accumulating entry adds onto silence; otherwise it
            // would add onto whatever the buffer held.
            audio.fillOutputs(0.0f);
            ((*instance).*e.entry)(audio.inputs(), audio.outputs(), frames);
            if (const OutputScan scan = scanOutputs(audio, frames); scan.nonFinite > 0) {
                c.fail(std::string(c.lastCall()) + " gave " + scan.firstBad);
                return;
            }
        }
    }
    c.note(host::count(counts.size(), "frame count") + " from 0 to " + std::to_string(largest));
}

void inputUntouched(CheckContext& c) {
    auto instance = c.createStarted();
    if (instance->numInputs() == 0) c.skip("the plug-in has no inputs");
    for (const EntryChoice& e : entries(*instance)) {
        for (std::int32_t frames : frameCounts(c)) {
            // Zero frames leave no samples to compare.
            if (frames == 0) continue;
            Audio audio(instance->numInputs(), instance->numOutputs(), frames);
            audio.fillInputs(c.random(), frames);
            audio.fillOutputs(0.0f);
            std::vector<std::vector<float>> before;
            for (std::int32_t ch = 0; ch < audio.numInputs(); ++ch)
                before.emplace_back(audio.input(ch), audio.input(ch) + frames);
            ((*instance).*e.entry)(audio.inputs(), audio.outputs(), frames);
            for (std::int32_t ch = 0; ch < audio.numInputs(); ++ch) {
                const auto& was = before[static_cast<std::size_t>(ch)];
                for (std::int32_t i = 0; i < frames; ++i) {
                    // A bitwise comparison: a NaN input that stays NaN counts as unchanged, and +0
                    // turned into -0 counts as changed, which float == would get the other way
                    // round.
                    if (std::memcmp(&was[static_cast<std::size_t>(i)], &audio.input(ch)[i], sizeof(float)) == 0)
                        continue;
                    c.fail(std::string(c.lastCall()) + " out of place changed input " + std::to_string(ch) + " frame " +
                           std::to_string(i) + " from " + describeFloat(was[static_cast<std::size_t>(i)]) + " to " +
                           describeFloat(audio.input(ch)[i]));
                    return;
                }
            }
        }
    }
}

void guardZones(CheckContext& c) {
    auto instance = c.createStarted();
    for (const EntryChoice& e : entries(*instance)) {
        for (bool inPlace : {false, true}) {
            for (std::int32_t frames : frameCounts(c)) {
                // Guards right after the frame count: the buffer holds exactly the block.
                Audio audio(instance->numInputs(), instance->numOutputs(), frames);
                // In place the outputs are the inputs. The zero fill is therefore skipped, since
                // it would wipe the input just written.
                if (inPlace) audio.makeInPlace();
                audio.fillInputs(c.random(), frames);
                if (!inPlace) audio.fillOutputs(0.0f);
                ((*instance).*e.entry)(audio.inputs(), audio.outputs(), frames);
                // damagedGuard answers where something was written past `frames`, or an empty
                // string; the first damage ends the check.
                if (auto where = audio.damagedGuard(frames); !where.empty()) {
                    c.fail(std::string(c.lastCall()) + (inPlace ? " in place: " : ": ") + where);
                    return;
                }
            }
        }
    }
}

// Two fresh instances with the same settings and input, one out of place and
// one in place (or one replacing and one accumulating), must agree.
struct Twin {
    // One value per parameter, as given to applySettings.
    std::vector<float> settings;
    // -1 when the plug-in has no programs, so preparing selects none.
    std::int32_t program;
    // Seeds the input stream, so both renders of a pair get identical input.
    std::uint64_t seed;
};

Twin drawTwin(CheckContext& c) {
    // The probe only supplies the counts to draw from and is dropped on return.
    auto probe = c.create();
    Twin t{randomSettings(c, probe->numParams()), probe->numPrograms() > 0 ? c.below(probe->numPrograms()) : -1,
           c.random()()};
    return t;
}

Prepare preparing(const Twin& t) {
    // The Twin is copied into the lambda, so each render reapplies it. The program is selected
    // before the settings are applied, so the random settings are what stays in effect.
    return [t](Instance& i) {
        if (t.program >= 0) i.dispatch(effSetProgram, 0, t.program);
        applySettings(i, t.settings);
    };
}

std::vector<std::int32_t> twinBlocks(CheckContext& c) {
    std::vector<std::int32_t> blocks;
    const int n = c.scaled(3, 6, 12);
    // c.scaled(3, 6, 12) blocks of random size from 1 + c.below(largest).
    for (int i = 0; i < n; ++i) blocks.push_back(1 + c.below(c.largestBlock()));
    return blocks;
}

// The twin's render, out of place with the replacing entry; the check is
// skipped when a second fresh instance does not render the same, as then no
// other way of processing can be held against it.
std::vector<float> reproducibleRender(CheckContext& c, const Twin& t, const std::vector<std::int32_t>& blocks) {
    auto reference = renderFresh(c, preparing(t), t.seed, blocks);
    // Any difference at all, even one bit, counts as not reproducible.
    if (compare(reference, renderFresh(c, preparing(t), t.seed, blocks)).largest > 0.0)
        c.skip("two fresh instances with the same settings and input give different output: nothing to compare");
    return reference;
}

// Relative to the signal's size, so that gain does not change the verdict.
bool close(const Difference& d, const std::vector<float>& reference) {
    // Peak starts at 1, so quiet signals keep an absolute tolerance of 1e-5. A peak of 8 allows
    // 8e-5. Non-finite samples are left out so that one infinity cannot make every difference
    // pass.
    double peak = 1.0;
    for (float v : reference)
        if (std::isfinite(v)) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    return d.largest <= 1.0e-5 * peak;
}

void inPlace(CheckContext& c) {
    const int rounds = c.scaled(1, 3, 6);
    for (int r = 0; r < rounds; ++r) {
        const Twin t = drawTwin(c);
        const std::vector<std::int32_t> blocks = twinBlocks(c);
        const auto outOfPlace = reproducibleRender(c, t, blocks);
        // The same blocks and seed, with the final argument true: the in-place render.
        const auto inside = renderFresh(c, preparing(t), t.seed, blocks, true);
        if (const Difference d = compare(outOfPlace, inside); !close(d, outOfPlace)) {
            // d.at indexes the flattened render, so it names a sample in block-then-channel
            // layout.
            c.fail("in place (outputs are the inputs) the output differs from out of place by " +
                   describeFloat(static_cast<float>(d.largest)) + " at sample " + std::to_string(d.at) + ": " +
                   describeFloat(inside[d.at]) + " against " + describeFloat(outOfPlace[d.at]));
            return;
        }
    }
}

void accumulate(CheckContext& c) {
    {
        // The probe lives in its own scope, so it is released before the rounds create instances.
        auto probe = c.create();
        if (!usesReplacing(*probe)) c.skip("the plug-in offers only the accumulating entry");
        if (!offersAccumulating(*probe)) c.skip("the record's process entry is null");
    }
    const int rounds = c.scaled(1, 3, 6);
    for (int r = 0; r < rounds; ++r) {
        const Twin t = drawTwin(c);
        const std::vector<std::int32_t> blocks = twinBlocks(c);
        const auto replaced = reproducibleRender(c, t, blocks);
        // The accumulating entry onto outputs that already hold a signal.
        auto instance = c.create();
        // Set up as renderFresh sets up the reference: started, prepared, then fed from an
        // InputStream on the same seed, so its input matches the reference's.
        instance->start(c.sampleRate(), c.largestBlock());
        preparing(t)(*instance);
        InputStream input(t.seed, instance->numInputs());
        // A second generator derived from the seed gives the outputs a prior signal that differs
        // from the input yet is the same on every run with that seed.
        std::mt19937_64 existing(t.seed ^ 0x5A5A5A5Au);
        Audio audio(instance->numInputs(), instance->numOutputs(), c.largestBlock());
        std::vector<float> summed, expected;
        std::size_t at = 0;
        for (std::int32_t frames : blocks) {
            std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
            input.fill(audio, frames);
            for (std::int32_t ch = 0; ch < audio.numOutputs(); ++ch)
                for (std::int32_t i = 0; i < frames; ++i) {
                    // The prior signal lies within ±0.5.
                    audio.output(ch)[i] = 0.5f * noise(existing);
                    // The expected value walks the reference in the same order the loop fills it:
                    // per block, each output channel's frames in turn.
                    expected.push_back(audio.output(ch)[i] + replaced[at++]);
                }
            instance->process(audio.inputs(), audio.outputs(), frames);
            for (std::int32_t ch = 0; ch < audio.numOutputs(); ++ch)
                summed.insert(summed.end(), audio.output(ch), audio.output(ch) + frames);
        }
        if (const Difference d = compare(expected, summed); !close(d, expected)) {
            c.fail("process onto outputs that held a signal gave " + describeFloat(summed[d.at]) + " at sample " +
                   std::to_string(d.at) + " where what was there plus processReplacing's output is " +
                   describeFloat(expected[d.at]));
            return;
        }
    }
}

// The reference is two whole blocks of the largest size. Each partition cuts the same stream into
// random blocks of 1 to 200 frames. A difference only warns, and the first one ends the check.
void blockPartition(CheckContext& c) {
    const Twin t = drawTwin(c);
    const std::int32_t total = c.largestBlock() * 2;
    std::vector<std::int32_t> whole;
    // Example: a largest block of 512 gives a total of 1024 and whole = {512, 512}.
    for (std::int32_t left = total; left > 0; left -= c.largestBlock())
        whole.push_back(std::min(left, c.largestBlock()));
    const auto reference = reproducibleRender(c, t, whole);
    const int partitions = c.scaled(1, 3, 8);
    for (int p = 0; p < partitions; ++p) {
        std::vector<std::int32_t> blocks;
        for (std::int32_t left = total; left > 0;) {
            // Each block is the smaller of the remainder and a random 1 to 200 frames. Example:
            // 1024 left might become 150, 37, … with the last block taking exactly what remains.
            const std::int32_t n = std::min(left, 1 + c.below(200));
            blocks.push_back(n);
            left -= n;
        }
        // The renders lay out each block's channels one after another: compare per channel.
        const auto cut = renderFresh(c, preparing(t), t.seed, blocks);
        // Example: blocks {3, 2} with 2 outputs lay out L0–2 R0–2 L3–4 R3–4. This joins them as
        // L0–4 R0–4, so two different partitions line up sample for sample.
        auto byChannel = [](const std::vector<float>& flat, const std::vector<std::int32_t>& sizes, std::size_t outs) {
            std::vector<std::vector<float>> channels(outs);
            std::size_t at = 0;
            for (std::int32_t n : sizes)
                for (auto& ch : channels) {
                    ch.insert(ch.end(), flat.begin() + static_cast<std::ptrdiff_t>(at),
                              flat.begin() + static_cast<std::ptrdiff_t>(at) + n);
                    at += static_cast<std::size_t>(n);
                }
            std::vector<float> joined;
            for (auto& ch : channels) joined.insert(joined.end(), ch.begin(), ch.end());
            return joined;
        };
        // The reference holds `total` frames per output channel. Example: 2048 samples over 1024
        // frames give 2 outputs.
        const std::size_t outs = reference.size() / static_cast<std::size_t>(total);
        const auto a = byChannel(reference, whole, outs), b = byChannel(cut, blocks, outs);
        if (const Difference d = compare(a, b); !close(d, a)) {
            c.warn("cut into " + std::to_string(blocks.size()) +
                   " blocks of 1 to 200 frames, the output differs from "
                   "whole blocks by " +
                   describeFloat(static_cast<float>(d.largest)) +
                   " (many effects legitimately "
                   "do, e.g. with per-block parameter smoothing)");
            return;
        }
    }
}

}  // namespace

// The six processing checks, each pairing a name and description with the function above.
std::vector<Check> processingChecks() {
    return {
        {"process.frame-counts",
         "processReplacing and process with 0, 1, odd, random and (from strictness 5) 16384 frames: no crash, "
         "finite output",
         1, nullptr, false, frameCountsCheck},
        {"process.input-untouched", "out of place, processing never changes the input buffers", 1, nullptr, false,
         inputUntouched},
        {"process.guard-zones",
         "nothing is written outside sampleFrames of any input or output buffer, out of place and in place", 1, nullptr,
         false, guardZones},
        {"process.in-place", "in place (outputs are the inputs) gives the output of out of place", 1, nullptr, false,
         inPlace},
        {"process.accumulate",
         "process adds to what the outputs held exactly what processReplacing writes (where both are offered)", 1,
         nullptr, false, accumulate},
        {"process.block-partition",
         "the output does not depend on how the stream is cut into blocks (a warning: many effects differ)", 3, nullptr,
         false, blockPartition},
    };
}

}  // namespace zandrel::validate
