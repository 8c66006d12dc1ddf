// Parameters: set and read back over a grid, random sets with random audio,
// values and indices outside what the interface allows.
#include "Counted.h"
#include "Harness.h"
#include "Workload.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zandrel::validate {
namespace {

// A reading this close to what was set is the same value, as hosts store it.
constexpr float kReadBackTolerance = 1.0e-4f;

void grid(CheckContext& c) {
    auto instance = c.createStarted();
    // Fewer points for plug-ins with thousands of parameters, so the check ends in time.
    const int budget = 200000 / std::max(instance->numParams(), 1);
    // At least 3 points, so `points - 1` below is never zero and 0, 0.5 and 1 are always tried.
    // Example: 10,000 parameters give a budget of 20, so strictness 10 gets 20 points rather than
    // 101.
    const int points = std::max(3, std::min(c.scaled(3, 11, 101), budget));
    std::size_t mismatches = 0, unstable = 0;
    std::string firstMismatch, firstUnstable;
    for (std::int32_t p = 0; p < instance->numParams(); ++p) {
        for (int i = 0; i < points; ++i) {
            // Evenly spaced over 0 to 1 inclusive: with 11 points, 0, 0.1, … 1.0.
            const float value = static_cast<float>(i) / static_cast<float>(points - 1);
            instance->setParameter(p, value);
            const float read = instance->getParameter(p);
            const std::string call = "setParameter(" + std::to_string(p) + ", " + describeFloat(value) + ")";
            // A non-finite reading fails each time but the loop goes on, so every such setting is
            // reported. It skips the distance test, which means nothing for NaN or infinity.
            if (!std::isfinite(read)) {
                c.fail(call + " then getParameter read " + describeFloat(read));
                continue;
            }
            if (std::fabs(read - value) > kReadBackTolerance) {
                // Every mismatch is counted, but only the first is described, so the warning stays
                // one line.
                if (mismatches++ == 0) firstMismatch = call + " then getParameter read " + describeFloat(read);
                // A stepped parameter reads back its step: writing that back must keep it.
                instance->setParameter(p, read);
                const float again = instance->getParameter(p);
                // The counter is tested after the drift test, so it grows only on real drift and
                // the first drift's text is kept.
                if (std::fabs(again - read) > kReadBackTolerance && unstable++ == 0)
                    firstUnstable = "writing back " + describeFloat(read) + " to parameter " + std::to_string(p) +
                                    " reads " + describeFloat(again);
            }
        }
    }
    if (mismatches > 0)
        c.warn(std::to_string(mismatches) + " of " + host::count(instance->numParams() * points, "setting") +
               " read back another value, e.g. " + firstMismatch);
    if (unstable > 0)
        c.warn(host::count(unstable, "reading") + " changed when written back (automation drifts), e.g. " +
               firstUnstable);
    c.note(host::count(instance->numParams(), "parameter") + ", " + host::count(points, "value") + " each");
}

// Each random set is applied and then kept for several buffers of fresh random input at the
// largest block size. The first non-finite output sample ends the check with a failure that names
// the set. A buffer holding denormals only counts towards a warning.
void randomSets(CheckContext& c) {
    auto instance = c.createStarted();
    Audio audio(instance->numInputs(), instance->numOutputs(), c.largestBlock());
    const int sets = c.scaled(5, 20, 50), buffers = c.scaled(2, 5, 5);
    std::size_t denormals = 0;
    std::string firstDenormal;
    for (int s = 0; s < sets; ++s) {
        const std::vector<float> settings = randomSettings(c, instance->numParams());
        applySettings(*instance, settings);
        for (int b = 0; b < buffers; ++b) {
            const std::int32_t frames = c.largestBlock();
            audio.fillInputs(c.random(), frames);
            processBlock(*instance, audio, frames);
            const OutputScan scan = scanOutputs(audio, frames);
            if (scan.nonFinite > 0) {
                std::string values;
                // At most the first 16 values go into the message; a trailing "..." marks that
                // more were set.
                for (std::size_t p = 0; p < settings.size() && p < 16; ++p)
                    values += (p ? ", " : "") + describeFloat(settings[p]);
                c.fail("random set " + std::to_string(s) + " (" + values + (settings.size() > 16 ? ", ..." : "") +
                       "), buffer " + std::to_string(b) + ": " + std::to_string(scan.nonFinite) +
                       " non-finite samples, first " + scan.firstBad);
                return;
            }
            // This counts buffers, not samples, that hold denormals; only the first one's sample
            // is described.
            if (scan.denormal > 0 && denormals++ == 0) firstDenormal = scan.firstBad;
        }
    }
    if (denormals > 0)
        c.warn(host::count(denormals, "buffer") + " held denormal samples (slow on many processors), first " +
               firstDenormal);
    c.note(host::count(sets, "random parameter set") + ", " + host::count(buffers, "buffer") + " each");
}

void outOfRange(CheckContext& c) {
    auto instance = c.createStarted();
    Audio audio(instance->numInputs(), instance->numOutputs(), c.largestBlock());
    // Values below 0 and above 1, NaN, both infinities, huge magnitudes, the smallest denormal,
    // and negative zero.
    const float values[] = {-1.0f,
                            2.0f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1.0e30f,
                            -1.0e30f,
                            std::numeric_limits<float>::denorm_min(),
                            -0.0f};
    for (std::int32_t p = 0; p < instance->numParams(); ++p) {
        for (float value : values) {
            instance->setParameter(p, value);
            instance->getParameter(p);
            instance->text(effGetParamDisplay, p);
        }
        instance->setParameter(p, 0.5f);
    }
    // The result of this first processing pass is discarded. Only the pass after every parameter
    // is set to 0.5 again is judged.
    processRandomBlocks(c, *instance, audio, 2, usesReplacing(*instance));
    // Values within the range again must give sound output: nothing may stay poisoned.
    for (std::int32_t p = 0; p < instance->numParams(); ++p) instance->setParameter(p, 0.5f);
    for (std::int32_t p = 0; p < instance->numParams(); ++p)
        if (!std::isfinite(instance->getParameter(p)))
            c.warn("after out-of-range values and then 0.5, getParameter(" + std::to_string(p) + ") reads " +
                   describeFloat(instance->getParameter(p)));
    // processRandomBlocks answers an empty string when the output is fine, and otherwise a
    // description that goes into the warning.
    if (auto bad = processRandomBlocks(c, *instance, audio, 2, usesReplacing(*instance)); !bad.empty())
        c.warn("after out-of-range values and then 0.5 for every parameter: " + bad);
}

// Indices just below and just past the valid range 0 to numParams − 1, far past it, and both int32
// extremes. Passing means surviving the calls; only a NaN reading draws a warning. The three text
// queries run with their results ignored.
void badIndices(CheckContext& c) {
    auto instance = c.createStarted();
    const std::int32_t n = instance->numParams();
    for (std::int32_t index :
         {-1, n, n + 1, n + 1000, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}) {
        instance->setParameter(index, 0.5f);
        const float read = instance->getParameter(index);
        if (std::isnan(read)) c.warn("getParameter(" + std::to_string(index) + ") reads NaN");
        for (std::int32_t opcode : {effGetParamName, effGetParamDisplay, effGetParamLabel})
            instance->text(opcode, index);
    }
}

}  // namespace

// The four parameter checks, each pairing a name and description with the function above that
// performs it.
std::vector<Check> parameterChecks() {
    return {
        {"params.grid",
         "every parameter set over a grid of values (3 at strictness 1, 11 at 5, 101 at 10) reads back what was "
         "set, or a step that reads back the same when written back (a warning when not)",
         1, nullptr, false, grid},
        {"params.random-sets",
         "random parameter sets (5 at strictness 1, 20 at 5, 50 at 10) of random audio buffers (2 to 5 each): no "
         "NaN or infinity out; denormal outputs are a warning",
         1, nullptr, false, randomSets},
        {"params.out-of-range",
         "values below 0, above 1, infinite, NaN and denormal for every parameter do not crash; afterwards 0.5 "
         "gives finite output (a warning when not)",
         3, nullptr, false, outOfRange},
        {"params.bad-indices",
         "set, get and texts for indices -1, numParams and beyond, INT_MAX and INT_MIN (outside the interface)", 6,
         "a crash or hang", true, badIndices},
    };
}

}  // namespace zandrel::validate
