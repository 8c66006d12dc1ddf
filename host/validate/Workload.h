// Things a host does with an instance in a session, shared by the checks that
// look at what a session leaves behind rather than at one call.
#pragma once

#include "Harness.h"

namespace zandrel::validate {

// Every parameter to a random value, read back and shown.
void randomiseParameters(CheckContext& context, Instance& instance);

// Processes `blocks` blocks of random audio of random lengths up to the
// largest block; returns the first non-finite output found, or empty.
std::string processRandomBlocks(CheckContext& context, Instance& instance, Audio& audio, int blocks,
                                bool replacing = true);

// A session: parameters, texts, programs, processing, suspend and resume.
void typicalSession(CheckContext& context, Instance& instance);

// Whether the entry a host would use is processReplacing.
bool usesReplacing(Instance& instance);
// Silence into the outputs, then `frames` frames of the inputs through the
// entry a host would use.
void processBlock(Instance& instance, Audio& audio, std::int32_t frames);
// Whether the record's process entry is there to call.
bool offersAccumulating(Instance& instance);

// Noise in -1..1 from a seed, one stream per channel, so that the input is the
// same however the stream is cut into blocks.
class InputStream {
public:
    InputStream(std::uint64_t seed, std::int32_t channels);
    void fill(Audio& audio, std::int32_t frames);

private:
    std::vector<std::mt19937_64> streams_;
};

// Output of `blocks` blocks from a fresh instance after `prepare`, on input
// drawn from `seed`; the outputs of all blocks one after another.
using Prepare = std::function<void(Instance&)>;
std::vector<float> renderFresh(CheckContext& context, const Prepare& prepare, std::uint64_t seed,
                               const std::vector<std::int32_t>& blocks, bool inPlace = false);

// Largest difference between two renders, and where.
struct Difference {
    double largest = 0.0;
    std::size_t at = 0;
};
Difference compare(const std::vector<float>& a, const std::vector<float>& b);

// Parameter values drawn at random, one per parameter.
std::vector<float> randomSettings(CheckContext& context, std::int32_t count);
void applySettings(Instance& instance, const std::vector<float>& settings);

}  // namespace zandrel::validate
