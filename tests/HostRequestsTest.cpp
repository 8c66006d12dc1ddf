// Requests to the host: the opcode and arguments each sends, how the host's
// answer becomes the result, and the fixed answers when there is no host.
#include "core/EffectEnums.h"
#include "tests/support/RecordingEffect.h"
#include "tests/support/TestPlugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <variant>
#include <vector>

namespace zandrel::test {
namespace {

using host::CreateError;

// What one call to the host carried after the effect argument.
struct Sent {
    // Each field has the default the callback sees when a request leaves that argument out, so a
    // row can write only {audioMasterVersion} and still require index 0, value 0, a null ptr and
    // opt 0.
    std::int32_t opcode;
    std::int32_t index = 0;
    VstIntPtr value = 0;
    const void* ptr = nullptr;
    float opt = 0.0f;
    // The defaulted equality compares all five fields, so a row fails if any one argument differs.
    // opt is compared as a float, so 0.0f and -0.0f count as equal.
    bool operator==(const Sent&) const = default;
};

// Google Test calls this to print a Sent in an EXPECT_EQ failure message, so a mismatch shows
// readable fields rather than raw bytes.
void PrintTo(const Sent& s, std::ostream* out) {
    *out << "opcode " << s.opcode << ", index " << s.index << ", value " << s.value << ", ptr " << s.ptr << ", opt "
         << s.opt;
}

// The host of these tests: records every call and answers as configured.
struct RecordingHost {
    // Returned for every opcode alike. Tests set it before each request and reset the whole host
    // with host = {} between rows.
    VstIntPtr answer = 0;
    // Runs parallel to calls: entry i is the effect argument of call i.
    std::vector<const AEffect*> effects;
    std::vector<Sent> calls;
    // Runs inside the callback, before it answers.
    std::function<void(AEffect*, std::int32_t opcode)> whileAnswering;
};

// The callback is a plain function pointer with no context argument, so it reaches the current
// fixture's host through this pointer. The fixture sets it for the whole of a test and clears it
// afterwards, so hostCallback must only run while a HostRequests test is alive.
RecordingHost* activeHost = nullptr;

// Records the call before running the hook and then returns the configured answer unchanged. A
// hook therefore already finds its own call in calls.
VstIntPtr ZANDREL_VSTCALL hostCallback(AEffect* effect, std::int32_t opcode, std::int32_t index, VstIntPtr value,
                                       void* ptr, float opt) {
    activeHost->effects.push_back(effect);
    activeHost->calls.push_back({opcode, index, value, ptr, opt});
    // The hook runs before the answer is returned, so it can act on the effect in the middle of a
    // request. QueriesReturnWhatTheHostSetWhileAnswering relies on this, and so does the ordering
    // check on the parameter log.
    if (activeHost->whileAnswering) activeHost->whileAnswering(effect, opcode);
    return activeHost->answer;
}

// Each test owns its RecordingHost. The constructor and destructor bracket the test's lifetime
// with activeHost.
class HostRequests : public ::testing::Test {
protected:
    // Assigning host later (host = {}) keeps the same object, so activeHost stays valid.
    HostRequests() { activeHost = &host; }
    ~HostRequests() override { activeHost = nullptr; }
    RecordingHost host;
};

// A request's result: nothing, a truth value, an integer, a float or a pointer.
using Result = std::variant<std::monostate, bool, std::int32_t, float, Pointer>;

// Stores the address as a VstIntPtr inside Pointer, so a row compares the exact value the host
// returned, such as kWidePattern, rather than a pointer type.
Result pointerResult(void* p) { return Pointer{reinterpret_cast<VstIntPtr>(p)}; }

// The rows compare only its address, which is t, against the ptr each request sends.
char hostText[kVstMaxVendorStrLen];  // passed on as a pointer, never read through

// The effect is built with hostCallback when result is checked and with a null callback when
// withoutHost is checked. In the first case hostAnswer becomes host.answer, and sent is the single
// call the request must make.
struct Row {
    const char* name;
    std::function<Result(RecordingEffect&)> request;
    VstIntPtr hostAnswer;
    Sent sent;
    Result result;
    Result withoutHost;
};

// The table is built once, on the first call, and reused by both table tests. Worked answers from
// it: hostVersion answered 0 gives 1, answered 2 gives 2, and answered 2400 gives 2400.
// isInputConnected(3) inverts the answer: 0 gives true and 1 gives false. hostProcessEvents is
// true only for an answer of exactly 1, so 0, 2 and -1 all give false. hostIOChanged treats any
// nonzero answer, -1 included, as true. hostOfflineGetCurrentPass maps 5 to 1 and 0 to 0, and
// hostCanDo maps -1 to 1.
const std::vector<Row>& requestTable() {
    using E = RecordingEffect;
    // Typed const void* to match Sent::ptr, so every row that passes hostText expects this exact
    // address.
    const void* const t = hostText;
    // Serves as the host's answer for every pointer request and as the value
    // hostGetSpeakerArrangement must send unchanged.
    const VstIntPtr wide = kWidePattern;
    // Expected for void requests. Their lambdas call the request, then yield Result{} through the
    // comma operator.
    const Result none;
    // Pointer requests without a host give address 0. Most other requests give 0 or false without
    // a host. The exceptions are hostVersion (1), isInputConnected and isOutputConnected (true),
    // hostGetSampleRate (44100) and hostGetBlockSize (1024).
    const Result null = Pointer{0};
    // Argument placement from the rows: hostOfflineRead sends its bool as index 1 or 0 and the
    // count in value. hostOfflineStart(hostText, 4, 2) sends index 2 and value 4, and
    // hostGetPreviousPlug and hostGetNextPlug send no index at all.
    const Result widePtr = Pointer{wide};
    // clang-format off
    static const std::vector<Row> rows{
        {"setParameterAutomated", [](E& e) -> Result { return e.setParameterAutomated(2, 0.5f), Result{}; },
            9, {audioMasterAutomate, 2, 0, nullptr, 0.5f}, none, none},
        {"hostVersion answered 2", [](E& e) -> Result { return e.hostVersion(); }, 2, {audioMasterVersion}, 2, 1},
        {"hostVersion answered 0", [](E& e) -> Result { return e.hostVersion(); }, 0, {audioMasterVersion}, 1, 1},
        {"hostVersion answered 2400", [](E& e) -> Result { return e.hostVersion(); }, 2400, {audioMasterVersion}, 2400, 1},
        {"hostCurrentId", [](E& e) -> Result { return e.hostCurrentId(); }, 0x51, {audioMasterCurrentId}, 0x51, 0},
        {"hostIdle", [](E& e) -> Result { return e.hostIdle(), Result{}; }, 1, {audioMasterIdle}, none, none},
        {"isInputConnected answered 0", [](E& e) -> Result { return e.isInputConnected(3); },
            0, {audioMasterPinConnected, 3, 0}, true, true},
        {"isInputConnected answered 1", [](E& e) -> Result { return e.isInputConnected(3); },
            1, {audioMasterPinConnected, 3, 0}, false, true},
        {"isOutputConnected answered 0", [](E& e) -> Result { return e.isOutputConnected(3); },
            0, {audioMasterPinConnected, 3, 1}, true, true},
        {"isOutputConnected answered -1", [](E& e) -> Result { return e.isOutputConnected(3); },
            -1, {audioMasterPinConnected, 3, 1}, false, true},
        {"hostWantMidi", [](E& e) -> Result { return e.hostWantMidi(5), Result{}; },
            1, {audioMasterWantMidi, 0, 5}, none, none},
        {"hostGetTime", [](E& e) -> Result { return pointerResult(e.hostGetTime(0x0F00)); },
            wide, {audioMasterGetTime, 0, 0x0F00}, widePtr, null},
        {"hostTempoAt", [](E& e) -> Result { return e.hostTempoAt(44100); },
            1200000, {audioMasterTempoAt, 0, 44100}, 1200000, 0},
        {"hostProcessEvents answered 1", [](E& e) -> Result { return e.hostProcessEvents(hostText); },
            1, {audioMasterProcessEvents, 0, 0, t}, true, false},
        {"hostProcessEvents answered 0", [](E& e) -> Result { return e.hostProcessEvents(hostText); },
            0, {audioMasterProcessEvents, 0, 0, t}, false, false},
        {"hostProcessEvents answered 2", [](E& e) -> Result { return e.hostProcessEvents(hostText); },
            2, {audioMasterProcessEvents, 0, 0, t}, false, false},
        {"hostProcessEvents answered -1", [](E& e) -> Result { return e.hostProcessEvents(hostText); },
            -1, {audioMasterProcessEvents, 0, 0, t}, false, false},
        {"hostGetNumAutomatableParameters", [](E& e) -> Result { return e.hostGetNumAutomatableParameters(); },
            7, {audioMasterGetNumAutomatableParameters}, 7, 0},
        {"hostGetParameterQuantization", [](E& e) -> Result { return e.hostGetParameterQuantization(); },
            100, {audioMasterGetParameterQuantization}, 100, 0},
        {"hostIOChanged answered -1", [](E& e) -> Result { return e.hostIOChanged(); },
            -1, {audioMasterIOChanged}, true, false},
        {"hostIOChanged answered 0", [](E& e) -> Result { return e.hostIOChanged(); },
            0, {audioMasterIOChanged}, false, false},
        {"hostNeedIdle", [](E& e) -> Result { return e.hostNeedIdle(); }, 2, {audioMasterNeedIdle}, true, false},
        {"hostSizeWindow", [](E& e) -> Result { return e.hostSizeWindow(640, 480); },
            1, {audioMasterSizeWindow, 640, 480}, true, false},
        // The host's answer is dropped: the field is the result.
        {"hostGetSampleRate", [](E& e) -> Result { return e.hostGetSampleRate(); },
            96000, {audioMasterGetSampleRate}, 44100.0f, 44100.0f},
        {"hostGetBlockSize", [](E& e) -> Result { return e.hostGetBlockSize(); },
            64, {audioMasterGetBlockSize}, 1024, 1024},
        {"hostGetInputLatency", [](E& e) -> Result { return e.hostGetInputLatency(); },
            128, {audioMasterGetInputLatency}, 128, 0},
        {"hostGetOutputLatency", [](E& e) -> Result { return e.hostGetOutputLatency(); },
            -256, {audioMasterGetOutputLatency}, -256, 0},
        // The pin number is not passed on.
        {"hostGetPreviousPlug", [](E& e) -> Result { return pointerResult(e.hostGetPreviousPlug(5)); },
            wide, {audioMasterGetPreviousPlug}, widePtr, null},
        {"hostGetNextPlug", [](E& e) -> Result { return pointerResult(e.hostGetNextPlug(5)); },
            wide, {audioMasterGetNextPlug}, widePtr, null},
        {"hostWillReplaceOrAccumulate", [](E& e) -> Result { return e.hostWillReplaceOrAccumulate(); },
            2, {audioMasterWillReplaceOrAccumulate}, 2, 0},
        {"hostGetCurrentProcessLevel", [](E& e) -> Result { return e.hostGetCurrentProcessLevel(); },
            4, {audioMasterGetCurrentProcessLevel}, 4, 0},
        {"hostGetAutomationState", [](E& e) -> Result { return e.hostGetAutomationState(); },
            3, {audioMasterGetAutomationState}, 3, 0},
        {"hostOfflineRead from the source", [](E& e) -> Result { return e.hostOfflineRead(hostText, 9, true); },
            5, {audioMasterOfflineRead, 1, 9, t}, true, false},
        {"hostOfflineRead not from the source", [](E& e) -> Result { return e.hostOfflineRead(hostText, 9, false); },
            0, {audioMasterOfflineRead, 0, 9, t}, false, false},
        {"hostOfflineWrite", [](E& e) -> Result { return e.hostOfflineWrite(hostText, 9); },
            1, {audioMasterOfflineWrite, 0, 9, t}, true, false},
        {"hostOfflineStart", [](E& e) -> Result { return e.hostOfflineStart(hostText, 4, 2); },
            -1, {audioMasterOfflineStart, 2, 4, t}, true, false},
        {"hostOfflineGetCurrentPass answered 5", [](E& e) -> Result { return e.hostOfflineGetCurrentPass(); },
            5, {audioMasterOfflineGetCurrentPass}, 1, 0},
        {"hostOfflineGetCurrentPass answered 0", [](E& e) -> Result { return e.hostOfflineGetCurrentPass(); },
            0, {audioMasterOfflineGetCurrentPass}, 0, 0},
        {"hostOfflineGetCurrentMetaPass", [](E& e) -> Result { return e.hostOfflineGetCurrentMetaPass(); },
            -1, {audioMasterOfflineGetCurrentMetaPass}, 1, 0},
        {"hostSetOutputSampleRate", [](E& e) -> Result { return e.hostSetOutputSampleRate(22050.0f), Result{}; },
            1, {audioMasterSetOutputSampleRate, 0, 0, nullptr, 22050.0f}, none, none},
        // The input pointer travels in value, at full width on 64-bit targets.
        {"hostGetSpeakerArrangement", [](E& e) -> Result { return e.hostGetSpeakerArrangement(widePointer(), hostText); },
            1, {audioMasterGetSpeakerArrangement, 0, wide, t}, true, false},
        {"hostGetVendorString", [](E& e) -> Result { return e.hostGetVendorString(hostText); },
            1, {audioMasterGetVendorString, 0, 0, t}, true, false},
        {"hostGetProductString", [](E& e) -> Result { return e.hostGetProductString(hostText); },
            0, {audioMasterGetProductString, 0, 0, t}, false, false},
        {"hostGetVendorVersion", [](E& e) -> Result { return e.hostGetVendorVersion(); },
            1234, {audioMasterGetVendorVersion}, 1234, 0},
        {"hostVendorSpecific", [](E& e) -> Result { return e.hostVendorSpecific(-1, 2, hostText, 0.75f); },
            -9, {audioMasterVendorSpecific, -1, 2, t, 0.75f}, -9, 0},
        {"hostCanDo answered -1", [](E& e) -> Result { return e.hostCanDo(hostText); },
            -1, {audioMasterCanDo, 0, 0, t}, 1, 0},
        {"hostCanDo answered 0", [](E& e) -> Result { return e.hostCanDo(hostText); },
            0, {audioMasterCanDo, 0, 0, t}, 0, 0},
        {"hostGetLanguage", [](E& e) -> Result { return e.hostGetLanguage(); }, 2, {audioMasterGetLanguage}, 2, 0},
        {"hostOpenWindow", [](E& e) -> Result { return pointerResult(e.hostOpenWindow(hostText)); },
            wide, {audioMasterOpenWindow, 0, 0, t}, widePtr, null},
        {"hostCloseWindow", [](E& e) -> Result { return e.hostCloseWindow(hostText); },
            3, {audioMasterCloseWindow, 0, 0, t}, true, false},
        {"hostGetDirectory", [](E& e) -> Result { return pointerResult(e.hostGetDirectory()); },
            wide, {audioMasterGetDirectory}, widePtr, null},
        {"hostUpdateDisplay", [](E& e) -> Result { return e.hostUpdateDisplay(); },
            1, {audioMasterUpdateDisplay}, true, false},
    };
    // clang-format on
    return rows;
}

// Every row gets a fresh effect and a cleared host, so calls holds only that row's request. A
// wrong call count stops the whole test, because ASSERT returns from the test body and skips the
// remaining rows.
TEST_F(HostRequests, SendOneCallAndShapeTheHostsAnswer) {
    for (const Row& row : requestTable()) {
        SCOPED_TRACE(row.name);
        // The effect's own call log, which this test never inspects.
        std::vector<Call> log;
        RecordingEffect effect(log, hostCallback);
        // Clears calls, effects, answer and any hook left by the previous row.
        host = {};
        host.answer = row.hostAnswer;
        EXPECT_EQ(row.request(effect), row.result);
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_EQ(host.calls[0], row.sent);
        // The host must receive the record the effect exposes as its descriptor, not some other
        // pointer.
        EXPECT_EQ(host.effects[0], effect.getDescriptor()) << "the effect argument is the record";
    }
}

// Each effect here is built with a null callback, so every row must produce its fixed withoutHost
// value.
TEST_F(HostRequests, GiveFixedAnswersWithoutAHost) {
    for (const Row& row : requestTable()) {
        SCOPED_TRACE(row.name);
        std::vector<Call> log;
        RecordingEffect effect(log, nullptr);
        EXPECT_EQ(row.request(effect), row.withoutHost);
    }
    // Stays empty because no effect in this test holds hostCallback.
    EXPECT_TRUE(host.calls.empty());
}

// The hook copies the log at the moment the host is told. If setParameter were called after the
// callback, seenByHost would be empty and the with-host case would fail.
TEST_F(HostRequests, AutomationSetsTheParameterBeforeTellingTheHost) {
    const std::vector<Call> setParameter{{"setParameter", {arg(2), arg(0.5f)}}};
    for (const bool withHost : {true, false}) {
        SCOPED_TRACE(withHost ? "with a host" : "without a host");
        std::vector<Call> log;
        // In the without-host case the hook is set but never runs. Only the log is checked,
        // showing that the parameter is still set.
        RecordingEffect effect(log, withHost ? hostCallback : nullptr);
        std::vector<Call> seenByHost;
        host = {};
        // Captures log by reference, so the copy reflects what the effect had logged when the
        // callback ran, not at the end.
        host.whileAnswering = [&](AEffect*, std::int32_t) { seenByHost = log; };
        effect.setParameterAutomated(2, 0.5f);
        EXPECT_EQ(log, setParameter);
        if (withHost) {
            EXPECT_EQ(seenByHost, setParameter);
        }
    }
}

// A host may set the rate or size through the record while it answers the query.
TEST_F(HostRequests, QueriesReturnWhatTheHostSetWhileAnswering) {
    // Shows that the query's result is the effect's own field as it stands after the callback
    // returns, not the host's answer.
    std::vector<Call> log;
    RecordingEffect effect(log, hostCallback);
    host.whileAnswering = [](AEffect* record, std::int32_t opcode) {
        // The sample rate travels in opt and the block size in value. Each call goes through the
        // record's dispatcher, as a host would send it.
        if (opcode == audioMasterGetSampleRate) record->dispatcher(record, effSetSampleRate, 0, 0, nullptr, 22050.0f);
        if (opcode == audioMasterGetBlockSize) record->dispatcher(record, effSetBlockSize, 0, 333, nullptr, 0.0f);
    };
    host.answer = 96000;
    // The host answered 96000, but the result is the 22050 set during the callback; block size
    // likewise gives 333 rather than 64.
    EXPECT_EQ(effect.hostGetSampleRate(), 22050.0f);
    host.answer = 64;
    EXPECT_EQ(effect.hostGetBlockSize(), 333);
    const std::vector<Call> setters{{"setSampleRate", {arg(22050.0f)}}, {"setBlockSize", {arg(333)}}};
    // Both setters reached the effect once, in the order the queries were made.
    EXPECT_EQ(log, setters);
}

// Every opcode but effClose with harmless arguments, parameters, both
// processing entries, then effClose: only main's version query reaches the host.
TEST(HostRequestsOfTheFinishedEffect, NothingReachesTheHostAfterMain) {
    // The instance must load without error before any opcode is sent to it.
    auto plugin = newPluginInstance();
    ASSERT_EQ(plugin->error(), CreateError::kNone);

    // One buffer is reused for every opcode, so text written by one opcode is what the next opcode
    // receives.
    char text[kVstMaxErrorTextLen] = "Session";  // room for the longest text an opcode writes
    char speakers[64] = {};
    // effClose is left out so that the instance stays open until the explicit close below.
    for (std::int32_t opcode = 0; opcode < kNumEffOpcodes; ++opcode) {
        if (opcode == effClose) continue;
        SCOPED_TRACE(opcode);
        for (std::int32_t index = 0; index < kNumParams; ++index) {
            // Alternates 0 and 1 by index. The lines below replace it with values the named
            // opcodes accept: a program number below kNumPrograms, block size 512, a 48000 rate in
            // opt, and a pointer to 64 zeroed bytes for speakers.
            VstIntPtr value = index % 2;
            float opt = 0.0f;
            if (opcode == effSetProgram) value = index % kNumPrograms;
            if (opcode == effSetBlockSize || opcode == effSetBlockSizeAndSampleRate) value = 512;
            if (opcode == effSetSampleRate || opcode == effSetBlockSizeAndSampleRate) opt = 48000.0f;
            if (opcode == effSetSpeakerArrangement) value = reinterpret_cast<VstIntPtr>(speakers);
            // Restores the name before each call, since an earlier opcode may have overwritten the
            // buffer.
            if (opcode == effSetProgramName) std::strcpy(text, "Session");
            plugin->dispatch(opcode, index, value, text, opt);
        }
    }

    constexpr int kFrames = 64;
    float left[kFrames];
    float right[kFrames];
    // A ramp from -1 at i = 0 rising by 1/32 per frame: 0 at i = 32 and 0.96875 at i = 63.
    for (int i = 0; i < kFrames; ++i) left[i] = right[i] = static_cast<float>(i) / 32.0f - 1.0f;
    float outLeft[kFrames] = {};
    float outRight[kFrames] = {};
    float* inputs[] = {left, right};
    float* outputs[] = {outLeft, outRight};
    // Every parameter is set to 0, 0.5 and 1. After each setting the parameter is read back and
    // both processing entries run on the same buffers.
    for (std::int32_t index = 0; index < kNumParams; ++index) {
        for (const float value : {0.0f, 0.5f, 1.0f}) {
            plugin->setParameter(index, value);
            (void)plugin->getParameter(index);
            plugin->processReplacing(inputs, outputs, kFrames);
            plugin->process(inputs, outputs, kFrames);
        }
    }
    EXPECT_EQ(plugin->close(), 1);

    const auto calls = plugin->calls();
    // Exactly one call ever reached the host: the version query from main, which carries a null
    // effect.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].opcode, audioMasterVersion);
    EXPECT_EQ(calls[0].effect, nullptr);
}

}  // namespace
}  // namespace zandrel::test
