// The LV2 binary as a host drives it, checked against the VST 2 library driven
// the way the LV2 face documents: Operator and 1-Stream first, then the other
// parameters, Bitstream last. Needs no lilv, so it runs on every target.
#include "core/EffectEnums.h"
#include "tests/lv2/Lv2Binary.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/RandomSession.h"
#include "tests/support/TestPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace zandrel::test {
namespace {

using Controls = std::array<float, kControlPorts>;

// Port values at the steps of the operator, stream and mask tables, where a
// wrong order or a float-precision slip shows first.
constexpr std::array<float, 12> kStepValues{0.0f,         0.192307711f,    0.384615421f,    0.576923132f,
                                            0.769230843f, 0.961538553f,    0.416666657f,    0.833333313f,
                                            0.5f,         0.5f - 0x1p-16f, 0.5f + 0x1p-16f, 1.0f};

float randomPortValue(std::mt19937& random) {
    switch (random() % 8) {
        case 0: return kHostileValues[random() % kHostileValues.size()];
        case 1:
        case 2: return kStepValues[random() % kStepValues.size()];
        default: return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    }
}

// The VST 2 library told every parameter in the documented order.
void setInDocumentedOrder(host::PluginInstance& vst, const Controls& c) {
    for (ParamIndex p :
         {kParamOperator, kParamStream, kParamDry, kParamWet, kParamZeroCorrect, kParamMaster, kParamBits})
        vst.setParameter(p, c[static_cast<std::size_t>(p)]);
}

std::unique_ptr<host::PluginInstance> vstInstance() {
    auto vst = newPluginInstance();
    EXPECT_EQ(vst->error(), host::CreateError::kNone);
    return vst;
}

Stereo silence(std::size_t frames) { return {std::vector<float>(frames), std::vector<float>(frames)}; }

void runSpan(Lv2Instance& lv2, Stereo& in, Stereo& out, std::size_t begin, std::uint32_t frames) {
    lv2.connectAudio(in.left.data() + begin, in.right.data() + begin, out.left.data() + begin,
                     out.right.data() + begin);
    lv2.run(frames);
}

void expectSameBits(const Stereo& actual, const Stereo& expected) {
    EXPECT_EQ(firstDifference(actual.left, expected.left), -1) << "left channel";
    EXPECT_EQ(firstDifference(actual.right, expected.right), -1) << "right channel";
}

TEST(Lv2Entry, HandsOutOnePluginUnderItsUri) {
    const LV2_Descriptor* descriptor = lv2Descriptor(0);
    ASSERT_NE(descriptor, nullptr) << lv2BinaryPath() << ": " << dlerror();
    EXPECT_STREQ(descriptor->URI, "urn:zandrel:bitwise");
    EXPECT_EQ(lv2Descriptor(1), nullptr);
    EXPECT_EQ(descriptor->extension_data("http://lv2plug.in/ns/ext/state#interface"), nullptr);
}

TEST(Lv2Run, EqualsTheVstLibraryDrivenInTheDocumentedOrder) {
    const std::uint32_t seed = freshSeed();
    ZANDREL_TRACE_SEED(seed);
    std::mt19937 random(seed);
    constexpr std::size_t kFrames = std::size_t{1} << 15;
    Stereo in = randomStereo(random, kFrames), lv2Out = silence(kFrames), vstOut = silence(kFrames);
    Lv2Instance lv2;
    ASSERT_TRUE(lv2.valid());
    auto vst = vstInstance();
    for (std::size_t begin = 0; begin < kFrames;) {
        // A few ports move before each block, in no particular order, now and then outside 0..1.
        for (std::uint32_t n = random() % 4; n > 0; --n)
            lv2.controls[random() % kControlPorts] = randomPortValue(random);
        const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(random() % 700, kFrames - begin));
        runSpan(lv2, in, lv2Out, begin, frames);
        setInDocumentedOrder(*vst, lv2.controls);
        processSpan(*vst, in, vstOut, begin, static_cast<std::int32_t>(frames), true);
        begin += frames;
    }
    expectSameBits(lv2Out, vstOut);
}

// The one documented difference from the VST 2 face: there a later 1-Stream
// (or Operator) change keeps the mask built before it; here it is rebuilt.
TEST(Lv2Run, ALaterStreamChangeRebuildsTheMaskFromThePorts) {
    Stereo in{{0.25f, -0.5f}, {0.25f, -0.5f}}, lv2Out = silence(2), vstKept = silence(2), vstResent = silence(2);
    Lv2Instance lv2;
    ASSERT_TRUE(lv2.valid());
    lv2.controls = {0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};  // XOR with mask 0000, wet only
    runSpan(lv2, in, lv2Out, 0, 2);
    EXPECT_EQ(lv2Out.left, in.left);
    lv2.controls[kParamStream] = 1.0f;  // From Right: bitstream 0.5 is now 8 ones, mask 00FF
    runSpan(lv2, in, lv2Out, 0, 2);
    EXPECT_EQ(lv2Out.left, (std::vector<float>{8447 * 0x1p-15f, -16129 * 0x1p-15f}));

    auto kept = vstInstance(), resent = vstInstance();
    for (auto* vst : {kept.get(), resent.get()}) {
        for (auto [p, x] : {std::pair{kParamOperator, 0.0f}, {kParamBits, 0.5f}, {kParamWet, 1.0f}, {kParamDry, 0.0f}})
            vst->setParameter(p, x);
        vst->setParameter(kParamStream, 1.0f);
    }
    resent->setParameter(kParamBits, 0.5f);
    processSpan(*kept, in, vstKept, 0, 2, true);
    processSpan(*resent, in, vstResent, 0, 2, true);
    EXPECT_EQ(vstKept.left, in.left);
    expectSameBits(lv2Out, vstResent);
}

TEST(Lv2Run, AnyBlockPartitionGivesTheSameOutput) {
    const std::uint32_t seed = freshSeed();
    ZANDREL_TRACE_SEED(seed);
    std::mt19937 random(seed);
    constexpr std::size_t kFrames = 5000;
    Stereo in = randomStereo(random, kFrames), whole = silence(kFrames);
    Controls controls;
    for (float& c : controls) c = randomPortValue(random);
    Lv2Instance reference;
    ASSERT_TRUE(reference.valid());
    reference.controls = controls;
    runSpan(reference, in, whole, 0, kFrames);

    for (std::uint32_t largest : {1u, 3u, 64u, 1000u, 6000u}) {
        SCOPED_TRACE("blocks of 0 to " + std::to_string(largest) + " frames");
        GuardedBuffer<float> left(kFrames, -7.0f, 99.0f), right(kFrames, -7.0f, 99.0f);
        Lv2Instance lv2;
        lv2.controls = controls;
        for (std::size_t begin = 0; begin < kFrames;) {
            const auto frames =
                static_cast<std::uint32_t>(std::min<std::size_t>(random() % (largest + 1), kFrames - begin));
            lv2.connectAudio(in.left.data() + begin, in.right.data() + begin, left.data() + begin,
                             right.data() + begin);
            lv2.run(frames);
            begin += frames;
        }
        EXPECT_TRUE(left.guardsIntact() && right.guardsIntact());
        const Stereo parts{{left.data(), left.data() + kFrames}, {right.data(), right.data() + kFrames}};
        expectSameBits(parts, whole);
    }
}

// Hosts may hand the same buffer to several ports. Each layout names, for
// in_l, in_r, out_l and out_r, one of four buffers: 0 and 1 start as the left
// and right input, 2 and 3 as garbage.
struct Layout {
    const char* name;
    std::array<std::size_t, 4> buffer;
};

constexpr std::array<Layout, 6> kLayouts{{
    {"separate buffers", {0, 1, 2, 3}},
    {"each channel in place", {0, 1, 0, 1}},
    {"left output on the right input", {0, 1, 1, 3}},
    {"right output on the left input", {0, 1, 2, 0}},
    {"channels crossed over", {0, 1, 1, 0}},
    {"one input for both channels, left in place", {0, 0, 0, 3}},
}};

TEST(Lv2Run, SharedBuffersGiveWhatSeparateBuffersGive) {
    const std::uint32_t seed = fixedSeed(0x5A11A5);
    ZANDREL_TRACE_SEED(seed);
    std::mt19937 random(seed);
    constexpr std::size_t kFrames = 1001;  // several of the adapter's 256-frame chunks and a remainder
    const Stereo signal = randomStereo(random, kFrames);
    const Controls controls{0.3f, 0.5f, 0.75f, 0.5f, 1.0f, 0.0f, 0.9f};  // OR, both paths audible

    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        std::array<std::vector<float>, 4> buffers{signal.left, signal.right, std::vector<float>(kFrames, 5.0f),
                                                  std::vector<float>(kFrames, 5.0f)};
        const bool mono = layout.buffer[kInRight] == 0;
        Stereo expectedIn{signal.left, mono ? signal.left : signal.right}, expected = silence(kFrames);
        auto vst = vstInstance();
        setInDocumentedOrder(*vst, controls);
        processSpan(*vst, expectedIn, expected, 0, kFrames, true);

        Lv2Instance lv2;
        lv2.controls = controls;
        auto port = [&](std::size_t p) { return buffers[layout.buffer[p]].data(); };
        lv2.connectAudio(port(kInLeft), port(kInRight), port(kOutLeft), port(kOutRight));
        lv2.run(kFrames);
        EXPECT_EQ(firstDifference(buffers[layout.buffer[kOutLeft]], expected.left), -1) << "left channel";
        EXPECT_EQ(firstDifference(buffers[layout.buffer[kOutRight]], expected.right), -1) << "right channel";
    }
}

TEST(Lv2Run, WritesNothingForZeroFramesOrMissingAudioPorts) {
    std::vector<float> in(64, 0.5f);
    GuardedBuffer<float> left(64, -3.0f, 99.0f), right(64, -3.0f, 99.0f);
    auto untouched = [&] {
        return left.guardsIntact() && right.guardsIntact() &&
               std::all_of(left.data(), left.data() + 64, [](float x) { return x == -3.0f; }) &&
               std::all_of(right.data(), right.data() + 64, [](float x) { return x == -3.0f; });
    };
    Lv2Instance lv2;
    lv2.controls[kParamWet] = 1.0f;
    lv2.run(64);  // no audio port connected yet
    lv2.connect(kInLeft, in.data());
    lv2.connect(kInRight, in.data());
    lv2.connect(kOutLeft, left.data());
    lv2.run(64);  // out_r still missing
    EXPECT_TRUE(untouched());
    lv2.connect(kOutRight, right.data());
    lv2.connect(kFirstControl + kControlPorts, in.data());  // beyond the last port: ignored
    lv2.connect(0xFFFFFFFFu, in.data());
    lv2.run(0);
    EXPECT_TRUE(untouched());
    lv2.run(64);
    EXPECT_EQ(left[0], 0.5f + 0.5f);  // dry and wet, both at unity
    EXPECT_TRUE(left.guardsIntact() && right.guardsIntact());
}

// Activation changes nothing, and a control port disconnected (set to null)
// keeps the value it last had, whatever then happens to its old buffer.
TEST(Lv2Run, ActivationCyclesAndReconnectionsKeepTheSound) {
    const std::uint32_t seed = freshSeed();
    ZANDREL_TRACE_SEED(seed);
    std::mt19937 random(seed);
    constexpr std::size_t kFrames = std::size_t{3} * 512;
    Stereo in = randomStereo(random, kFrames), steady = silence(kFrames), cycled = silence(kFrames);
    Controls controls;
    for (float& c : controls) c = randomPortValue(random);

    Lv2Instance reference;
    reference.controls = controls;
    reference.activate();
    runSpan(reference, in, steady, 0, kFrames);

    Lv2Instance lv2;
    lv2.controls = controls;
    for (std::size_t begin = 0; begin < kFrames; begin += 512) {
        lv2.activate();
        runSpan(lv2, in, cycled, begin, 512);
        lv2.deactivate();
        lv2.connect(kFirstControl + std::uint32_t{kParamBits}, nullptr);
        lv2.connect(kFirstControl + std::uint32_t{kParamOperator}, nullptr);
        lv2.controls[kParamBits] = randomPortValue(random);
        lv2.controls[kParamOperator] = randomPortValue(random);
    }
    expectSameBits(cycled, steady);
}

TEST(Lv2Run, RunAllocatesAndLocksNothing) {
    constexpr std::size_t kFrames = 4096;
    std::array<std::vector<float>, 4> buffers;
    for (auto& b : buffers) b.assign(kFrames, 0.25f);
    Lv2Instance lv2;
    lv2.connectAudio(buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data());
    lv2.run(16);  // the first run applies every port

    const ResourceCounts before = resourceCounts();
    for (std::uint32_t frames : {0u, 1u, 7u, 64u, 4096u}) {
        for (std::size_t p = 0; p < kControlPorts; ++p) {
            lv2.controls[p] = lv2.controls[p] > 0.5f ? 0.1f : 0.9f;
            lv2.run(frames);
        }
        lv2.connectAudio(buffers[0].data(), buffers[1].data(), buffers[1].data(), buffers[0].data());
        lv2.run(frames);
        lv2.connectAudio(buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data());
    }
    const ResourceCounts after = resourceCounts();
    EXPECT_EQ(after.news, before.news);
    EXPECT_EQ(after.mallocs, before.mallocs);
    EXPECT_EQ(after.frees, before.frees);
    EXPECT_EQ(after.locks, before.locks);
}

}  // namespace
}  // namespace zandrel::test
