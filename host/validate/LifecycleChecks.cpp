// Lifecycle: instances come and go, live side by side, are suspended and
// resumed, and run at the sample rates and block sizes hosts use.
#include "Counted.h"
#include "Harness.h"
#include "Workload.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zandrel::validate {
namespace {

// Returns the parameters in index order. The result is empty when numParams is zero or negative,
// because the loop never runs.
std::vector<float> readParameters(Instance& instance) {
    std::vector<float> values;
    for (std::int32_t p = 0; p < instance.numParams(); ++p) values.push_back(instance.getParameter(p));
    return values;
}

// Compares bit patterns, not values: identical NaNs match, while 0 and -0 differ. Vectors of
// different lengths never match.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Creates and closes instances 5, 50 or 500 times (strictness 1, 5, 10). Every instance must
// report the same parameter bits as the first one did. Each is started, randomised and processed
// for one block, and the first failure ends the check.
void openClose(CheckContext& c) {
    const int cycles = c.scaled(5, 50, 500);
    std::vector<float> fresh;
    for (int i = 0; i < cycles; ++i) {
        auto instance = c.create();
        const std::vector<float> values = readParameters(*instance);
        if (i == 0) {
            // The first instance's untouched values are the baseline for every later one.
            fresh = values;
        } else if (!sameBits(values, fresh)) {
            c.fail("instance " + std::to_string(i) +
                   " starts with other parameter values than the first: state "
                   "outlives effClose");
            return;
        }
        instance->start(c.sampleRate(), c.largestBlock());
        Audio audio(instance->numInputs(), instance->numOutputs(), c.largestBlock());
        // Randomising after the comparison leaves non-default values behind, so an instance that
        // inherits them shows a mismatch on the next cycle.
        randomiseParameters(c, *instance);
        if (auto bad = processRandomBlocks(c, *instance, audio, 1, usesReplacing(*instance)); !bad.empty()) {
            c.fail(bad);
            return;
        }
    }
    c.note(host::count(cycles, "cycle") + " of main, effOpen, processing and effClose");
}

// Keeps 4, 16 or 64 started instances alive together and processes two random blocks on each. A
// failure on one instance does not stop the others from being processed.
void manyInstances(CheckContext& c) {
    const int count = c.scaled(4, 16, 64);
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < count; ++i) instances.push_back(c.createStarted());
    for (auto& instance : instances) {
        Audio audio(instance->numInputs(), instance->numOutputs(), c.largestBlock());
        randomiseParameters(c, *instance);
        if (auto bad = processRandomBlocks(c, *instance, audio, 2, usesReplacing(*instance)); !bad.empty()) c.fail(bad);
    }
    // The seeded generator makes the closing order shuffled yet repeatable for a given seed; clear
    // then destroys every instance.
    std::shuffle(instances.begin(), instances.end(), c.random());
    instances.clear();
    c.note(host::count(count, "instance") + " alive at once, closed in random order");
}

// Each round first renders twice with fresh instances, which must give identical bits. If they
// differ, the library is reloaded to tell randomness from leaked state. Otherwise the same
// settings and input are rendered beside a second instance that processes noise with changing
// settings. Any difference is then retried once to rule out randomness before it counts as shared
// state.
void independence(CheckContext& c) {
    const std::int32_t block = std::min(c.largestBlock(), 256);
    const int rounds = c.scaled(1, 3, 8);
    for (int round = 0; round < rounds; ++round) {
        auto probe = c.create();
        const std::int32_t params = probe->numParams(), programs = probe->numPrograms();
        // The probe only supplies the parameter and program counts. It is closed before any
        // rendering, so it never runs beside a render.
        probe.reset();
        const std::vector<float> mine = randomSettings(c, params), theirs = randomSettings(c, params);
        // A program is drawn only when the plug-in has programs; `prepare` sends effSetProgram
        // only then.
        const std::int32_t myProgram = programs > 0 ? c.below(programs) : 0;
        const std::int32_t theirProgram = programs > 0 ? c.below(programs) : 0;
        const auto prepare = [&](Instance& i) {
            if (programs > 0) i.dispatch(effSetProgram, 0, myProgram);
            applySettings(i, mine);
        };
        // One seed per round gives every render of this round the same input.
        const std::uint64_t seed = c.random()();
        const std::vector<std::int32_t> blocks(6, block);
        const std::vector<float> alone = renderFresh(c, prepare, seed, blocks);
        if (!sameBits(alone, renderFresh(c, prepare, seed, blocks))) {
            // Random, or state outlives an instance: a library loaded afresh tells them apart.
            c.unloadLibrary();
            // A reloaded library reproducing the first render while the second fresh instance did
            // not means state survived inside the loaded library.
            if (sameBits(alone, renderFresh(c, prepare, seed, blocks)))
                c.fail(
                    "an instance created after another was closed renders the same settings and input "
                    "differently, and after reloading the library renders as the first did: state outlives an "
                    "instance");
            else
                c.warn(
                    "two fresh instances, one after the other, with the same settings and input give different "
                    "output: the plug-in is random, or keeps state that unloading the library does not clear");
            return;
        }
        // The same again with a second instance beside it, created after the first
        // and processing other audio with other settings between its blocks.
        auto instance = c.create();
        instance->start(c.sampleRate(), c.largestBlock());
        prepare(*instance);
        auto other = c.create();
        other->start(c.sampleRate(), c.largestBlock());
        if (programs > 0) other->dispatch(effSetProgram, 0, theirProgram);
        applySettings(*other, theirs);
        // The stream is built from the round's seed, so `audio` receives the input stream that
        // seed produces.
        InputStream input(seed, instance->numInputs());
        Audio audio(instance->numInputs(), instance->numOutputs(), block);
        Audio noise(other->numInputs(), other->numOutputs(), block);
        std::vector<float> beside;
        // In each of the six blocks the watched instance renders first, and its outputs are
        // appended channel by channel. The other instance then processes noise and receives new
        // random settings, so it has changed between each pair of the watched instance's blocks.
        for (std::int32_t frames : blocks) {
            input.fill(audio, frames);
            processBlock(*instance, audio, frames);
            for (std::int32_t ch = 0; ch < audio.numOutputs(); ++ch)
                beside.insert(beside.end(), audio.output(ch), audio.output(ch) + frames);
            noise.fillInputs(c.random(), frames);
            processBlock(*other, noise, frames);
            applySettings(*other, randomSettings(c, params));
        }
        const Difference d = compare(alone, beside);
        // A plug-in whose output depends on timing may reproduce twice and not a third time.
        if (d.largest > 0.0 && !sameBits(alone, renderFresh(c, prepare, seed, blocks))) {
            c.warn(
                "fresh instances with the same settings and input give different output now and then: the "
                "plug-in is random or depends on timing, so instances cannot be compared");
            return;
        }
        if (d.largest > 0.0) {
            c.fail(
                "an instance's output changes when a second instance with other settings runs beside it "
                "(sample " +
                std::to_string(d.at) + " differs by " + describeFloat(static_cast<float>(d.largest)) +
                "): the instances share state");
            return;
        }
    }
}

// Suspends and resumes one started instance 5, 50 or 200 times, processing one random block after
// each resume. The first bad block fails the check with its cycle count.
void suspendResume(CheckContext& c) {
    auto instance = c.createStarted();
    Audio audio(instance->numInputs(), instance->numOutputs(), c.largestBlock());
    const int cycles = c.scaled(5, 50, 200);
    for (int i = 0; i < cycles; ++i) {
        instance->suspend();
        // Cycles 3, 10, 17 and so on also resend the block size while suspended.
        if (i % 7 == 3) instance->dispatch(effSetBlockSize, 0, c.largestBlock());
        instance->resume();
        if (auto bad = processRandomBlocks(c, *instance, audio, 1, usesReplacing(*instance)); !bad.empty()) {
            c.fail("after " + std::to_string(i + 1) + " suspend/resume cycles: " + bad);
            return;
        }
    }
    c.note(std::to_string(cycles) + " suspend/resume cycles with processing between");
}

// Covers the --sample-rates rates, adding odd rates from strictness 3 and extreme ones from 7. A
// new instance at each rate processes 2 to 8 blocks, is started again at the first rate and
// processes one more. Duplicate rates are run again and counted again.
void sampleRates(CheckContext& c) {
    std::vector<double> rates = c.options().sampleRates;
    if (c.strictness() >= 3)
        for (double r : {44123.45, 22050.0, 8000.0}) rates.push_back(r);
    if (c.strictness() >= 7)
        for (double r : {1000.0, 11025.5, 192000.0, 384000.0, 768000.0}) rates.push_back(r);
    const int blocks = c.scaled(2, 4, 8);
    for (double rate : rates) {
        // The host settings take the same rate and block size that start then announces.
        host::HostSettings settings;
        settings.sampleRate = static_cast<float>(rate);
        settings.blockSize = c.largestBlock();
        auto instance = c.create(settings);
        instance->start(rate, c.largestBlock());
        randomiseParameters(c, *instance);
        Audio audio(instance->numInputs(), instance->numOutputs(), c.largestBlock());
        if (auto bad = processRandomBlocks(c, *instance, audio, blocks, usesReplacing(*instance)); !bad.empty())
            c.fail("at " + describeFloat(static_cast<float>(rate)) + " Hz: " + bad);
        // A rate change while suspended, as hosts do when the project's rate changes.
        instance->start(rates.front(), c.largestBlock());
        if (auto bad = processRandomBlocks(c, *instance, audio, 1, usesReplacing(*instance)); !bad.empty())
            c.fail("after changing from " + describeFloat(static_cast<float>(rate)) + " Hz: " + bad);
    }
    c.note(host::count(rates.size(), "sample rate"));
}

// For every --block-sizes size, a new instance announces that size and processes 2, 4 or 8 blocks.
// Even-numbered blocks are full; odd ones draw a shorter length of at least 1, e.g. size 64 gives
// 1 to 63, and size 1 gives 1 since below(1) is 0.
void blockSizes(CheckContext& c) {
    const int blocks = c.scaled(2, 4, 8);
    for (std::int32_t size : c.options().blockSizes) {
        host::HostSettings settings;
        settings.blockSize = size;
        auto instance = c.create(settings);
        instance->start(c.sampleRate(), size);
        Audio audio(instance->numInputs(), instance->numOutputs(), size);
        for (int b = 0; b < blocks; ++b) {
            const std::int32_t frames = b % 2 == 0 ? size : std::max(1, c.below(size));
            audio.fillInputs(c.random(), frames);
            processBlock(*instance, audio, frames);
            // Only non-finite samples fail here; denormals are counted by the scan but not
            // reported.
            if (const OutputScan scan = scanOutputs(audio, frames); scan.nonFinite > 0)
                c.fail("with blocks of " + std::to_string(size) + ": " + c.lastCall() + " gave " + scan.firstBad);
        }
    }
}

// Announces the smallest --block-sizes size, then processes blocks 2, 4 and 16 times longer. An
// announced 32 gives 64, 128 and 512 frames, each in buffers sized to fit.
void largerBlock(CheckContext& c) {
    const std::int32_t announced = *std::min_element(c.options().blockSizes.begin(), c.options().blockSizes.end());
    host::HostSettings settings;
    settings.blockSize = announced;
    auto instance = c.create(settings);
    instance->start(c.sampleRate(), announced);
    for (std::int32_t factor : {2, 4, 16}) {
        const std::int32_t frames = announced * factor;
        Audio audio(instance->numInputs(), instance->numOutputs(), frames);
        audio.fillInputs(c.random(), frames);
        processBlock(*instance, audio, frames);
        if (const OutputScan scan = scanOutputs(audio, frames); scan.nonFinite > 0)
            c.strictWarn(std::string(c.lastCall()) + " after effSetBlockSize " + std::to_string(announced) + " gave " +
                         scan.firstBad);
    }
    c.note("blocks of up to 16 times the announced " + host::count(announced, "frame"));
}

}  // namespace

std::vector<Check> lifecycleChecks() {
    return {
        {"lifecycle.open-close", "many cycles of main, processing and effClose; each new instance starts fresh", 1,
         nullptr, false, openClose},
        {"lifecycle.many-instances", "many instances alive and processing at once, closed in random order", 1, nullptr,
         false, manyInstances},
        {"lifecycle.independence",
         "an instance's output is the same whether or not another instance with other settings runs beside it", 2,
         nullptr, false, independence},
        {"lifecycle.suspend-resume", "suspend/resume cycles with processing between; the output stays finite", 1,
         nullptr, false, suspendResume},
        {"lifecycle.sample-rates",
         "processing at every --sample-rates rate, from strictness 3 odd ones (44123.45, 22050, 8000), from 7 "
         "extreme ones (1000 to 768000); the output stays finite",
         1, nullptr, false, sampleRates},
        {"lifecycle.block-sizes", "processing after announcing each --block-sizes size, full and shorter blocks", 1,
         nullptr, false, blockSizes},
        {"lifecycle.larger-block",
         "blocks larger than the size announced with effSetBlockSize (a host fault some hosts commit)", 4,
         "a crash, hang or non-finite output", true, largerBlock},
    };
}

}  // namespace zandrel::validate
