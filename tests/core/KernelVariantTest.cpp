// Every kernel variant this processor runs against the reference kernel, bit
// for bit: each operation, bit count and mask class, gate, store mode, input
// class, block length and alignment.
#include "core/kernel/KernelVariants.h"
#include "tests/support/Bits.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/InputPool.h"
#include "tests/support/KernelChecks.h"
#include "tests/support/ReferenceKernel.h"
#include "tests/support/Seed.h"
#include "tests/support/WorkedResults.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace zandrel {

// The variant's name where a test prints its parameter.
void PrintTo(const KernelVariant& variant, std::ostream* out) { *out << variant.name; }

namespace test {
namespace {

// The variant's kernel for one store mode.
ChannelKernel kernelOf(const KernelVariant& variant, Store mode) {
    return mode == Store::kReplace ? variant.kernels->replace : variant.kernels->accumulate;
}

class EachVariant : public ::testing::TestWithParam<KernelVariant> {
protected:
    void SetUp() override {
        if (!GetParam().supported()) GTEST_SKIP() << GetParam().name << " does not run here";
    }

    // Runs the variant on `old`, in a buffer of its own and in place on the
    // input, and checks every sample against the reference.
    void expectReference(const std::vector<float>& input, const std::vector<float>& old, Store mode,
                         const KernelSettings& s) {
        const auto frames = static_cast<std::int32_t>(input.size());
        std::vector<float> out(old), inPlace(input);
        kernelOf(GetParam(), mode)(input.data(), out.data(), frames, s);
        kernelOf(GetParam(), mode)(inPlace.data(), inPlace.data(), frames, s);
        for (std::size_t i = 0; i < input.size(); ++i) {
            ASSERT_TRUE(sameBits(out[i], referenceSample(input[i], old[i], mode, s)))
                << "sample " << i << " input " << describe(input[i]) << " old " << describe(old[i]);
            ASSERT_TRUE(sameBits(inPlace[i], referenceSample(input[i], input[i], mode, s)))
                << "in place, sample " << i << " input " << describe(input[i]);
        }
    }
};

TEST_P(EachVariant, GivesTheWorkedResultsAsTheReferenceDoes) {
    // 37 samples: every lane of every width, and a tail.
    for (const auto& row : kWorkedResults) {
        SCOPED_TRACE(describeSetting(row.setting) + " " + modeName(row.mode) + " input " + describe(row.input));
        const std::vector<float> input(37, row.input);
        std::vector<float> out(37, row.old);
        kernelOf(GetParam(), row.mode)(input.data(), out.data(), 37, row.setting);
        for (float y : out) ASSERT_EQ(bitsOf(y), bitsOf(row.output)) << describe(y);
        // The reference of the other tests agrees with the table too.
        EXPECT_EQ(bitsOf(referenceSample(row.input, row.old, row.mode, row.setting).value), bitsOf(row.output));
    }
}

// From 2^24 on, x * 2^15 truncates to a multiple of 2^16, or overflows the
// 64-bit integer (from 2^48 on, infinities, NaNs) into INT64_MIN: 16 zero bits
// either way, where a saturating conversion would give INT64_MAX's ones. XOR
// shows s in the output; for an infinity or a NaN dry x x is NaN whatever the
// gain, so there the output is the reference's NaN.
TEST_P(EachVariant, GivesHugeInfiniteAndNaNSamplesTheLowBitsOfTheTruncation) {
    const KernelSettings s = wetOnly(kOpXor, 0x5A5A, 0, false);
    std::vector<float> input = {0x1p24f, -0x1p24f};  // its neighbour below is odd
    for (float x : {0x1p25f, 0x1p47f, 0x1p48f, 0x1p62f, 0x1p63f, 0x1p64f, 1.0e30f, 0x1p113f, FLT_MAX, INFINITY})
        for (float y : {x, std::nextafter(x, 0.0f), std::nextafter(x, INFINITY)}) {
            input.push_back(y);
            input.push_back(-y);
        }
    for (std::uint32_t bits : {0x7FC00000u, 0xFFC00000u, 0x7FC12345u, 0x7FA5A5A5u, 0xFF812345u})
        input.push_back(floatOf(bits));
    for (Store mode : {Store::kReplace, Store::kAccumulate}) {
        SCOPED_TRACE(modeName(mode));
        const std::vector<float> old(input.size(), 0.0f);
        std::vector<float> out(old);
        kernelOf(GetParam(), mode)(input.data(), out.data(), static_cast<std::int32_t>(input.size()), s);
        for (std::size_t i = 0; i < input.size(); ++i) {
            SCOPED_TRACE(describe(input[i]));
            EXPECT_TRUE(sameBits(out[i], referenceSample(input[i], old[i], mode, s)));
            if (std::isfinite(input[i])) {
                EXPECT_EQ(out[i], 0x5A5A / 32768.0f) << "s is 0";
            }
        }
    }
}

TEST_P(EachVariant, MatchesTheReferenceForEveryOperationCountMaskAndGain) {
    const std::uint32_t seed = fixedSeed(0x5EED0009u);
    ZANDREL_TRACE_SEED(seed);
    const std::vector<float> input = inputPool(seed);
    std::vector<float> old = inputPool(seed + 1);
    old.resize(input.size(), 0.25f);

    std::vector<std::int8_t> counts;
    for (int n = 0; n <= 16; ++n) counts.push_back(static_cast<std::int8_t>(n));
    for (int n : {-128, -17, -1, 17, 31, 32, 33, 127}) counts.push_back(static_cast<std::int8_t>(n));
    // Every bit class; 0x9A5C shifted right by 1 and 7 as well.
    const std::uint16_t masks[] = {0x0000, 0xFFFF, 0x8000, 0x7FFF, 0x0001, 0x00FF,
                                   0xFF00, 0x5555, 0xAAAA, 0x9A5C, 0x4D2E, 0x0134};
    // Gains: wet only; unity master, which skips its multiply; all three
    // inexact; a subnormal wet gain, a negative dry gain and a large master;
    // a negative dry gain with a master above 1.
    const float gains[][3] = {
        {1.0f, 0.0f, 1.0f}, {0.7f, 0.3f, 1.0f}, {0.37f, 1.25f, 0.81f}, {1.0e-40f, -0.5f, 3.0e5f}, {0.7f, -0.3f, 1.5f}};

    std::vector<KernelSettings> settings;
    for (std::int32_t op = kOpXor; op <= kOpRollLeft; ++op) {
        const bool masked = op <= kOpOr;
        const std::size_t variants = masked ? std::size(masks) : counts.size();
        for (std::size_t k = 0; k < variants; ++k)
            for (const auto& g : gains)
                for (bool gate : {true, false})
                    settings.push_back({op, masked ? masks[k] : std::uint16_t{0x1234},
                                        masked ? std::int8_t{3} : counts[k], gate, g[0], g[1], g[2]});
    }
    for (const KernelSettings& s : settings)
        for (Store mode : {Store::kReplace, Store::kAccumulate}) {
            SCOPED_TRACE(describeSetting(s) + " " + modeName(mode));
            expectReference(input, old, mode, s);
            if (HasFatalFailure()) return;
        }
}

TEST_P(EachVariant, HandlesEveryLengthAndAlignmentInPlaceOrApart) {
    const std::uint32_t seed = fixedSeed(0x7A11u);
    ZANDREL_TRACE_SEED(seed);
    const std::vector<float> pool = inputPool(seed);
    const float guard = floatOf(0x7FBADBADu);
    std::size_t next = 0;
    const auto take = [&] { return pool[next++ % pool.size()]; };
    std::vector<std::int32_t> lengths;
    for (std::int32_t frames = 0; frames <= 40; ++frames) lengths.push_back(frames);
    lengths.insert(lengths.end(), {64, 1000});
    for (std::int32_t frames : lengths)
        for (std::size_t offset = 0; offset < 16; ++offset)
            for (bool inPlace : {false, true})
                for (Store mode : {Store::kReplace, Store::kAccumulate}) {
                    const KernelSettings s{static_cast<std::int32_t>(frames % kNumOperations),
                                           0xC3A5,
                                           static_cast<std::int8_t>(frames % 17),
                                           frames % 3 != 0,
                                           0.6f,
                                           0.45f,
                                           frames % 2 ? 1.0f : 0.9f};
                    SCOPED_TRACE(::testing::Message() << frames << " frames at offset " << offset << " in place "
                                                      << inPlace << " " << modeName(mode));
                    const auto n = static_cast<std::size_t>(frames);
                    // The data starts `offset` floats into its buffer: those stay guard too.
                    GuardedBuffer<float> in(offset + n, guard, guard), out(offset + n, guard, guard);
                    std::vector<float> input(n), old(n);
                    for (std::size_t i = 0; i < n; ++i) {
                        input[i] = in[offset + i] = take();
                        old[i] = out[offset + i] = inPlace ? input[i] : take();
                    }
                    float* target = (inPlace ? in : out).data() + offset;
                    kernelOf(GetParam(), mode)(in.data() + offset, target, frames, s);
                    for (std::size_t i = 0; i < n; ++i)
                        ASSERT_TRUE(sameBits(target[i], referenceSample(input[i], old[i], mode, s))) << "sample " << i;
                    for (std::size_t i = 0; i < offset; ++i)
                        ASSERT_TRUE(bitsOf(in[i]) == bitsOf(guard) && bitsOf(out[i]) == bitsOf(guard));
                    ASSERT_TRUE(in.guardsIntact() && out.guardsIntact());
                    for (std::size_t i = 0; i < n && !inPlace; ++i)
                        ASSERT_EQ(bitsOf(in[offset + i]), bitsOf(input[i])) << "the input is left as it was";
                }
}

TEST_P(EachVariant, WritesNothingForEmptyBlocksOrUnknownOperations) {
    const struct {
        std::int32_t operation;
        std::int32_t frames;
    } rows[] = {{kOpXor, 0},
                {kOpXor, -1},
                {kOpRollLeft, -1},
                {kOpOr, std::numeric_limits<std::int32_t>::min()},
                {kOpRollLeft, std::numeric_limits<std::int32_t>::min()},
                {kNumOperations, 20},
                {-1, 20},
                {std::numeric_limits<std::int32_t>::max(), 20}};
    for (const auto& row : rows)
        for (Store mode : {Store::kReplace, Store::kAccumulate}) {
            SCOPED_TRACE(::testing::Message()
                         << "operation " << row.operation << " frames " << row.frames << " " << modeName(mode));
            GuardedBuffer<float> in(20, 0.5f, -9.0f), out(20, 3.0f, -9.0f);
            kernelOf(GetParam(), mode)(in.data(), out.data(), row.frames,
                                       {row.operation, 0x1234, 3, false, 0.5f, 0.5f, 1.0f});
            for (std::size_t i = 0; i < 20; ++i) ASSERT_EQ(out[i], 3.0f);
            EXPECT_TRUE(out.guardsIntact());
        }
}

INSTANTIATE_TEST_SUITE_P(Kernel, EachVariant, ::testing::ValuesIn(kernelVariants()),
                         [](const ::testing::TestParamInfo<KernelVariant>& param) { return param.param.name; });

}  // namespace
}  // namespace test
}  // namespace zandrel
