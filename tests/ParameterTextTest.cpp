// Names, value texts and labels as a host requests them: through the record's
// dispatcher, into guarded buffers of the capacity the interface names.
#include "tests/support/EffectProbe.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/TestPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace zandrel::test {
namespace {

// Drives the name, display and label requests through an effect's dispatcher and checks every byte
// they leave. ask() hands the dispatcher a GuardedBuffer of the request's capacity, pre-filled
// with kFill and bounded by kGuard bytes, then keeps the answer, a copy of the whole buffer and
// the guard status. expectText demands the text, one terminator and fill everywhere after it;
// expectUntouched demands fill throughout. Loaded instances reach states the way a host does,
// through programs and parameters, while TextProbe writes the effect's fields directly to reach
// values no parameter produces. kMinInt and kMaxInt are the extremes used as operations and
// indices.
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
// Fill and guard differ, so a buffer byte that was never written can be told apart from the guards
// around it.
constexpr char kFill = '\xA5';
constexpr char kGuard = '\x5A';

// One text request: the dispatcher opcode, a word for the failure trace, and the buffer capacity
// the interface names for it.
struct Request {
    std::int32_t opcode;
    const char* what;
    std::size_t capacity;
};
constexpr Request kName{effGetParamName, "name", kVstMaxParamNameLen};
constexpr Request kDisplay{effGetParamDisplay, "display", kVstMaxParamDisplayLen};
constexpr Request kLabel{effGetParamLabel, "label", kVstMaxParamLabelLen};

// What one request left in its buffer, every byte of it.
struct Reply {
    // The dispatcher's return value; every text request here is expected to return 0.
    VstIntPtr answer;
    // The whole buffer, including the fill bytes after any terminator.
    std::vector<char> bytes;
    bool guardsIntact;
};

// Each call gets a fresh buffer, so a reply never sees bytes left over from an earlier request.
Reply ask(AEffect* effect, const Request& request, std::int32_t index) {
    // The bound changes nothing here; it spares GCC 12 a wrapped size to warn about.
    GuardedBuffer<char> buffer(std::min(request.capacity, kVstMaxParamDisplayLen), kFill, kGuard);
    // Value and opt are zero; only the opcode, index and buffer matter to these requests.
    const VstIntPtr answer = effect->dispatcher(effect, request.opcode, index, 0, buffer.data(), 0.0f);
    // The bytes are copied out before the GuardedBuffer goes out of scope.
    return {answer, std::vector<char>(buffer.data(), buffer.data() + buffer.size()), buffer.guardsIntact()};
}

// The text and its terminator, and not one byte more.
void expectText(const Reply& reply, const std::string& expected) {
    EXPECT_EQ(reply.answer, 0);
    // Asserting here stops before the byte comparison, which would otherwise report a spill as a
    // text mismatch.
    ASSERT_TRUE(reply.guardsIntact) << "wrote beyond the buffer";
    // The text and its terminator must fit: a text of size n needs at least n + 1 bytes.
    ASSERT_LT(expected.size(), reply.bytes.size());
    std::vector<char> wanted(expected.begin(), expected.end());
    wanted.push_back('\0');
    // For "   dB" in a buffer of capacity N this gives the five characters, a zero byte and then N
    // - 6 fill bytes.
    wanted.resize(reply.bytes.size(), kFill);
    // Comparing as strings keeps embedded zero and fill bytes, so a failure shows the whole
    // buffer, not only the text up to the terminator.
    EXPECT_EQ(std::string(reply.bytes.begin(), reply.bytes.end()), std::string(wanted.begin(), wanted.end()));
}

void expectUntouched(const Reply& reply) {
    EXPECT_EQ(reply.answer, 0);
    EXPECT_TRUE(reply.guardsIntact);
    // Every byte is still fill: the effect wrote nothing, not even an empty string's terminator.
    EXPECT_EQ(std::string(reply.bytes.begin(), reply.bytes.end()), std::string(reply.bytes.size(), kFill));
}

// A BitwiseEffect whose fields a test sets to values no parameter reaches.
class TextProbe : public EffectProbe {
public:
    // Each setter returns the probe, so one statement can chain several fields.
    TextProbe& withOperation(std::int32_t value) {
        fields().operation = value;
        return *this;
    }
    TextProbe& withMask(std::uint16_t pattern) {
        // The field is signed; the cast keeps the 16-bit pattern, so 0xFFFF is stored as -1.
        fields().mask = static_cast<std::int16_t>(pattern);
        return *this;
    }
    TextProbe& withBitCount(std::int8_t value) {
        fields().bitCount = value;
        return *this;
    }
    TextProbe& withStreamMode(std::int32_t value) {
        fields().streamMode = value;
        return *this;
    }
    TextProbe& withZeroCorrect(std::uint8_t value) {
        fields().zeroCorrect = value;
        return *this;
    }
    TextProbe& withGains(float dryGain, float wetGain, float masterGain) {
        fields().dry = dryGain;
        fields().wet = wetGain;
        fields().master = masterGain;
        return *this;
    }
    // The descriptor whose dispatcher ask() calls.
    AEffect* effect() { return getDescriptor(); }
};

// The four states, each reached as a host reaches it; C both by its program
// and by parameter values.
struct State {
    // The trace label for the state.
    const char* what;
    // Picks the display column and, below 2, the A and B name.
    std::size_t column;  // 0 to 3: A to D
    // Brings a freshly created instance into the state.
    void (*reach)(host::PluginInstance&);
};

// One parameter's texts in every state: the name in A and B, in C and D, the
// display in A to D, and the label in all four.
struct ParamRow {
    // Name shown in states A and B.
    const char* nameAB;
    // Name shown in states C and D; only parameter 0 differs between the two.
    const char* nameCD;
    std::array<const char*, 4> displays;
    const char* label;
};

TEST(ParameterText, StatesAThroughDGiveEveryNameDisplayAndLabel) {
    // C appears twice so the same column is checked once as reached by program 4 and once as
    // reached by parameter values.
    const State states[] = {
        {"A: as constructed", 0, [](host::PluginInstance&) {}},
        {"B: program 2", 1, [](host::PluginInstance& p) { p.dispatch(effSetProgram, 0, 2); }},
        {"C: program 4", 2, [](host::PluginInstance& p) { p.dispatch(effSetProgram, 0, 4); }},
        // 0.8 * 5.2 truncates to operation 4; 1/16 * 16 is bit count 1.
        {"C: by parameters", 2,
         [](host::PluginInstance& p) {
             p.setParameter(kParamOperator, 0.8f);
             p.setParameter(kParamBits, 0.0625f);
             // Dry 0 and wet 1 are the gains program 4 writes, so both routes to C expect the same
             // texts.
             p.setParameter(kParamDry, 0.0f);
             p.setParameter(kParamWet, 1.0f);
         }},
        // 1.0 * 5.2 is operation 5, 3/16 * 16 bit count 3, 1.0 * 2.4 stream mode 2.
        {"D: by parameters", 3,
         [](host::PluginInstance& p) {
             p.setParameter(kParamOperator, 1.0f);
             p.setParameter(kParamBits, 0.1875f);
             // Dry 0.5 shows as 20 * log10(0.5) = -6.02059 dB and wet 0.25 as -12.0411 dB.
             p.setParameter(kParamDry, 0.5f);
             p.setParameter(kParamWet, 0.25f);
             // 20 * log10(0.1) = -20 dB, the D master display.
             p.setParameter(kParamMaster, 0.1f);
             p.setParameter(kParamZeroCorrect, 0.0f);
             // Zero correction 0 shows Off; stream 1.0 becomes mode 2, shown as From Right.
             p.setParameter(kParamStream, 1.0f);
         }},
    };
    // clang-format off
    const std::array<ParamRow, kNumParams> rows{{
        // name in A and B, name in C and D, display in A, B, C and D, label
        {" Bitstream", " Distance", {"      0",  "   7FFF",  "      1",       "      3"},      ""},
        {"  Dry Mix",  "  Dry Mix", {"0.000000", "  -oo   ", "  -oo   ",      "-6.02059"},     "   dB"},
        {"  Wet Mix",  "  Wet Mix", {"  -oo   ", "0.000000", "0.000000",      "-12.0411"},     "   dB"},
        {" Operator",  " Operator", {"      XOR", "      AND", "  Shift Right", "  Roll Left"}, ""},
        {" 0-Correct", " 0-Correct", {"      On", "      On", "      On",      "      Off"},    ""},
        {" 1-Stream",  " 1-Stream", {"      Off", "      Off", "      Off",    "  From Right"}, ""},
        {"  Master",   "  Master",  {"0.000000", "0.000000", "0.000000",      "-20.0000"},     "   dB"},
    }};
    // clang-format on
    for (const State& state : states) {
        SCOPED_TRACE(state.what);
        // A new instance per state, so no state inherits settings from the one before.
        auto plugin = newPluginInstance();
        ASSERT_EQ(plugin->error(), host::CreateError::kNone);
        state.reach(*plugin);
        for (std::int32_t index = 0; index < kNumParams; ++index) {
            SCOPED_TRACE(testing::Message() << "parameter " << index);
            const ParamRow& row = rows[static_cast<std::size_t>(index)];
            // Columns 0 and 1 are A and B; in C and D parameter 0 is named Distance instead of
            // Bitstream.
            const char* name = state.column < 2 ? row.nameAB : row.nameCD;
            for (const auto& [request, expected] :
                 {std::pair{kName, name}, std::pair{kDisplay, row.displays[state.column]},
                  std::pair{kLabel, row.label}}) {
                SCOPED_TRACE(request.what);
                // Name, display and label are each requested for every parameter in every state.
                expectText(ask(plugin->effect(), request, index), expected);
            }
        }
    }
}

// The mask and the bit count are set to different values in every row, so
// showing the wrong one of the two fails.
TEST(ParameterText, BitsShowTheMaskPatternOrTheSignedCountBySignedOperation) {
    // An operation, the mask and bit count written to the fields, and the name and display
    // expected for parameter 0.
    struct Row {
        std::int32_t operation;
        std::uint16_t mask;
        std::int8_t bitCount;
        const char* name;
        const char* display;
    };
    // Negative operations show the mask as hex without leading zeros, while kNumOperations and
    // kMaxInt show the count. This is what a signed comparison of the operation gives, since the
    // two large values must not fall back to the mask.
    const Row rows[] = {
        {kOpXor, 0xFFFF, 2, " Bitstream", "   FFFF"},
        {kOpAnd, 0x8000, 2, " Bitstream", "   8000"},
        {kOpOr, 0xF000, 2, " Bitstream", "   F000"},
        {kOpXor, 0x00FF, 2, " Bitstream", "     FF"},
        {kOpXor, 0x000F, 2, " Bitstream", "      F"},
        {kOpXor, 0x0ABC, 2, " Bitstream", "    ABC"},
        {-1, 0x1234, 2, " Bitstream", "   1234"},
        {kMinInt, 0xBEEF, 2, " Bitstream", "   BEEF"},
        {kOpShiftLeft, 0x1234, 0, " Distance", "      0"},
        {kOpShiftRight, 0x1234, 16, " Distance", "      16"},
        {kOpRollLeft, 0x1234, -1, " Distance", "      -1"},
        {kOpShiftLeft, 0x1234, 127, " Distance", "      127"},
        {kOpShiftRight, 0x1234, -128, " Distance", "      -128"},
        {kNumOperations, 0x1234, 16, " Distance", "      16"},
        {kMaxInt, 0x1234, 5, " Distance", "      5"},
    };
    for (const Row& row : rows) {
        // std::dec restores decimal for the count, and int{} makes the int8 print as a number
        // rather than a character.
        SCOPED_TRACE(testing::Message() << "operation " << row.operation << ", mask 0x" << std::hex << row.mask
                                        << std::dec << ", bit count " << int{row.bitCount});
        TextProbe probe;
        probe.withOperation(row.operation).withMask(row.mask).withBitCount(row.bitCount);
        expectText(ask(probe.effect(), kName, kParamBits), row.name);
        expectText(ask(probe.effect(), kDisplay, kParamBits), row.display);
        // Parameter 0 has an empty label whichever text it shows.
        expectText(ask(probe.effect(), kLabel, kParamBits), "");
    }
}

TEST(ParameterText, UnknownOperationOrStreamModeLeavesItsDisplayUntouched) {
    // The unary plus promotes the constant, so every element of the braced list has the same type.
    for (std::int32_t operation : {+kNumOperations, kNumOperations + 1, -1, kMinInt, kMaxInt}) {
        SCOPED_TRACE(testing::Message() << "operation " << operation);
        TextProbe probe;
        probe.withOperation(operation);
        // An operation outside the table leaves the display buffer as it was, while the name is
        // still written.
        expectUntouched(ask(probe.effect(), kDisplay, kParamOperator));
        expectText(ask(probe.effect(), kName, kParamOperator), " Operator");
    }
    for (std::int32_t streamMode : {+kNumStreamModes, -1, kMinInt, kMaxInt}) {
        SCOPED_TRACE(testing::Message() << "stream mode " << streamMode);
        TextProbe probe;
        probe.withStreamMode(streamMode);
        expectUntouched(ask(probe.effect(), kDisplay, kParamStream));
        expectText(ask(probe.effect(), kName, kParamStream), " 1-Stream");
    }
}

TEST(ParameterText, IndexOutsideTheParametersLeavesNameAndDisplayAndEmptiesTheLabel) {
    auto plugin = newPluginInstance();
    ASSERT_EQ(plugin->error(), host::CreateError::kNone);
    // The indices just past the last parameter, negative ones and both extremes.
    for (std::int32_t index : {+kNumParams, kNumParams + 1, -1, 1000, kMinInt, kMaxInt}) {
        SCOPED_TRACE(testing::Message() << "index " << index);
        expectUntouched(ask(plugin->effect(), kName, index));
        expectUntouched(ask(plugin->effect(), kDisplay, index));
        // An index outside the parameters still gets a label, the empty string with its
        // terminator.
        expectText(ask(plugin->effect(), kLabel, index), "");
    }
}

// Values the parameters never produce still give the texts the fields imply.
TEST(ParameterText, GateAndGainsShowEveryValueTheirFieldsHold) {
    // Field values outside what the parameters produce, and the four displays expected from them.
    struct Row {
        std::uint8_t zeroCorrect;
        float dry, wet, master;
        std::array<const char*, 4> displays;  // gate, dry, wet, master
    };
    // A NaN gain must still show as -oo.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Any non-zero zero-correct byte shows On. Gains at or below zero, -0.0 and NaN show -oo,
    // while 2.0 shows 20 * log10(2) = 6.020599 dB and 0.001 shows -60 dB.
    const Row rows[] = {
        {2, -0.5f, -0.0f, 2.0f, {"      On", "  -oo   ", "  -oo   ", "6.020599"}},
        {255, nan, 1.0f, 0.001f, {"      On", "  -oo   ", "0.000000", "-60.0000"}},
        {0, 0.25f, 0.0f, -1.0f, {"      Off", "-12.0411", "  -oo   ", "  -oo   "}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "zeroCorrect " << unsigned{row.zeroCorrect} << ", dry " << describe(row.dry)
                                        << ", wet " << describe(row.wet) << ", master " << describe(row.master));
        TextProbe probe;
        probe.withZeroCorrect(row.zeroCorrect).withGains(row.dry, row.wet, row.master);
        const std::int32_t indices[] = {kParamZeroCorrect, kParamDry, kParamWet, kParamMaster};
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "parameter " << indices[i]);
            expectText(ask(probe.effect(), kDisplay, indices[i]), row.displays[i]);
        }
        for (std::int32_t gain : {kParamDry, kParamWet, kParamMaster})
            expectText(ask(probe.effect(), kLabel, gain), "   dB");
    }
}

}  // namespace
}  // namespace zandrel::test
