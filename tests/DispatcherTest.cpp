// The opcode table: which operation each opcode reaches, with which arguments,
// behind which guard, and how its result becomes the host's answer.
#include "core/EffectEnums.h"
#include "core/StateChunk.h"
#include "tests/support/RecordingEffect.h"
#include "tests/support/TestPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zandrel::test {
namespace {

using host::CreateError;

// The ptr of every row that passes one. The recording effect never reads it;
// the built effect reads and writes it as a text buffer, a program name at most,
// or as the place for its chunk's address.
alignas(void*) char hostText[kVstMaxProgNameLen];

// What a recording operation answers when it says "yes"; "no" is false, 0 and null.
constexpr std::int32_t kNumber = -77;

struct Row {
    std::int32_t opcode;
    std::int32_t index;
    // Pointer-wide, so a full pointer can travel in it, as the effSetSpeakerArrangement row does
    // with wide.
    VstIntPtr value;
    void* ptr;
    // The float argument: a sample rate in the effSetSampleRate and effSetBlockSizeAndSampleRate
    // rows, 0.25 in the effVendorSpecific row, and 0 elsewhere.
    float opt;
    std::vector<Call> calls;  // what the recording effect sees
    VstIntPtr answerToYes;    // the host's answer when the operation says yes
    // The host's answer when recording operations say false, 0 and null. effKeysRequired shows the
    // two can be swapped: a yes becomes 0 and a no becomes 1.
    VstIntPtr answerToNo;
    VstIntPtr finished;  // the built plug-in's answer
};

// Builds the rows once into a function-local static and hands out the same vector on every call.
// Rows that pass a buffer hold the address of hostText, so their recorded calls compare that
// address, not its contents. Rows with an empty call list show the opcode reaching no operation.
// Rows whose yes and no answers are equal show the dispatcher answering on its own.
const std::vector<Row>& opcodeTable() {
    char* const t = hostText;
    // Serves twice: as the pointer-sized yes answer of getDestinationBuffer and getIcon, and as a
    // value that carries a pointer.
    const VstIntPtr wide = kWidePattern;
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // The highest program number that reaches setProgram. The rows show kNumPrograms and
    // kNumPrograms + 1 calling nothing, while -1 and kMin are still passed on.
    constexpr std::int32_t kLast = kNumPrograms - 1;
    // The built effect's answer to effGetChunk, the byte size of its state chunk.
    constexpr auto kChunk = static_cast<VstIntPtr>(kStateChunkBytes);
    // clang-format off
    static const std::vector<Row> rows{
        // opcode, index, value, ptr, opt          calls                                              yes      no  finished
        {effOpen, 0, 0, nullptr, 0.0f,             {{"open", {}}},                                    0,       0,  0},
        {effSetProgram, 0, kLast, nullptr, 0.0f,   {{"setProgram", {arg(kLast)}}},                    0,       0,  0},
        {effSetProgram, 0, kNumPrograms, nullptr, 0.0f, {},                                           0,       0,  0},
        {effSetProgram, 0, kNumPrograms + 1, nullptr, 0.0f, {},                                       0,       0,  0},
        {effSetProgram, 0, -1, nullptr, 0.0f,      {{"setProgram", {arg(-1)}}},                       0,       0,  0},
        {effSetProgram, 0, kMin, nullptr, 0.0f,    {{"setProgram", {arg(kMin)}}},                     0,       0,  0},
        {effGetProgram, 0, 0, nullptr, 0.0f,       {{"getProgram", {}}},                              kNumber, 0,  0},
        {effSetProgramName, 0, 0, t, 0.0f,         {{"setProgramName", {arg(t)}}},                    0,       0,  0},
        {effGetProgramName, 0, 0, t, 0.0f,         {{"getProgramName", {arg(t)}}},                    0,       0,  0},
        {effGetParamLabel, 3, 0, t, 0.0f,          {{"getParameterLabel", {arg(3), arg(t)}}},         0,       0,  0},
        {effGetParamDisplay, -2, 0, t, 0.0f,       {{"getParameterDisplay", {arg(-2), arg(t)}}},      0,       0,  0},
        {effGetParamName, 9, 0, t, 0.0f,           {{"getParameterName", {arg(9), arg(t)}}},          0,       0,  0},
        // A text opcode without a buffer has nothing to work on.
        {effSetProgramName, 0, 0, nullptr, 0.0f,   {},                                                0,       0,  0},
        {effGetProgramName, 0, 0, nullptr, 0.0f,   {},                                                0,       0,  0},
        {effGetParamLabel, 1, 0, nullptr, 0.0f,    {},                                                0,       0,  0},
        {effGetParamDisplay, 1, 0, nullptr, 0.0f,  {},                                                0,       0,  0},
        {effGetParamName, 1, 0, nullptr, 0.0f,     {},                                                0,       0,  0},
        // The yes answer of getVu is 0.5: 16383.5, truncated.
        {effGetVu, 0, 0, nullptr, 0.0f,            {{"getVu", {}}},                                   16383,   0,  0},
        {effSetSampleRate, 0, 0, nullptr, 48000.0f, {{"setSampleRate", {arg(48000.0f)}}},             0,       0,  0},
        {effSetBlockSize, 0, 256, nullptr, 0.0f,   {{"setBlockSize", {arg(256)}}},                    0,       0,  0},
        {effMainsChanged, 0, 0, nullptr, 0.0f,     {{"suspend", {}}},                                 0,       0,  0},
        {effMainsChanged, 0, 1, nullptr, 0.0f,     {{"resume", {}}},                                  0,       0,  0},
        {effMainsChanged, 0, -1, nullptr, 0.0f,    {{"resume", {}}},                                  0,       0,  0},
        {effEditGetRect, 0, 0, t, 0.0f,            {},                                                0,       0,  0},
        {effEditOpen, 0, 0, t, 0.0f,               {},                                                0,       0,  0},
        {effEditClose, 0, 0, nullptr, 0.0f,        {},                                                0,       0,  0},
        {effEditDraw, 0, 0, t, 0.0f,               {},                                                0,       0,  0},
        {effEditMouse, 1, 2, nullptr, 0.0f,        {},                                                0,       0,  0},
        {effEditKey, 0, 65, nullptr, 0.0f,         {},                                                0,       0,  0},
        {effEditIdle, 0, 0, nullptr, 0.0f,         {},                                                0,       0,  0},
        {effEditTop, 0, 0, nullptr, 0.0f,          {},                                                0,       0,  0},
        {effEditSleep, 0, 0, nullptr, 0.0f,        {},                                                0,       0,  0},
        {effIdentify, 5, 6, t, 1.0f,               {},                                                0x4e764566, 0x4e764566, 0x4e764566},
        // The built effect writes its chunk's address to ptr and answers its size.
        {effGetChunk, 0, 0, t, 0.0f,               {{"getChunk", {arg(t), arg(false)}}},              kNumber, 0,  kChunk},
        {effGetChunk, 2, 0, t, 0.0f,               {{"getChunk", {arg(t), arg(true)}}},               kNumber, 0,  kChunk},
        {effGetChunk, -1, 0, t, 0.0f,              {{"getChunk", {arg(t), arg(true)}}},               kNumber, 0,  kChunk},
        {effSetChunk, 0, 100, t, 0.0f,             {{"setChunk", {arg(t), arg(100), arg(false)}}},    kNumber, 0,  0},
        {effSetChunk, -3, 100, t, 0.0f,            {{"setChunk", {arg(t), arg(100), arg(true)}}},     kNumber, 0,  0},
        {effProcessEvents, 0, 0, t, 0.0f,          {{"processEvents", {arg(t)}}},                     kNumber, 0,  0},
        {effCanBeAutomated, kNumParams, 0, nullptr, 0.0f, {{"canBeAutomated", {arg(kNumParams)}}},    1,       0,  1},
        {effCanBeAutomated, -1, 0, nullptr, 0.0f,  {{"canBeAutomated", {arg(-1)}}},                   1,       0,  1},
        {effString2Parameter, 2, 0, t, 0.0f,       {{"string2Parameter", {arg(2), arg(t)}}},          1,       0,  0},
        {effGetNumProgramCategories, 0, 0, nullptr, 0.0f, {{"getNumProgramCategories", {}}},          kNumber, 0,  1},
        {effGetProgramNameIndexed, 3, 1, t, 0.0f,  {{"getProgramNameIndexed", {arg(1), arg(3), arg(t)}}}, 1,   0,  0},
        {effCopyProgram, 4, 0, nullptr, 0.0f,      {{"copyProgram", {arg(4)}}},                       1,       0,  0},
        {effConnectInput, 1, 0, nullptr, 0.0f,     {{"connectInput", {arg(1), arg(false)}}},          1,       1,  1},
        {effConnectInput, 0, -1, nullptr, 0.0f,    {{"connectInput", {arg(0), arg(true)}}},           1,       1,  1},
        {effConnectOutput, 1, 5, nullptr, 0.0f,    {{"connectOutput", {arg(1), arg(true)}}},          1,       1,  1},
        {effConnectOutput, 9, 0, nullptr, 0.0f,    {{"connectOutput", {arg(9), arg(false)}}},         1,       1,  1},
        {effGetInputProperties, 1, 0, t, 0.0f,     {{"getInputProperties", {arg(1), arg(t)}}},        1,       0,  0},
        {effGetOutputProperties, 0, 0, t, 0.0f,    {{"getOutputProperties", {arg(0), arg(t)}}},       1,       0,  0},
        {effGetPlugCategory, 0, 0, nullptr, 0.0f,  {{"getPlugCategory", {}}},                         kNumber, 0,  0},
        {effGetCurrentPosition, 0, 0, nullptr, 0.0f, {{"getCurrentPosition", {}}},                    kNumber, 0,  0},
        {effGetDestinationBuffer, 0, 0, nullptr, 0.0f, {{"getDestinationBuffer", {}}},                wide,    0,  0},
        {effOfflineNotify, 0, 3, t, 0.0f,          {{"offlineNotify", {arg(t), arg(3), arg(false)}}}, 1,       0,  0},
        {effOfflineNotify, 1, 3, t, 0.0f,          {{"offlineNotify", {arg(t), arg(3), arg(true)}}},  1,       0,  0},
        {effOfflinePrepare, 0, 2, t, 0.0f,         {{"offlinePrepare", {arg(t), arg(2)}}},            1,       0,  0},
        {effOfflineRun, 0, 2, t, 0.0f,             {{"offlineRun", {arg(t), arg(2)}}},                1,       0,  0},
        {effProcessVarIo, 0, 0, t, 0.0f,           {{"processVarIo", {arg(t)}}},                      1,       0,  0},
        // value carries a pointer here, at full width on 64-bit targets.
        {effSetSpeakerArrangement, 0, wide, t, 0.0f, {{"setSpeakerArrangement", {arg(widePointer()), arg(t)}}}, 1, 0, 0},
        {effSetBlockSizeAndSampleRate, 0, 512, nullptr, 96000.0f,
                                                   {{"setBlockSizeAndSampleRate", {arg(512), arg(96000.0f)}}}, 1, 1, 1},
        {effSetBypass, 0, 1, nullptr, 0.0f,        {{"setBypass", {arg(true)}}},                      1,       0,  0},
        {effSetBypass, 0, 0, nullptr, 0.0f,        {{"setBypass", {arg(false)}}},                     1,       0,  0},
        {effSetBypass, 0, -1, nullptr, 0.0f,       {{"setBypass", {arg(true)}}},                      1,       0,  0},
        {effGetEffectName, 0, 0, t, 0.0f,          {{"getEffectName", {arg(t)}}},                     1,       0,  0},
        {effGetErrorText, 0, 0, t, 0.0f,           {{"getErrorText", {arg(t)}}},                      1,       0,  0},
        {effGetVendorString, 0, 0, t, 0.0f,        {{"getVendorString", {arg(t)}}},                   1,       0,  0},
        {effGetProductString, 0, 0, t, 0.0f,       {{"getProductString", {arg(t)}}},                  1,       0,  0},
        {effGetVendorVersion, 0, 0, nullptr, 0.0f, {{"getVendorVersion", {}}},                        kNumber, 0,  0},
        {effVendorSpecific, 1, 2, t, 0.25f,        {{"vendorSpecific", {arg(1), arg(2), arg(t), arg(0.25f)}}}, kNumber, 0, 0},
        {effCanDo, 0, 0, t, 0.0f,                  {{"canDo", {arg(t)}}},                             kNumber, 0,  0},
        {effGetTailSize, 0, 0, nullptr, 0.0f,      {{"getTailSize", {}}},                             kNumber, 0,  0},
        {effIdle, 0, 0, nullptr, 0.0f,             {{"idle", {}}},                                    kNumber, 0,  0},
        {effGetIcon, 0, 0, nullptr, 0.0f,          {{"getIcon", {}}},                                 wide,    0,  0},
        {effSetViewPosition, 10, 20, nullptr, 0.0f, {{"setViewPosition", {arg(10), arg(20)}}},        1,       0,  0},
        {effGetParameterProperties, 6, 0, t, 0.0f, {{"getParameterProperties", {arg(6), arg(t)}}},    1,       0,  0},
        {effKeysRequired, 0, 0, nullptr, 0.0f,     {{"keysRequired", {}}},                            0,       1,  1},
        {effGetVstVersion, 0, 0, nullptr, 0.0f,    {{"getVstVersion", {}}},                           kNumber, 0,  2},
        {-1, 0, 0, t, 0.0f,                        {},                                                0,       0,  0},
        {kMin, 0, 0, t, 0.0f,                      {},                                                0,       0,  0},
        {kNumEffOpcodes, 0, 0, t, 0.0f,            {},                                                0,       0,  0},
        {60, 1, 1, t, 1.0f,                        {},                                                0,       0,  0},
        {kMax, 0, 0, t, 0.0f,                      {},                                                0,       0,  0},
    };
    // clang-format on
    return rows;
}

// Text for failure traces. The ptr shows only as present or null, since its address changes from
// run to run.
std::string describe(const Row& row) {
    return "opcode " + std::to_string(row.opcode) + ", index " + std::to_string(row.index) + ", value " +
           std::to_string(row.value) + (row.ptr ? ", ptr" : ", null ptr");
}

// Goes through the descriptor's function pointer, as a host does, instead of calling a member.
// This exercises the conversion of index, value and opt on their way to each operation.
VstIntPtr dispatchThroughRecord(PluginEffect& effect, const Row& row) {
    AEffect* record = effect.getDescriptor();
    return record->dispatcher(record, row.opcode, row.index, row.value, row.ptr, row.opt);
}

// Each row runs twice, each time with a fresh effect and log so calls never carry over. The answer
// must match answerToYes or answerToNo, and the call list must match in both passes. Routing
// therefore never depends on what an operation answers.
TEST(Dispatcher, RoutesEachOpcodeToItsOperationAndShapesItsAnswer) {
    for (const Row& row : opcodeTable()) {
        SCOPED_TRACE(describe(row));
        for (const bool yes : {true, false}) {
            SCOPED_TRACE(yes ? "operations say yes" : "operations say no");
            std::vector<Call> log;
            RecordingEffect effect(log);
            // The 0.5 is the level getVu reports, which the dispatcher turns into 16383. The other
            // values are the yes answers for flag, number and pointer operations.
            if (yes) effect.answers = {true, kNumber, kWidePattern, 0.5f};
            EXPECT_EQ(dispatchThroughRecord(effect, row), yes ? row.answerToYes : row.answerToNo);
            EXPECT_EQ(log, row.calls);
        }
    }
}

// A fresh built instance for each row, so a program, chunk or name set by one row cannot reach the
// next. Only the answer is checked here, not what is written to hostText.
TEST(Dispatcher, TheBuiltPlugInGivesTheFrameworkAnswerOrItsOwnToEveryOpcode) {
    for (const Row& row : opcodeTable()) {
        SCOPED_TRACE(describe(row));
        // Zeroing first leaves every byte after "Host text" at zero. strcpy needs at least ten
        // bytes, the nine characters and the terminator.
        std::memset(hostText, 0, sizeof hostText);
        std::strcpy(hostText, "Host text");
        auto plugin = newPluginInstance();
        ASSERT_EQ(plugin->error(), CreateError::kNone);
        EXPECT_EQ(plugin->dispatch(row.opcode, row.index, row.value, row.ptr, row.opt), row.finished);
    }
}

// The expected answers follow from scaling by 32767, truncating toward zero and keeping the low 32
// bits. For example, 70000 gives 2293690000, and 2293690000 - 4294967296 = -2001277296. -0.5 gives
// -16383, not -16384, so rounding is toward zero and not down.
TEST(Dispatcher, ScalesTheVuLevelAndTruncatesItForEveryFloat) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float level;
        VstIntPtr answer;
    } cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {0.5f, 16383},  // 16383.5 toward zero
        {-0.5f, -16383},
        {1.0f, 32767},
        {65536.0f, 2147418112},
        {70000.0f, -2001277296},  // 2293690000 wraps in 32 bits
        {1.0e10f, -1644946432},   // 327670000000000: low 32 bits of the 64-bit integer
        {-1.0e10f, 1644946432},
        {std::nanf(""), 0},  // beyond every integer: all low bits zero
        {inf, 0},
        {-inf, 0},
        {1.0e30f, 0},
        {-std::numeric_limits<float>::max(), 0},
    };
    // A fresh effect per level. Only the VU answer is set, so every other answer stays at its no
    // value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        std::vector<Call> log;
        RecordingEffect effect(log);
        effect.answers.vu = c.level;
        AEffect* record = effect.getDescriptor();
        EXPECT_EQ(record->dispatcher(record, effGetVu, 0, 0, nullptr, 0.0f), c.answer);
    }
}

// Two paths to effClose. Calling the member dispatcher runs close and answers 0, leaving
// destruction to the end of the scope. The descriptor's dispatcher runs close, deletes the effect
// itself and answers 1. Both must log close before the destructor.
TEST(Dispatcher, CloseRunsCloseBeforeTheEffectIsDeletedAndAnswersOne) {
    std::vector<Call> log;
    {
        RecordingEffect effect(log);
        // The member dispatcher does not delete, so the effect on the stack is destroyed once, at
        // the closing brace.
        EXPECT_EQ(effect.dispatcher(effClose, 0, 0, nullptr, 0.0f), 0) << "the dispatcher alone answers 0";
    }
    const std::vector<Call> closeThenDestroy{{"close", {}}, {"~RecordingEffect", {}}};
    EXPECT_EQ(log, closeThenDestroy);

    log.clear();
    // Made with new because effClose through the descriptor deletes it. The effect must not be
    // used or deleted after the next dispatch.
    auto* effect = new RecordingEffect(log);
    AEffect* record = effect->getDescriptor();
    EXPECT_EQ(record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(log, closeThenDestroy);

    // The built plug-in must give the descriptor path's answer of 1 as well.
    auto plugin = newPluginInstance();
    ASSERT_EQ(plugin->error(), CreateError::kNone);
    EXPECT_EQ(plugin->close(), 1);
}

// Records its calls into the effect's log and answers with a marker.
class RecordingEditor : public PluginEditor {
public:
    // Holds a reference, so the log must outlive the editor. In each case below the log is
    // declared before the effect that deletes the editor.
    explicit RecordingEditor(std::vector<Call>& log) : log_(log) {}
    // The comma operator logs first and then answers the marker. 11 and -12 differ from every
    // framework answer, so a marker reaching the host proves the editor's value passed through,
    // sign included.
    VstIntPtr getRect(void* rect) override { return log_.push_back({"editor getRect", {arg(rect)}}), 11; }
    VstIntPtr open(void* parentWindow) override { return log_.push_back({"editor open", {arg(parentWindow)}}), -12; }
    void close() override { log_.push_back({"editor close", {}}); }
    void idle() override { log_.push_back({"editor idle", {}}); }

private:
    std::vector<Call>& log_;
};

// With an editor attached, getRect and open hand over ptr and pass the editor's answer on. Close
// and idle reach the editor and answer 0. Draw, mouse, key, top and sleep still reach nothing.
// Without an editor, the opcode table shows every editor opcode calling nothing.
TEST(Dispatcher, HandsEditorOpcodesToAnAttachedEditor) {
    char* const t = hostText;
    const struct {
        std::int32_t opcode;
        std::vector<Call> calls;
        VstIntPtr answer;
    } cases[] = {
        {effEditGetRect, {{"editor getRect", {arg(t)}}}, 11},
        {effEditOpen, {{"editor open", {arg(t)}}}, -12},
        {effEditClose, {{"editor close", {}}}, 0},
        {effEditIdle, {{"editor idle", {}}}, 0},
        {effEditDraw, {}, 0},
        {effEditMouse, {}, 0},
        {effEditKey, {}, 0},
        {effEditTop, {}, 0},
        {effEditSleep, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opcode);
        std::vector<Call> log;
        RecordingEffect effect(log);
        // Ownership passes to the effect. The log outlives the effect, so the editor's reference
        // stays valid until the effect deletes it.
        effect.attachEditor(new RecordingEditor(log));  // the effect deletes it
        AEffect* record = effect.getDescriptor();
        EXPECT_EQ(record->dispatcher(record, c.opcode, 0, 0, t, 0.0f), c.answer);
        EXPECT_EQ(log, c.calls);
    }
}

// One combined call must be logged, and neither single-setter override may run. The getters must
// then report the values exactly as given, zero and negatives included. This shows nothing is
// clamped on the way.
TEST(Dispatcher, StoresBlockSizeAndSampleRateTogetherWithoutTheSingleSetters) {
    const struct {
        std::int32_t size;
        float rate;
    } cases[] = {{512, 96000.0f}, {0, 0.0f}, {-1, -44100.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<Call> log;
        RecordingEffect effect(log);
        AEffect* record = effect.getDescriptor();
        EXPECT_EQ(record->dispatcher(record, effSetBlockSizeAndSampleRate, 0, c.size, nullptr, c.rate), 1);
        const std::vector<Call> onlyTheCombinedCall{{"setBlockSizeAndSampleRate", {arg(c.size), arg(c.rate)}}};
        EXPECT_EQ(log, onlyTheCombinedCall) << "overrides of setBlockSize and setSampleRate must not run";
        EXPECT_EQ(effect.getBlockSize(), c.size);
        EXPECT_EQ(effect.getSampleRate(), c.rate);
    }
}

// Nothing but the framework's defaults.
class PlainEffect : public PluginEffectEx {
public:
    // Overrides only process, so every other answer, the plug category among them, comes from the
    // framework.
    PlainEffect() : PluginEffectEx(nullptr, 1, 1) {}
    void process(float**, float**, std::int32_t) override {}
};

// Only the synth flag decides the category. Setting other flags leaves it unknown, and clearing
// the synth flag returns it to unknown.
TEST(Dispatcher, AnswersThePlugCategoryFromTheSynthFlag) {
    PlainEffect effect;
    AEffect* record = effect.getDescriptor();
    const auto category = [&] { return record->dispatcher(record, effGetPlugCategory, 0, 0, nullptr, 0.0f); };
    EXPECT_EQ(category(), kPlugCategUnknown);
    effect.setCanMono(true);
    effect.setNoSoundInStop(true);
    EXPECT_EQ(category(), kPlugCategUnknown) << "other flags leave the category unknown";
    effect.setIsSynth(true);
    EXPECT_EQ(category(), kPlugCategSynth);
    effect.setIsSynth(false);
    EXPECT_EQ(category(), kPlugCategUnknown);
}

TEST(Dispatcher, FinishedEffectLeavesTheBuffersOfTextQueriesUntouched) {
    struct {
        std::int32_t opcode;
        std::int32_t index;
    } const cases[] = {
        {effGetEffectName, 0},    {effGetErrorText, 0},          {effGetVendorString, 0}, {effGetProductString, 0},
        {effString2Parameter, 1}, {effGetProgramNameIndexed, 0}, {effCanDo, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opcode);
        unsigned char buffer[kVstMaxErrorTextLen];  // the largest of these texts
        // A pattern that changes from byte to byte, so a written text or terminator anywhere in
        // the buffer breaks the comparison. The product wraps modulo 256 through the cast.
        for (std::size_t i = 0; i < sizeof buffer; ++i) buffer[i] = static_cast<unsigned char>(i * 37u + 1u);
        unsigned char before[sizeof buffer];
        std::memcpy(before, buffer, sizeof buffer);

        auto plugin = newPluginInstance();
        ASSERT_EQ(plugin->error(), CreateError::kNone);
        // These opcodes must answer 0 as well as leave the buffer alone.
        EXPECT_EQ(plugin->dispatch(c.opcode, c.index, 0, buffer, 0.0f), 0);
        for (std::size_t i = 0; i < sizeof buffer; ++i) {
            ASSERT_EQ(buffer[i], before[i]) << "byte " << i;
        }
    }
}

// Moves to program 2 first, so a request that fell back to program 0 would show as a change. It
// then snapshots the name and every parameter so out-of-range requests can be checked against
// them.
TEST(Dispatcher, FinishedEffectIgnoresProgramsBeyondItsCount) {
    auto plugin = newPluginInstance();
    ASSERT_EQ(plugin->error(), CreateError::kNone);
    plugin->dispatch(effSetProgram, 0, 2);
    const std::string name = plugin->programName();
    std::vector<float> parameters;
    for (std::int32_t i = 0; i < kNumParams; ++i) parameters.push_back(plugin->getParameter(i));

    // Every number from kNumPrograms up, as far as the largest 32-bit value, must answer 0 and
    // leave the program number, name and parameters as they were.
    for (const VstIntPtr program : {kNumPrograms, kNumPrograms + 1, 1000, std::numeric_limits<std::int32_t>::max()}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(plugin->dispatch(effSetProgram, 0, program), 0);
        EXPECT_EQ(plugin->dispatch(effGetProgram), 2);
        EXPECT_EQ(plugin->programName(), name);
        for (std::int32_t i = 0; i < kNumParams; ++i)
            EXPECT_EQ(plugin->getParameter(i), parameters[static_cast<std::size_t>(i)]);
    }
    // The last valid program is still accepted afterwards, so the earlier requests left the setter
    // working.
    EXPECT_EQ(plugin->dispatch(effSetProgram, 0, kNumPrograms - 1), 0);
    EXPECT_EQ(plugin->dispatch(effGetProgram), kNumPrograms - 1);
    EXPECT_EQ(plugin->dispatch(effSetProgram, 0, -1), 0);
    EXPECT_EQ(plugin->dispatch(effGetProgram), -1) << "a negative number passes the guard";
}

}  // namespace
}  // namespace zandrel::test
