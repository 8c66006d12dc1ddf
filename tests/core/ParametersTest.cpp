// Normalised parameter values to effect state and back, checked against exact
// tables: the step floats, the masks as hex literals, the readings as bit patterns.
#include "tests/support/CoreProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zandrel::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

// Both helpers step one representable float away from x: below() toward minus infinity and above()
// toward plus infinity. The tests use them to probe the float just before or after a threshold,
// where a rounding slip would show.
float below(float x) { return std::nextafter(x, -kInf); }
float above(float x) { return std::nextafter(x, kInf); }

// A table row that pairs a selected integer with the smallest float that selects it. The float
// just below `from` must still select value - 1.
struct Step {
    std::int32_t value;
    float from;  // the first float that selects it
};

// Scales as exact decimals of the floats 5.2f and 2.4f.
constexpr double kExactOperationScale = 5.19999980926513671875;
// checkSteps multiplies the table floats by these doubles in double precision. That makes each
// table self-checking: `from` times the scale reaches the step, and its predecessor times the
// scale does not.
constexpr double kExactStreamScale = 2.400000095367431640625;

// Six operations at thresholds near k / 5.2. For example, 0.192307711f times the exact 5.2f is at
// least 1, while the float below it gives less than 1.
constexpr std::array<Step, kNumOperations> kOperationSteps{
    {{0, 0.0f}, {1, 0.192307711f}, {2, 0.384615421f}, {3, 0.576923132f}, {4, 0.769230843f}, {5, 0.961538553f}}};
// Three stream modes at thresholds near 1 / 2.4 and 2 / 2.4, checked against the exact 2.4f in the
// same way as the operation steps.
constexpr std::array<Step, kNumStreamModes> kStreamSteps{{{0, 0.0f}, {1, 0.416666657f}, {2, 0.833333313f}}};

// n ones from the least and from the most significant bit, n = 0..16.
constexpr std::array<std::uint16_t, 17> kRunFromRight{0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F,
                                                      0x003F, 0x007F, 0x00FF, 0x01FF, 0x03FF, 0x07FF,
                                                      0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};
// Index n is the bit count. kRunFromRight[n] is n low ones and kRunFromLeft[n] is the same run
// against the top bit, so n = 4 gives 0x000F in one table and 0xF000 in the other.
constexpr std::array<std::uint16_t, 17> kRunFromLeft{0x0000, 0x8000, 0xC000, 0xE000, 0xF000, 0xF800,
                                                     0xFC00, 0xFE00, 0xFF00, 0xFF80, 0xFFC0, 0xFFE0,
                                                     0xFFF0, 0xFFF8, 0xFFFC, 0xFFFE, 0xFFFF};

// The bit count n reads as the float nearest n * 0.0629f, n = 0..16.
constexpr std::array<std::uint32_t, 17> kBitCountReadings{
    0x00000000, 0x3D80D1B7, 0x3E00D1B7, 0x3E413A92, 0x3E80D1B7, 0x3EA10625, 0x3EC13A92, 0x3EE16F00, 0x3F00D1B7,
    0x3F10EBEE, 0x3F210625, 0x3F31205C, 0x3F413A92, 0x3F5154C9, 0x3F616F00, 0x3F718937, 0x3F80D1B7};

// Each mode is set to the first float of its step. The asserts then confirm that both values took,
// so a wrong step table surfaces here rather than as an odd mask further on.
void selectModes(CoreProbe& effect, std::int32_t operation, std::int32_t streamMode) {
    effect.setParameter(kParamOperator, kOperationSteps[static_cast<std::size_t>(operation)].from);
    effect.setParameter(kParamStream, kStreamSteps[static_cast<std::size_t>(streamMode)].from);
    ASSERT_EQ(effect.operationValue(), operation);
    ASSERT_EQ(effect.streamModeValue(), streamMode);
}

// The bits parameter reads back as a bit count when any stream mode is on or the operation is 3 or
// above. Otherwise, meaning stream mode 0 with operations 0 to 2, it reads back as the offset
// mask.
bool readsBitCount(std::int32_t operation, std::int32_t streamMode) { return streamMode != 0 || operation >= 3; }
// Among the combinations that read a count, the run starts at the least significant bit in stream
// mode 2 or for operations 3 and up. The remaining count case, stream mode 1 with operations 0 to
// 2, builds from the most significant bit.
bool buildsFromRight(std::int32_t operation, std::int32_t streamMode) { return streamMode == 2 || operation >= 3; }

std::string modes(std::int32_t operation, std::int32_t streamMode) {
    return "operation " + std::to_string(operation) + ", stream mode " + std::to_string(streamMode);
}

// This works for either step table; `field` is a pointer to the CoreProbe getter for that
// parameter. Rows with value 0 skip the checks on the float below, because below(0.0f) is negative
// and no earlier step exists.
template <std::size_t N>
void checkSteps(const std::array<Step, N>& steps, std::int32_t index, double exactScale,
                std::int32_t (CoreProbe::*field)() const) {
    for (const Step& step : steps) {
        SCOPED_TRACE("value " + std::to_string(step.value) + " from " + describe(step.from));
        if (step.value > 0) {
            // These asserts stop the test when the table itself is wrong, since the checks on the
            // effect would then prove nothing.
            ASSERT_GE(static_cast<double>(step.from) * exactScale, step.value) << "the table's float reaches the step";
            ASSERT_LT(static_cast<double>(below(step.from)) * exactScale, step.value) << "and is the first that does";
        }
        // A fresh probe for each row means a value left by an earlier row cannot make a wrong
        // write look right.
        CoreProbe effect;
        effect.setParameter(index, step.from);
        EXPECT_EQ((effect.*field)(), step.value);
        if (step.value > 0) {
            // The same effect is written again with a smaller value, so the step must also move
            // down, not only up.
            effect.setParameter(index, below(step.from));
            EXPECT_EQ((effect.*field)(), step.value - 1) << "the float just below stays on the step before";
        }
    }
    // 1.0 is in neither table, because it lies past the last threshold. It still has to land on
    // the final value rather than one beyond it.
    CoreProbe effect;
    effect.setParameter(index, 1.0f);
    EXPECT_EQ((effect.*field)(), steps.back().value) << "1.0 selects the last value";
}

TEST(OperationParameter, StepsUpAtTheFirstFloatOfEachOperation) {
    checkSteps(kOperationSteps, kParamOperator, kExactOperationScale, &CoreProbe::operationValue);
}

TEST(StreamParameter, StepsUpAtTheFirstFloatOfEachMode) {
    checkSteps(kStreamSteps, kParamStream, kExactStreamScale, &CoreProbe::streamModeValue);
}

// The boundary itself, 0.5, leaves the gate off. Only floats strictly above it, starting with
// above(0.5f), turn it on.
TEST(ZeroCorrectParameter, TurnsTheGateOnOnlyAboveOneHalf) {
    const struct {
        float x;
        std::uint8_t gate;
    } rows[] = {{0.0f, 0}, {0.25f, 0}, {below(0.5f), 0}, {0.5f, 0}, {above(0.5f), 1}, {0.75f, 1}, {1.0f, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(describe(row.x));
        CoreProbe effect;
        // The gate is first forced to the opposite of the expected result. Each row therefore
        // proves the write changed the flag, not that a default happened to match.
        effect.setParameter(kParamZeroCorrect, row.gate ? 0.0f : 1.0f);
        effect.setParameter(kParamZeroCorrect, row.x);
        EXPECT_EQ(effect.zeroCorrectFlag(), row.gate);
    }
}

TEST(GainParameters, StoreTheValueUnchangedAndReadItBack) {
    // The values include -0.0, the smallest subnormal 0x1p-149 and the smallest normal 0x1p-126.
    // The checks compare bits, so -0.0 must not come back as 0.0, which == would accept.
    const float values[] = {0.0f, -0.0f, 0x1p-149f, 0x1p-126f, 0.3f, 0.5f, below(1.0f), 1.0f};
    for (const std::int32_t index : {kParamDry, kParamWet, kParamMaster}) {
        for (const float x : values) {
            SCOPED_TRACE("parameter " + std::to_string(index) + " = " + describe(x));
            CoreProbe effect;
            effect.setParameter(index, x);
            const float field = index == kParamDry   ? effect.dryGain()
                                : index == kParamWet ? effect.wetGain()
                                                     : effect.masterGain();
            EXPECT_EQ(bitsOf(field), bitsOf(x));
            EXPECT_EQ(bitsOf(effect.getParameter(index)), bitsOf(x));
        }
    }
}

// Without a stream mode and with XOR, AND or OR, the mask comes from the
// distance to 0.5 in steps of 2^-16, positive results raised by 2. It reads
// back as (mask + 32768) / 65536, 0x8000 at 0.0 and 0x0000 at 0.5, but a
// positive mask of 3 or more as 2 steps less: the value that sets it again.
TEST(BitsParameter, BuildsAndReadsTheOffsetMaskWithoutAStreamMode) {
    // Example: 0.25 is 16384 steps below 0.5, giving -16384, which is 0xC000. 0.75 is 16384 steps
    // above, and adding 2 gives 0x4002. A half step is dropped toward zero, so 0.5 - 2^-17 gives
    // 0x0000, not 0xFFFF. Near 1.0 the sum passes 0x7FFF: 32767 + 2 gives the pattern 0x8001,
    // which reads 2^-16.
    const struct {
        float x;
        std::uint16_t mask;
        std::int8_t bitCount;
        float reading;
    } rows[] = {
        {0.0f, 0x8000, 0, 0.0f},
        {0.25f, 0xC000, 4, 0.25f},
        {0.5f - 3 * 0x1p-16f, 0xFFFD, 7, 0.5f - 3 * 0x1p-16f},
        {0.5f - 0x1p-16f, 0xFFFF, 7, 0.5f - 0x1p-16f},
        {0.5f - 0x1p-17f, 0x0000, 7, 0.5f},
        {0.5f, 0x0000, 8, 0.5f},
        {0.5f + 0x1p-17f, 0x0000, 8, 0.5f},
        {0.5f + 0x1p-16f, 0x0003, 8, 0.5f + 0x1p-16f},
        {0.5f + 2 * 0x1p-16f, 0x0004, 8, 0.5f + 2 * 0x1p-16f},
        {0.75f, 0x4002, 12, 0.75f},
        {1.0f - 3 * 0x1p-16f, 0x7FFF, 15, 0.5f + 32765 * 0x1p-16f},
        {1.0f - 0x1p-15f, 0x8000, 15, 0.0f},
        {1.0f - 0x1p-16f, 0x8001, 15, 0x1p-16f},
        {1.0f, 0x8000, 16, 0.0f},
    };
    // Stream mode 0 with these three operations is where readsBitCount is false, so every row
    // reads the offset mask.
    for (const std::int32_t operation : {kOpXor, kOpAnd, kOpOr}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(modes(operation, 0) + ", x " + describe(row.x));
            CoreProbe effect;
            selectModes(effect, operation, 0);
            effect.setParameter(kParamBits, row.x);
            EXPECT_EQ(effect.maskPattern(), row.mask);
            EXPECT_EQ(effect.bitCountValue(), row.bitCount);
            EXPECT_EQ(bitsOf(effect.getParameter(kParamBits)), bitsOf(row.reading));
        }
    }
}

// Masks 1 and 2 come only from a run of ones; in the offset form they keep
// the plain reading, so a write-back raises them to 3 and 4.
TEST(BitsParameter, MasksOneAndTwoReadAsTheyAre) {
    // No bits value builds mask 1 or 2, so the mask is written straight into the state. For
    // example, 1 reads 0.5 + 2^-16, and that value builds 0x0003 in the offset table.
    for (const std::int16_t mask : {std::int16_t{1}, std::int16_t{2}}) {
        SCOPED_TRACE(mask);
        CoreProbe effect;
        effect.state().mask = mask;
        EXPECT_EQ(bitsOf(effect.getParameter(kParamBits)), bitsOf(0.5f + static_cast<float>(mask) * 0x1p-16f));
        effect.setParameter(kParamBits, effect.getParameter(kParamBits));
        EXPECT_EQ(effect.maskPattern(), mask + 2);
    }
}

// x = n / 16 must give count n, and the float just below it must give n - 1. The count therefore
// changes exactly at multiples of 1/16, with the run of ones following the count.
TEST(BitsParameter, BuildsARunOfOnesFromTheRightOrTheLeft) {
    for (std::int32_t streamMode = 0; streamMode < kNumStreamModes; ++streamMode) {
        for (std::int32_t operation = 0; operation < kNumOperations; ++operation) {
            if (!readsBitCount(operation, streamMode)) continue;
            const auto& runs = buildsFromRight(operation, streamMode) ? kRunFromRight : kRunFromLeft;
            for (std::int8_t n = 0; n <= 16; ++n) {
                SCOPED_TRACE(modes(operation, streamMode) + ", n " + std::to_string(n));
                CoreProbe effect;
                selectModes(effect, operation, streamMode);
                effect.setParameter(kParamBits, static_cast<float>(n) / 16.0f);
                EXPECT_EQ(effect.bitCountValue(), n);
                // n is int8_t, so it is cast before indexing. The index is never negative because
                // the loop starts at 0.
                EXPECT_EQ(effect.maskPattern(), runs[static_cast<std::uint8_t>(n)]);
                if (n == 0) continue;
                effect.setParameter(kParamBits, below(static_cast<float>(n) / 16.0f));
                EXPECT_EQ(effect.bitCountValue(), n - 1) << "just below n/16";
                EXPECT_EQ(effect.maskPattern(), runs[static_cast<std::size_t>(n - 1)]);
            }
        }
    }
}

// The readings are compared bit for bit with kBitCountReadings, across every mode pair that reads
// a count.
TEST(BitsParameter, ReadsAsTheBitCountInAStreamModeOrForAShift) {
    for (std::int32_t streamMode = 0; streamMode < kNumStreamModes; ++streamMode) {
        for (std::int32_t operation = 0; operation < kNumOperations; ++operation) {
            if (!readsBitCount(operation, streamMode)) continue;
            for (std::size_t n = 0; n <= 16; ++n) {
                SCOPED_TRACE(modes(operation, streamMode) + ", n " + std::to_string(n));
                CoreProbe effect;
                selectModes(effect, operation, streamMode);
                effect.setParameter(kParamBits, static_cast<float>(n) / 16.0f);
                EXPECT_EQ(bitsOf(effect.getParameter(kParamBits)), kBitCountReadings[n]);
            }
        }
    }
    // Count 16 gives 16 × 0.0629 ≈ 1.0064, so the reading is the one value outside 0..1.
    CoreProbe effect;
    selectModes(effect, kOpRollLeft, 0);
    effect.setParameter(kParamBits, 1.0f);
    EXPECT_GT(effect.getParameter(kParamBits), 1.0f) << "16 x 0.0629 lies above the normalised range";
}

// The reading follows the modes of the moment; the fields stay as parameter 0 left them.
TEST(BitsParameter, ReadingFollowsLaterModeChangesWhileTheFieldsStay) {
    // A fresh probe is in operation 0 and stream mode 0, which reads the mask. 0.75 therefore
    // builds the offset mask 0x4002 together with count 12.
    CoreProbe effect;
    effect.setParameter(kParamBits, 0.75f);
    ASSERT_EQ(effect.maskPattern(), 0x4002);
    ASSERT_EQ(effect.bitCountValue(), 12);
    // 0x4002 is a positive mask of 3 or more, so it reads two steps lower: (16384 + 32768) / 65536
    // = 0.75.
    const float maskReading = 0.75f;
    const struct {
        std::int32_t operation;
        std::int32_t streamMode;
        std::uint32_t reading;
    } rows[] = {
        {kOpXor, 1, kBitCountReadings[12]},       {kOpXor, 0, bitsOf(maskReading)},
        {kOpShiftLeft, 0, kBitCountReadings[12]}, {kOpOr, 0, bitsOf(maskReading)},
        {kOpAnd, 2, kBitCountReadings[12]},       {kOpRollLeft, 2, kBitCountReadings[12]},
        {kOpAnd, 0, bitsOf(maskReading)},
    };
    // The rows alternate between count and mask readings. Each mode change has to switch the
    // reading while the stored mask and count stay untouched.
    for (const auto& row : rows) {
        SCOPED_TRACE(modes(row.operation, row.streamMode));
        selectModes(effect, row.operation, row.streamMode);
        EXPECT_EQ(bitsOf(effect.getParameter(kParamBits)), row.reading);
        EXPECT_EQ(effect.maskPattern(), 0x4002);
        EXPECT_EQ(effect.bitCountValue(), 12);
    }
}

TEST(ParameterReadings, ReportOperationModeAndGateOnTheirOwnScales) {
    // The reported values are op / 5 and mode / 2, not the selection thresholds. For example,
    // operation 3 is selected by 0.576923132f but reads 0.6.
    const float operationReadings[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    for (std::size_t op = 0; op < kNumOperations; ++op) {
        SCOPED_TRACE("operation " + std::to_string(op));
        CoreProbe effect;
        effect.setParameter(kParamOperator, kOperationSteps[op].from);
        EXPECT_EQ(bitsOf(effect.getParameter(kParamOperator)), bitsOf(operationReadings[op]));
    }
    const float streamReadings[] = {0.0f, 0.5f, 1.0f};
    for (std::size_t mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE("stream mode " + std::to_string(mode));
        CoreProbe effect;
        effect.setParameter(kParamStream, kStreamSteps[mode].from);
        EXPECT_EQ(bitsOf(effect.getParameter(kParamStream)), bitsOf(streamReadings[mode]));
    }
    CoreProbe effect;
    EXPECT_EQ(bitsOf(effect.getParameter(kParamZeroCorrect)), bitsOf(1.0f)) << "the gate starts on";
    effect.setParameter(kParamZeroCorrect, 0.5f);
    EXPECT_EQ(bitsOf(effect.getParameter(kParamZeroCorrect)), bitsOf(0.0f));
}

// The indices lie one and two past each end of the table, plus a large index and both int32
// extremes.
const std::int32_t kOutsideIndices[] = {-1,
                                        kNumParams,
                                        kNumParams + 1,
                                        1000,
                                        std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max()};

// Each program is loaded and the bits parameter is moved to 0.8 first, so the snapshot is not the
// default state. Comparing after every single write catches any write that leaks into the state.
TEST(ParameterIndices, OutsideTheTableReadZeroAndChangeNothing) {
    for (const std::int32_t program : {0, 1, 4}) {
        CoreProbe effect;
        effect.loadProgram(program);
        effect.setParameter(kParamBits, 0.8f);
        const EffectState before = effect.observed();
        for (const std::int32_t index : kOutsideIndices) {
            SCOPED_TRACE("program " + std::to_string(program) + ", index " + std::to_string(index));
            EXPECT_EQ(bitsOf(effect.getParameter(index)), bitsOf(0.0f));
            for (const float x : {0.0f, 0.5f, 1.0f, 2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
                effect.setParameter(index, x);
                EXPECT_EQ(effect.observed(), before);
            }
        }
    }
}

// One state per way of building the mask and reading it back: the modes at the
// time parameter 0 is set, then the modes it is read in, and a few bit values.
struct StartingState {
    // The build modes are active when the bits parameter is written. The read modes replace them
    // afterwards, so a mask can be read in a different form from the one it was built in.
    std::int32_t buildOperation, buildStream, readOperation, readStream;
    float bits;
    std::string name() const {
        return "built with " + modes(buildOperation, buildStream) + ", read with " + modes(readOperation, readStream) +
               ", x " + describe(bits);
    }
    // The order of calls matters: bits must be written before the read modes are selected, or the
    // build modes would have no effect.
    void apply(CoreProbe& effect) const {
        selectModes(effect, buildOperation, buildStream);
        effect.setParameter(kParamBits, bits);
        selectModes(effect, readOperation, readStream);
        effect.setParameter(kParamDry, 0.3f);
        effect.setParameter(kParamWet, 0.7f);
        effect.setParameter(kParamMaster, 0.9f);
        // Parity spreads both gate states across the set. For example, build operation 1 with read
        // stream 0 is odd, so 0.0 turns the gate off.
        effect.setParameter(kParamZeroCorrect, (buildOperation + readStream) % 2 == 0 ? 1.0f : 0.0f);
    }
};

// Every pairing of build and read modes is combined with each of nine bits values. The values
// include 0.0625 (count 1), 0.5 + 2^-16 (mask 3) and values near 1.0 whose masks pass 0x7FFF.
std::vector<StartingState> allStartingStates() {
    const float bits[] = {0.0f, 0.0625f, 0.3f, 0.5f, 0.5f + 0x1p-16f, 0.75f, 1.0f - 3 * 0x1p-16f, 1.0f - 0x1p-16f,
                          1.0f};
    std::vector<StartingState> states;
    for (std::int32_t bo = 0; bo < kNumOperations; ++bo)
        for (std::int32_t bs = 0; bs < kNumStreamModes; ++bs)
            for (std::int32_t ro = 0; ro < kNumOperations; ++ro)
                for (std::int32_t rs = 0; rs < kNumStreamModes; ++rs)
                    for (const float x : bits) states.push_back({bo, bs, ro, rs, x});
    return states;
}

// Only the first mismatch is reported, with the full state before and after, and the test then
// returns.
TEST(ParameterReadings, WrittenBackLeaveParametersOneToSixAsTheyWere) {
    for (const StartingState& setup : allStartingStates()) {
        CoreProbe effect;
        setup.apply(effect);
        const EffectState before = effect.observed();
        for (std::int32_t index = kParamDry; index <= kParamMaster; ++index) {
            effect.setParameter(index, effect.getParameter(index));
            if (effect.observed() != before) {
                ADD_FAILURE() << setup.name() << ", parameter " << index << ": " << testing::PrintToString(before)
                              << " became " << testing::PrintToString(effect.observed());
                return;
            }
        }
    }
}

// In the count reading the count stays and the mask becomes a run; in the mask
// reading every mask stays but 1 and 2, which rise by 2 (the offset form never
// gives them), and the count follows the reading.
TEST(ParameterReadings, WrittenBackRebuildParameterZeroFromWhatItReports) {
    for (const StartingState& setup : allStartingStates()) {
        SCOPED_TRACE(setup.name());
        CoreProbe effect;
        setup.apply(effect);
        EffectState expected = effect.observed();
        if (readsBitCount(setup.readOperation, setup.readStream)) {
            const auto& runs = buildsFromRight(setup.readOperation, setup.readStream) ? kRunFromRight : kRunFromLeft;
            // In the count reading, the stored count is kept and the mask becomes the run for that
            // count, in the direction the read modes give.
            expected.mask = static_cast<std::int16_t>(runs[static_cast<std::uint8_t>(expected.bitCount)]);
        } else {
            const std::int32_t mask = expected.mask;
            // Example: mask 0x4002 (16386) reports 16384, so the count becomes (16384 + 32768) /
            // 4096 = 12. Mask 0xC000 (-16384) gives 16384 / 4096 = 4. The sum is never negative,
            // so the division floors.
            const std::int32_t reported = mask >= 3 ? mask - 2 : mask;
            if (mask == 1 || mask == 2) expected.mask = static_cast<std::int16_t>(mask + 2);
            expected.bitCount = static_cast<std::int8_t>((reported + 32768) / 4096);
        }
        effect.setParameter(kParamBits, effect.getParameter(kParamBits));
        EXPECT_EQ(effect.observed(), expected);
    }
}

// Outside 0.0..1.0 the interface promises nothing: a NaN leaves the state as it
// was, anything else acts as the nearer end of the range.
TEST(OutOfRangeValues, NaNChangesNothing) {
    // The values are NaNs of both signs, quiet and signalling, with different payloads.
    const float nans[] = {floatOf(0x7FC00000), floatOf(0xFFC00000), floatOf(0x7FA00000), floatOf(0x7F800001),
                          floatOf(0xFFFFFFFF)};
    for (const StartingState& setup : allStartingStates()) {
        // Only the states built with bits 0.75 are used, which still covers every mode pairing.
        if (setup.bits != 0.75f) continue;
        CoreProbe effect;
        setup.apply(effect);
        const EffectState before = effect.observed();
        for (std::int32_t index = 0; index < kNumParams; ++index) {
            for (const float nan : nans) {
                SCOPED_TRACE(setup.name() + ", parameter " + std::to_string(index) + " = " + describe(nan));
                effect.setParameter(index, nan);
                EXPECT_EQ(effect.observed(), before);
            }
        }
    }
}

// Each row pairs an out-of-range value with the end it should act as. -0x1p-149f is the smallest
// negative subnormal and above(1.0f) is the first float past 1.
TEST(OutOfRangeValues, ActAsTheNearerEndOfTheRange) {
    const struct {
        float x;
        float end;
    } rows[] = {{-0x1p-149f, 0.0f}, {-0.1f, 0.0f}, {-1.0f, 0.0f}, {-kMax, 0.0f}, {-kInf, 0.0f}, {above(1.0f), 1.0f},
                {1.5f, 1.0f},       {2.0f, 1.0f},  {1e30f, 1.0f}, {kMax, 1.0f},  {kInf, 1.0f}};
    for (const StartingState& setup : allStartingStates()) {
        if (setup.bits != 0.3f) continue;
        for (std::int32_t index = 0; index < kNumParams; ++index) {
            for (const auto& row : rows) {
                SCOPED_TRACE(setup.name() + ", parameter " + std::to_string(index) + " = " + describe(row.x));
                // Two probes receive the same setup. The expected state comes from writing the end
                // value itself, so the rule holds whatever that end produces.
                CoreProbe outside, atEnd;
                setup.apply(outside);
                setup.apply(atEnd);
                outside.setParameter(index, row.x);
                atEnd.setParameter(index, row.end);
                EXPECT_EQ(outside.observed(), atEnd.observed());
            }
        }
    }
}

TEST(OutOfRangeValues, KeepEveryFieldInItsRange) {
    // Every row starts from the constructed state with all three gains at 0.5.
    const struct {
        std::int32_t index;
        float x;
        // As the rows show, the fields are master, mask, wet, dry, operation, zero correct, stream
        // mode, bit count, name and program. Bits 2.0 acts as 1.0, giving mask -32768 (0x8000) and
        // count 16, the same as the 1.0 row of the offset table.
        EffectState expected;
    } rows[] = {
        {kParamBits, 2.0f, {0.5f, -32768, 0.5f, 0.5f, 0, 1, 0, 16, "Zandrel", 0}},
        {kParamBits, -3.0f, {0.5f, -32768, 0.5f, 0.5f, 0, 1, 0, 0, "Zandrel", 0}},
        {kParamDry, 4.0f, {0.5f, 0, 0.5f, 1.0f, 0, 1, 0, 0, "Zandrel", 0}},
        {kParamDry, -0.5f, {0.5f, 0, 0.5f, 0.0f, 0, 1, 0, 0, "Zandrel", 0}},
        {kParamWet, 1e20f, {0.5f, 0, 1.0f, 0.5f, 0, 1, 0, 0, "Zandrel", 0}},
        {kParamWet, -kInf, {0.5f, 0, 0.0f, 0.5f, 0, 1, 0, 0, "Zandrel", 0}},
        {kParamOperator, 2.0f, {0.5f, 0, 0.5f, 0.5f, 5, 1, 0, 0, "Zandrel", 0}},
        {kParamOperator, -1.0f, {0.5f, 0, 0.5f, 0.5f, 0, 1, 0, 0, "Zandrel", 0}},
        {kParamZeroCorrect, -kInf, {0.5f, 0, 0.5f, 0.5f, 0, 0, 0, 0, "Zandrel", 0}},
        {kParamStream, 1e9f, {0.5f, 0, 0.5f, 0.5f, 0, 1, 2, 0, "Zandrel", 0}},
        {kParamStream, -kMax, {0.5f, 0, 0.5f, 0.5f, 0, 1, 0, 0, "Zandrel", 0}},
        {kParamMaster, 3.0f, {1.0f, 0, 0.5f, 0.5f, 0, 1, 0, 0, "Zandrel", 0}},
        {kParamMaster, -2.0f, {0.0f, 0, 0.5f, 0.5f, 0, 1, 0, 0, "Zandrel", 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("parameter " + std::to_string(row.index) + " = " + describe(row.x));
        CoreProbe effect;
        // With every gain at 0.5, pinning a gain to 0 or 1 shows up as a change.
        for (const std::int32_t gain : {kParamDry, kParamWet, kParamMaster}) effect.setParameter(gain, 0.5f);
        effect.setParameter(row.index, row.x);
        EXPECT_EQ(effect.observed(), row.expected);
    }
    // Rotation counts come only from parameter 0: even far outside, 0..16.
    for (const float x : {-kInf, -1e30f, -1.0f, 1.07f, 8.0f, 16.0f, 1e30f, kInf}) {
        SCOPED_TRACE(describe(x));
        CoreProbe effect;
        selectModes(effect, kOpRollLeft, 0);
        effect.setParameter(kParamBits, x);
        // Every negative value gives count 0 with an empty mask. Each other listed value is above
        // 1 and gives count 16 with all sixteen bits set.
        EXPECT_EQ(effect.bitCountValue(), x < 0.0f ? 0 : 16);
        EXPECT_EQ(effect.maskPattern(), x < 0.0f ? 0x0000 : 0xFFFF);
    }
}

}  // namespace
}  // namespace zandrel::test
