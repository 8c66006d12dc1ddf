// After construction no entry function allocates, frees, locks or calls the
// host: a full session of calls, watched call by call by the counters of
// AllocationCounter.cpp and by a host callback that only counts.
#include "effect/BitwiseEffect.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestPlugin.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

namespace zandrel::test {
namespace {

// Watches a complete session of entry calls on a BitwiseEffect, either linked in or loaded as a
// host loads it. Each call runs inside Watch, which reads resourceCounts() and hostCalls before
// and after and keeps the first call that changed either. Scratch and the instance are created
// before watching starts, so construction is left out of the session. A second test pins what main
// and effClose do allocate and free, and a third checks that the counters register the events at
// all. hostCalls is shared by every instance, since countingHost is the one host callback.
std::atomic<int> hostCalls{0};

// Answers the version query with a non-zero version, which the entry accepts, and every other
// opcode with 0.
VstIntPtr ZANDREL_VSTCALL countingHost(AEffect*, std::int32_t opcode, std::int32_t, VstIntPtr, void*, float) {
    // Only the count matters, so relaxed ordering is enough.
    hostCalls.fetch_add(1, std::memory_order_relaxed);
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Two ways to an instance: the effect linked into this program (seen on every
// platform) and the built plug-in as a host loads it. A Windows DLL carries its
// own C++ runtime and heap, so only the linked effect can be watched there.
enum class Source { kLinked, kLoaded };

const char* nameOf(Source source) { return source == Source::kLinked ? "linked effect" : "loaded plug-in"; }
// gtest's hook for printing a parameter value in failure messages.
void PrintTo(Source source, std::ostream* os) { *os << nameOf(source); }

AEffect* openInstance(Source source) {
    // The linked instance is allocated with new here; the effClose at the end of each test is what
    // releases it.
    if (source == Source::kLinked) return (new BitwiseEffect(countingHost))->getDescriptor();
    return pluginLibrary().entry()(countingHost);
}

bool watchable(Source source) {
#if defined(_WIN32)
    // On Windows, the loaded DLL's allocations go to its own heap, which the counters cannot see.
    return source == Source::kLinked;
#else
    (void)source;
    return true;
#endif
}

// The first call that changed a counter, kept without allocating.
struct Violation {
    bool found = false;
    // Points at a string literal, so recording a violation copies no text.
    const char* call = "";
    std::int32_t code = 0;
    std::int32_t index = 0;
    ResourceCounts before{};
    // Both snapshots are kept, so describe() can report each counter's change.
    ResourceCounts after{};
    int hostCalls = 0;
};

class Watch {
public:
    template <class Call>
    void operator()(const char* call, std::int32_t code, std::int32_t index, Call&& body) {
        // Counts are read on both sides of the call, so only what the body does is measured.
        const ResourceCounts before = resourceCounts();
        const int hostBefore = hostCalls.load();
        body();
        const ResourceCounts after = resourceCounts();
        const int hostDelta = hostCalls.load() - hostBefore;
        ++calls_;
        // A finding is kept only if none was recorded before, so the report names the first
        // offending call; later ones are still counted in calls_.
        if (violation_.found || (after == before && hostDelta == 0)) return;
        // A plain copy of fixed-size values that allocates nothing mid-session.
        violation_ = {true, call, code, index, before, after, hostDelta};
    }

    int calls() const { return calls_; }
    const Violation& violation() const { return violation_; }

private:
    int calls_ = 0;
    Violation violation_;
};

// Allocates freely, since it runs only after the session is over.
std::string describe(const Violation& v) {
    if (!v.found) return "none";
    // Each counter is reported as after minus before.
    auto delta = [](std::uint64_t a, std::uint64_t b) { return std::to_string(b - a); };
    return std::string(v.call) + " code " + std::to_string(v.code) + " index " + std::to_string(v.index) + ": new " +
           delta(v.before.news, v.after.news) + ", delete " + delta(v.before.deletes, v.after.deletes) + ", malloc " +
           delta(v.before.mallocs, v.after.mallocs) + ", free " + delta(v.before.frees, v.after.frees) + ", lock " +
           delta(v.before.locks, v.after.locks) + ", host calls " + std::to_string(v.hostCalls);
}

constexpr std::size_t kFrames = 4096;

// Everything a session touches, allocated before it starts.
struct Scratch {
    // Channels 0 and 1 are inputs, 2 and 3 outputs.
    std::array<std::array<float, kFrames>, 4> channels;
    std::array<char, 512> text;
    // Receives whatever pointer effGetChunk stores.
    void* chunk = nullptr;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kDenormal = std::numeric_limits<float>::denorm_min();
// Valid parameter values alongside negative, large, denormal, NaN and infinite ones.
constexpr std::array<float, 13> kValues{0.0f, 0.25f, 0.5f,      0.75f, 1.0f,      -0.0f,     -1.0f,
                                        2.0f, 1e30f, kDenormal, kNaN,  kInfinity, -kInfinity};

void processBlocks(AEffect* e, Scratch& s, Watch& watch) {
    float* inputs[] = {s.channels[0].data(), s.channels[1].data()};
    float* outputs[] = {s.channels[2].data(), s.channels[3].data()};
    // Frame counts include 0 and -1. The in-place variants pass the outputs as inputs too.
    for (std::int32_t frames : {0, 1, 7, 64, static_cast<std::int32_t>(kFrames), -1}) {
        watch("processReplacing", frames, 0, [&] { e->processReplacing(e, inputs, outputs, frames); });
        watch("process", frames, 0, [&] { e->process(e, inputs, outputs, frames); });
        watch("processReplacing in place", frames, 0, [&] { e->processReplacing(e, outputs, outputs, frames); });
        watch("process in place", frames, 0, [&] { e->process(e, outputs, outputs, frames); });
    }
}

void readTexts(AEffect* e, Scratch& s, Watch& watch) {
    for (std::int32_t opcode : {effGetProgramName, effGetParamLabel, effGetParamDisplay, effGetParamName}) {
        // One index below and one past the parameters, on top of each valid one.
        for (std::int32_t index = -1; index <= kNumParams; ++index)
            watch("text", opcode, index, [&] { e->dispatcher(e, opcode, index, 0, s.text.data(), 0.0f); });
    }
}

// Every opcode but effClose, every parameter with ordinary and hostile values,
// every program, the texts and processing in every state this reaches.
void fullSession(AEffect* e, Scratch& s, Watch& watch) {
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t i = 0; i < kFrames; ++i)
            s.channels[c][i] = static_cast<float>(static_cast<double>(i % 97) / 40.0 - 1.2) * (c == 0 ? 1.0f : -1.0f);
        // Frames 5 to 7 carry NaN, infinity and -0.0.
        s.channels[c][5] = kNaN;
        s.channels[c][6] = kInfinity;
        s.channels[c][7] = -0.0f;
    }
    // 511 'n' characters and a terminator, so an opcode that reads text gets a terminated string.
    std::memset(s.text.data(), 'n', s.text.size() - 1);
    s.text.back() = '\0';

    // Two codes below zero and two beyond the last are included. effClose is skipped, as it would
    // free the instance mid-session.
    for (std::int32_t opcode = -2; opcode <= kNumEffOpcodes + 2; ++opcode) {
        if (opcode == effClose) continue;
        // effGetChunk gets somewhere to store its pointer; every other opcode gets the text
        // buffer.
        void* ptr = opcode == effGetChunk ? static_cast<void*>(&s.chunk) : s.text.data();
        for (std::int32_t index : {-1, 0, 3, +kParamMaster, +kNumParams}) {
            for (VstIntPtr value : {VstIntPtr{0}, VstIntPtr{1}, VstIntPtr{-1}, VstIntPtr{4}})
                watch("dispatcher", opcode, index, [&] { e->dispatcher(e, opcode, index, value, ptr, 44100.0f); });
        }
    }
    // After every parameter value, the blocks and texts are run again in the state that value
    // leaves.
    for (std::int32_t index = -1; index <= kNumParams; ++index) {
        for (float value : kValues) {
            watch("setParameter", index, index, [&] { e->setParameter(e, index, value); });
            watch("getParameter", index, index, [&] { e->getParameter(e, index); });
            processBlocks(e, s, watch);
            readTexts(e, s, watch);
        }
    }
    // One number below and one at the program count are included.
    for (std::int32_t program = -1; program <= kNumPrograms; ++program) {
        watch("effSetProgram", program, 0, [&] { e->dispatcher(e, effSetProgram, 0, program, nullptr, 0.0f); });
        processBlocks(e, s, watch);
        readTexts(e, s, watch);
    }
}

class RealTimeSafety : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override {
        if (!watchable(GetParam())) {
            // The skip takes effect because SetUp returns at once.
            GTEST_SKIP() << "a DLL's own heap is out of this program's sight";
        }
        if (GetParam() == Source::kLoaded) {
            ASSERT_NE(pluginLibrary().entry(), nullptr) << pluginPath();
        }
    }
};

TEST_P(RealTimeSafety, NoEntryFunctionAllocatesFreesLocksOrCallsTheHostAfterConstruction) {
    const Source source = GetParam();
    // Allocated before the instance, outside any watched call.
    auto scratch = std::make_unique<Scratch>();
    // Construction happens here, before the Watch exists.
    AEffect* effect = openInstance(source);
    ASSERT_NE(effect, nullptr);

    Watch watch;
    fullSession(effect, *scratch, watch);
    EXPECT_FALSE(watch.violation().found)
        << nameOf(source) << ", first offending call of " << watch.calls() << ": " << describe(watch.violation());
    // Closed after the check, outside the session.
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

// main allocates the effect and nothing else; effClose frees it and nothing else.
TEST_P(RealTimeSafety, MainAllocatesOneBlockAndEffCloseFreesIt) {
    const Source source = GetParam();

    const ResourceCounts beforeMain = resourceCounts();
    AEffect* effect = openInstance(source);
    const ResourceCounts afterMain = resourceCounts();
    ASSERT_NE(effect, nullptr);
    // Creating the instance makes exactly one new.
    EXPECT_EQ(afterMain.news - beforeMain.news, 1u);
    EXPECT_EQ(afterMain.deletes - beforeMain.deletes, 0u);
    // Where malloc is observed, creation frees nothing.
    if (observesMalloc()) {
        EXPECT_EQ(afterMain.frees - beforeMain.frees, 0u);
    }

    const int hostBefore = hostCalls.load();
    // The close itself is bracketed by the counts taken after main and just after it.
    const VstIntPtr answer = effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    const ResourceCounts afterClose = resourceCounts();
    // effClose answers 1 and releases the one block: one delete, one free where malloc is
    // observed, no new and no lock.
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(afterClose.news - afterMain.news, 0u);
    EXPECT_EQ(afterClose.deletes - afterMain.deletes, 1u);
    if (observesMalloc()) {
        EXPECT_EQ(afterClose.mallocs - afterMain.mallocs, 0u);
        EXPECT_EQ(afterClose.frees - afterMain.frees, 1u);
    }
    if (observesLocks()) {
        EXPECT_EQ(afterClose.locks - afterMain.locks, 0u);
    }
    EXPECT_EQ(hostCalls.load(), hostBefore) << "effClose calls no host";
}

INSTANTIATE_TEST_SUITE_P(BothWays, RealTimeSafety, ::testing::Values(Source::kLinked, Source::kLoaded),
                         [](const ::testing::TestParamInfo<Source>& param) {
                             // Names the two instantiations in test output.
                             return param.param == Source::kLinked ? std::string("LinkedEffect")
                                                                   : std::string("LoadedPlugin");
                         });

// The counters see what they are meant to see, or the tests above prove nothing.
// The blocks escape through a volatile pointer: the compiler may not drop the pairs.
TEST(AllocationCounter, SeesAllocationsReleasesAndLocks) {
    // Static and volatile, so the stores and loads of the block cannot be removed.
    static void* volatile sink = nullptr;
    const ResourceCounts before = resourceCounts();
    sink = new int[64];
    const ResourceCounts allocated = resourceCounts();
    delete[] static_cast<int*>(sink);
    const ResourceCounts released = resourceCounts();
    // One new and one delete are each seen as a single event.
    EXPECT_EQ(allocated.news - before.news, 1u);
    EXPECT_EQ(released.deletes - allocated.deletes, 1u);
    if (observesMalloc()) {
        // malloc and free are checked only where the counter observes them.
        sink = std::malloc(16);
        const ResourceCounts afterMalloc = resourceCounts();
        std::free(sink);
        EXPECT_EQ(afterMalloc.mallocs - released.mallocs, 1u);
        EXPECT_EQ(resourceCounts().frees - afterMalloc.frees, 1u);
    }
    if (observesLocks()) {
        std::mutex mutex;
        const ResourceCounts beforeLock = resourceCounts();
        { const std::lock_guard<std::mutex> guard(mutex); }
        EXPECT_EQ(resourceCounts().locks - beforeLock.locks, 1u);
    }
}

}  // namespace
}  // namespace zandrel::test
