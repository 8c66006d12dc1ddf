// A session as hosts save and reopen it, through the loaded library: the chunk
// a host stores brings back the exact sound, readings, texts and program; a
// host that stores parameter readings instead brings back the sound wherever
// a restore in index order can; and bytes that are no chunk of ours change
// nothing.
#include "core/EffectEnums.h"
#include "core/StateChunk.h"
#include "tests/support/Bits.h"
#include "tests/support/RandomSession.h"
#include "tests/support/TestPlugin.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zandrel::test {
namespace {

using host::PluginInstance;

std::unique_ptr<PluginInstance> freshInstance() {
    auto plugin = newPluginInstance();
    EXPECT_EQ(plugin->error(), host::CreateError::kNone);
    return plugin;
}

// Everything a host can observe of an instance without processing.
struct Observed {
    std::vector<std::uint32_t> readings;
    std::vector<std::string> texts;
    std::int64_t program;
    std::string programName;
    bool operator==(const Observed&) const = default;
};

Observed observe(PluginInstance& plugin) {
    Observed o;
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        o.readings.push_back(bitsOf(plugin.getParameter(i)));
        o.texts.push_back(plugin.parameterName(i) + "|" + plugin.parameterDisplay(i) + "|" + plugin.parameterLabel(i));
    }
    o.program = static_cast<std::int64_t>(plugin.dispatch(effGetProgram));
    o.programName = plugin.programName();
    return o;
}

void PrintTo(const Observed& o, std::ostream* os) {
    *os << "program " << o.program << " \"" << o.programName << "\"";
    for (std::size_t i = 0; i < o.texts.size(); ++i) *os << ", [" << i << "] " << o.texts[i];
}

// Both channels of a fixed signal through processReplacing, one after the other.
std::vector<float> render(PluginInstance& plugin, const Stereo& signal) {
    Stereo in = signal;
    Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.right.size())};
    processSpan(plugin, in, out, 0, static_cast<std::int32_t>(in.left.size()), true);
    out.left.insert(out.left.end(), out.right.begin(), out.right.end());
    return out.left;
}

std::vector<std::uint8_t> chunkOf(PluginInstance& plugin, std::int32_t form) {
    void* data = nullptr;
    const VstIntPtr size = plugin.dispatch(effGetChunk, form, 0, &data);
    if (size <= 0 || data == nullptr) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return {bytes, bytes + size};
}

// A random walk as a host and a musician make one: programs, parameters (now
// and then a hostile value), renames.
void walk(PluginInstance& plugin, std::mt19937& random, int moves) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int m = 0; m < moves; ++m) {
        switch (random() % 8) {
            case 0: plugin.dispatch(effSetProgram, 0, static_cast<VstIntPtr>(random() % (kNumPrograms + 1)) - 1); break;
            case 1: {
                std::string name = "take " + std::to_string(random() % 1000);
                plugin.dispatch(effSetProgramName, 0, 0, name.data());
                break;
            }
            default: {
                const auto index = static_cast<std::int32_t>(random() % kNumParams);
                const bool hostile = random() % 10 == 0;
                plugin.setParameter(index, hostile ? kHostileValues[random() % kHostileValues.size()] : unit(random));
            }
        }
    }
}

TEST(SessionRestore, AChunkBringsBackTheExactSoundReadingsAndProgram) {
    const std::uint32_t seed = freshSeed();
    ZANDREL_TRACE_SEED(seed);
    std::mt19937 random(seed);
    const Stereo signal = randomStereo(random, 777);
    for (int session = 0; session < 120; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        auto first = freshInstance();
        if (session < kNumPrograms)
            first->dispatch(effSetProgram, 0, session);
        else
            walk(*first, random, session % 25);
        const Observed saved = observe(*first);
        const std::vector<float> sound = render(*first, signal);
        // The bank form (index 0) and the program form hold the same state.
        for (std::int32_t form : {0, 1}) {
            const std::vector<std::uint8_t> chunk = chunkOf(*first, form);
            ASSERT_EQ(chunk.size(), kStateChunkBytes) << "form " << form;
            auto reopened = freshInstance();
            std::vector<std::uint8_t> copy = chunk;  // the host's own memory
            EXPECT_EQ(reopened->dispatch(effSetChunk, form, static_cast<VstIntPtr>(copy.size()), copy.data()), 1);
            EXPECT_EQ(observe(*reopened), saved);
            ASSERT_EQ(firstDifference(render(*reopened, signal), sound), -1) << "form " << form;
        }
    }
}

// Hosts without chunk support save getParameter for each parameter and set the
// values again in index order, with no program selection, on a fresh
// instance. Parameter 0 is then set while operation and stream mode are still
// the constructed XOR and off, so:
//   stream mode off, any operation   the mask (or, for a shift, the distance)
//                                    comes back: the same sound
//   stream mode on, a shift or Roll  the distance comes back: the same sound
//   stream mode on, XOR, AND or OR   cannot: the reading is the bit count, and
//                                    the mask it builds at restore is the
//                                    offset form's, not the run of ones
struct ReadingsCase {
    const char* what;
    float operation;
    float stream;
    bool sameSound;
};
constexpr ReadingsCase kReadingsCases[] = {
    {"XOR, stream off", 0.1f, 0.0f, true},        {"AND, stream off", 0.3f, 0.0f, true},
    {"OR, stream off", 0.5f, 0.0f, true},         {"Shift Left, stream off", 0.6f, 0.2f, true},
    {"Shift Right, from left", 0.8f, 0.5f, true}, {"Roll Left, from right", 1.0f, 1.0f, true},
    {"XOR, from left", 0.1f, 0.5f, false},        {"AND, from right", 0.3f, 0.9f, false},
};

TEST(SessionRestore, ReadingsSetAgainInIndexOrderKeepTheSoundWithoutAStreamMode) {
    const std::uint32_t seed = freshSeed();
    ZANDREL_TRACE_SEED(seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Stereo signal = randomStereo(random, 512);
    for (const ReadingsCase& c : kReadingsCases) {
        int differing = 0;
        for (int trial = 0; trial < 40; ++trial) {
            SCOPED_TRACE(std::string(c.what) + ", trial " + std::to_string(trial));
            auto first = freshInstance();
            if (trial % 5 == 0) first->dispatch(effSetProgram, 0, trial % kNumPrograms);
            first->setParameter(kParamOperator, c.operation);
            first->setParameter(kParamStream, c.stream);
            // Every mask the offset form gives, the positive ones included.
            for (std::int32_t index : {kParamBits, kParamDry, kParamWet, kParamZeroCorrect, kParamMaster})
                first->setParameter(index, unit(random));
            if (trial == 1) first->setParameter(kParamBits, 1.0f - 3 * 0x1p-16f);  // mask 7FFF

            std::array<float, kNumParams> readings{};
            for (std::int32_t i = 0; i < kNumParams; ++i)
                readings[static_cast<std::size_t>(i)] = first->getParameter(i);
            auto reopened = freshInstance();
            for (std::int32_t i = 0; i < kNumParams; ++i)
                reopened->setParameter(i, readings[static_cast<std::size_t>(i)]);
            const bool same = firstDifference(render(*reopened, signal), render(*first, signal)) == -1;
            ASSERT_TRUE(same || !c.sameSound);
            differing += same ? 0 : 1;
        }
        // Where it cannot, the chunk still does: the case is why hosts are offered one.
        EXPECT_TRUE(c.sameSound || differing > 0) << c.what << ": the table says this case cannot come back";
    }
}

// Program 2's mask 7FFF and the documented example: saved and set again as
// readings, they come back. (Before, 7FFF came back as 8001.)
TEST(SessionRestore, APositiveMaskSurvivesItsReadingWrittenBack) {
    auto plugin = freshInstance();
    plugin->dispatch(effSetProgram, 0, 2);
    const Stereo signal = [] {
        std::mt19937 random(7);
        return randomStereo(random, 256);
    }();
    const std::vector<float> sound = render(*plugin, signal);
    for (int times = 0; times < 3; ++times) plugin->setParameter(kParamBits, plugin->getParameter(kParamBits));
    EXPECT_EQ(plugin->parameterDisplay(kParamBits), "   7FFF");
    EXPECT_EQ(firstDifference(render(*plugin, signal), sound), -1);
}

// Bytes that are no chunk of ours, as a host may hand them over: the answer is
// 0 and nothing a host can observe changes.
TEST(SessionRestore, AnythingButOurChunkAnswersZeroAndChangesNothing) {
    auto source = freshInstance();
    source->dispatch(effSetProgram, 0, 3);
    const std::vector<std::uint8_t> valid = chunkOf(*source, 0);
    ASSERT_EQ(valid.size(), kStateChunkBytes);

    auto plugin = freshInstance();
    plugin->dispatch(effSetProgram, 0, 4);
    plugin->setParameter(kParamMaster, 0.25f);
    const Observed before = observe(*plugin);
    const Stereo signal = [] {
        std::mt19937 random(11);
        return randomStereo(random, 300);
    }();
    const std::vector<float> sound = render(*plugin, signal);
    const auto expectUnchanged = [&](VstIntPtr answer, const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(observe(*plugin), before);
        EXPECT_EQ(firstDifference(render(*plugin, signal), sound), -1);
    };
    for (std::size_t size = 0; size < valid.size(); ++size) {
        std::vector<std::uint8_t> cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(size));
        expectUnchanged(plugin->dispatch(effSetChunk, 0, static_cast<VstIntPtr>(size), cut.data()),
                        "the first " + std::to_string(size) + " bytes");
    }
    std::vector<std::uint8_t> copy = valid;
    expectUnchanged(plugin->dispatch(effSetChunk, 0, 0x7FFFFFFF, copy.data()), "a size of 2^31 - 1");
    expectUnchanged(plugin->dispatch(effSetChunk, 0, -1, copy.data()), "a negative size");
    expectUnchanged(plugin->dispatch(effSetChunk, 0, static_cast<VstIntPtr>(copy.size()), nullptr), "no data");
    copy[4] = 2;
    expectUnchanged(plugin->dispatch(effSetChunk, 1, static_cast<VstIntPtr>(copy.size()), copy.data()), "version 2");
    EXPECT_EQ(plugin->dispatch(effGetChunk, 0, 0, nullptr), 0) << "no place for the address";
}

}  // namespace
}  // namespace zandrel::test
