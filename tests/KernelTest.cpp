// What the effect adds to its kernels: both channels of every call, its
// constructed state, and the same through the loaded library with the variant
// it chose. The kernels themselves are checked variant by variant in
// core/KernelVariantTest.
#include "effect/BitwiseEffect.h"
#include "tests/support/Bits.h"
#include "tests/support/InputPool.h"
#include "tests/support/KernelChecks.h"
#include "tests/support/ReferenceKernel.h"
#include "tests/support/Seed.h"
#include "tests/support/TestPlugin.h"
#include "tests/support/WorkedResults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace zandrel::test {
namespace {

// An effect whose state a test writes directly.
class KernelEffect : public BitwiseEffect {
public:
    // Writes the settings straight into the core's state, skipping parameter mapping. The mask is
    // narrowed to int16 with the same bits, so 0x9A5C is stored as a negative value. The gate flag
    // becomes 1 or 0.
    explicit KernelEffect(const KernelSettings& s) : BitwiseEffect(nullptr) {
        BitwiseState& fields = core.state();
        fields.operation = s.operation;
        fields.mask = static_cast<std::int16_t>(s.mask);
        fields.bitCount = s.bitCount;
        fields.zeroCorrect = s.zeroCorrect ? 1 : 0;
        fields.wet = s.wet;
        fields.dry = s.dry;
        fields.master = s.master;
    }
};

// Channel 0 gets the input and channel 1 the input reversed, over outputs that
// held `old` (reversed too); channel 1 must mirror channel 0, which is returned.
std::vector<float> runBoth(BitwiseEffect& effect, Store mode, const std::vector<float>& input,
                           const std::vector<float>& old) {
    // Channel 1 gets the input and the old output reversed. With 3 frames, outRight[2] must then
    // equal outLeft[0], outRight[1] must equal outLeft[1], and so on.
    std::vector<float> left(input), right(input.rbegin(), input.rend());
    std::vector<float> outLeft(old), outRight(old.rbegin(), old.rend());
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    const auto frames = static_cast<std::int32_t>(input.size());
    // kReplace runs processReplacing; any other mode runs process, which adds to the old output.
    if (mode == Store::kReplace)
        effect.processReplacing(inputs, outputs, frames);
    else
        effect.process(inputs, outputs, frames);
    for (std::size_t i = 0; i < input.size(); ++i)
        EXPECT_EQ(bitsOf(outRight[input.size() - 1 - i]), bitsOf(outLeft[i])) << "channel 1, sample " << i;
    return outLeft;
}

std::vector<float> processReplacingBoth(BitwiseEffect& effect, const std::vector<float>& input) {
    // Old output of 7.0f makes any sample the replacing call fails to write show up as 7.
    return runBoth(effect, Store::kReplace, input, std::vector<float>(input.size(), 7.0f));
}

TEST(Kernel, BothChannelsGiveTheWorkedResults) {
    for (const auto& row : kWorkedResults) {
        SCOPED_TRACE(describeSetting(row.setting) + " " + modeName(row.mode) + " input " + describe(row.input));
        KernelEffect effect(row.setting);
        // Three identical frames per worked row, with each frame's old output set to row.old.
        const auto out = runBoth(effect, row.mode, {row.input, row.input, row.input}, {row.old, row.old, row.old});
        for (float y : out) EXPECT_EQ(bitsOf(y), bitsOf(row.output)) << describe(y);
    }
}

// Each operation at bit counts 0, 1, 7, 15 and 16 (masks to match), gate on and off.
std::vector<KernelSettings> settingsAcrossOperations() {
    // Masks follow the bit count: n = 0 gives 0x9A5C, 1 gives 0x4D2E, 7 gives 0x134 and 15 gives
    // 1. n = 16 wraps through n & 15 to 0 and gets 0x9A5C again.
    std::vector<KernelSettings> settings;
    for (std::int32_t op = kOpXor; op <= kOpRollLeft; ++op)
        for (std::int8_t n : {std::int8_t{0}, std::int8_t{1}, std::int8_t{7}, std::int8_t{15}, std::int8_t{16}})
            for (bool gate : {true, false}) {
                const auto mask = static_cast<std::uint16_t>(0x9A5Cu >> (n & 15));
                settings.push_back({op, mask, n, gate, 0.7f, -0.3f, 1.5f});
            }
    return settings;
}

// Two process calls on the same buffers. The reference for the second call starts from what the
// first one left, so an output added twice or not at all fails.
TEST(Kernel, AccumulatingAddsToTheOutputOnceEachCall) {
    const std::uint32_t seed = fixedSeed(20261211);
    ZANDREL_TRACE_SEED(seed);
    const std::vector<float> inputs = inputPool(seed);
    for (const KernelSettings& s : settingsAcrossOperations()) {
        SCOPED_TRACE(describeSetting(s));
        KernelEffect effect(s);
        std::vector<float> left(inputs), right(inputs);
        std::vector<float> outLeft(inputs.size()), outRight(inputs.size(), 0.25f);
        // Left starts as a ramp, -0.2 rising by 0.001 per sample, and right starts flat at 0.25.
        // This makes the two channels' old outputs differ.
        for (std::size_t i = 0; i < inputs.size(); ++i) outLeft[i] = static_cast<float>(i) * 0.001f - 0.2f;
        std::vector<float> expected(outLeft), expectedRight(outRight);
        float* in[] = {left.data(), right.data()};
        float* out[] = {outLeft.data(), outRight.data()};
        for (int call = 0; call < 2; ++call) {
            effect.process(in, out, static_cast<std::int32_t>(inputs.size()));
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                const ReferenceSample sample = referenceSample(inputs[i], expected[i], Store::kAccumulate, s);
                const ReferenceSample sampleRight = referenceSample(inputs[i], expectedRight[i], Store::kAccumulate, s);
                // Stops at the first mismatch so that one bad setting does not flood the output.
                ASSERT_TRUE(sameBits(outLeft[i], sample)) << "call " << call << " input " << describe(inputs[i]);
                ASSERT_TRUE(sameBits(outRight[i], sampleRight)) << "channel 1";
                // The next call adds to what this one left.
                expected[i] = outLeft[i];
                expectedRight[i] = outRight[i];
            }
        }
    }
}

// Default state copies each sample's bits, except that both zeros and every NaN come out as +0.0.
TEST(Kernel, ConstructedStatePassesAudioThroughExactly) {
    BitwiseEffect effect(nullptr);
    const std::uint32_t seed = fixedSeed(20261211);
    ZANDREL_TRACE_SEED(seed);
    const std::vector<float> inputs = inputPool(seed);
    const auto out = processReplacingBoth(effect, inputs);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const float x = inputs[i];
        const float expected = (x == 0.0f || std::isnan(x)) ? 0.0f : x;
        ASSERT_EQ(bitsOf(out[i]), bitsOf(expected)) << describe(x);
    }
}

// Only left is compared with the class here; processReplacingBoth has already checked the class's
// channel 1 against its channel 0.
TEST(Kernel, TheLoadedLibraryProcessesLikeTheClass) {
    auto plugin = newPluginInstance();
    ASSERT_EQ(plugin->error(), host::CreateError::kNone);
    const std::uint32_t seed = fixedSeed(20261211);
    ZANDREL_TRACE_SEED(seed);
    const std::vector<float> inputs = inputPool(seed);
    std::vector<float> left(inputs), right(inputs), outLeft(inputs.size()), outRight(inputs.size());
    float* in[] = {left.data(), right.data()};
    float* out[] = {outLeft.data(), outRight.data()};
    plugin->processReplacing(in, out, static_cast<std::int32_t>(inputs.size()));
    BitwiseEffect effect(nullptr);
    const auto expected = processReplacingBoth(effect, inputs);
    for (std::size_t i = 0; i < inputs.size(); ++i) ASSERT_EQ(bitsOf(outLeft[i]), bitsOf(expected[i])) << i;
}

TEST(KernelDispatch, TheLoadedLibraryRunsItsVariantBitForBit) {
    std::printf("[ dispatch ] this processor runs %s\n", bestKernelVariant().name);
    auto plugin = newPluginInstance();
    ASSERT_EQ(plugin->error(), host::CreateError::kNone);
    const std::uint32_t seed = fixedSeed(42);
    ZANDREL_TRACE_SEED(seed);
    const std::vector<float> input = inputPool(seed);
    const auto frames = static_cast<std::int32_t>(input.size());
    // Operator values of 0.1 to 1.0 reach every operation; bits 0.3 and 0.85 a mask and a count.
    for (float op : {0.1f, 0.3f, 0.5f, 0.65f, 0.85f, 1.0f})
        for (float gate : {0.0f, 1.0f}) {
            // A fresh probe is created for each combination while the plugin keeps its state. All
            // six parameters are set every time, so the two agree.
            BitwiseCore probe;
            for (auto [index, value] : {std::pair{kParamOperator, op},
                                        {kParamBits, op > 0.5f ? 0.85f : 0.3f},
                                        {kParamWet, 0.8f},
                                        {kParamDry, 0.35f},
                                        {kParamZeroCorrect, gate},
                                        {kParamMaster, op > 0.5f ? 1.0f : 0.7f}}) {
                plugin->setParameter(index, value);
                probe.setParameter(index, value);
            }
            // The settings the reference is run with come from the probe's state after the same
            // parameter values.
            const KernelSettings s = probe.state().snapshot();
            SCOPED_TRACE(describeSetting(s));
            std::vector<float> left(input), right(input.rbegin(), input.rend());
            std::vector<float> outLeft(input.size(), 0.5f), outRight(input.size(), -0.25f);
            float* in[] = {left.data(), right.data()};
            float* out[] = {outLeft.data(), outRight.data()};
            // process adds to what processReplacing just wrote, so the starting 0.5 and -0.25 must
            // vanish. The expected value is the reference accumulate applied over the reference
            // replace from a zero output.
            plugin->processReplacing(in, out, frames);
            plugin->process(in, out, frames);
            for (std::size_t i = 0; i < input.size(); ++i) {
                const float replacedLeft = referenceSample(left[i], 0.0f, Store::kReplace, s).value;
                // Right is checked against its own reversed input rather than mirrored, because
                // the reference is computed sample by sample.
                const float replacedRight = referenceSample(right[i], 0.0f, Store::kReplace, s).value;
                ASSERT_TRUE(sameBits(outLeft[i], referenceSample(left[i], replacedLeft, Store::kAccumulate, s)));
                ASSERT_TRUE(sameBits(outRight[i], referenceSample(right[i], replacedRight, Store::kAccumulate, s)));
            }
        }
}

}  // namespace
}  // namespace zandrel::test
