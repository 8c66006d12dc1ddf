// Which plug-ins a render can drive, and which files their channels can take:
// equal counts, or mono into every input, with no upper limit of its own.
#include "ChannelLayout.h"

#include <gtest/gtest.h>

namespace zandrel::tool {
namespace {

// Tests two checks that each return an optional message, empty when the input is accepted.
// pluginProblem takes a file name, the input and output counts and a synthesizer flag.
// layoutProblem takes the file's channel count, the plug-in's counts and whether the render writes
// in place. A refusal only has to contain the expected fragment, so its wording may grow around
// it, and each row is traced with its counts so a failure names the case.
TEST(Layout, RefusesInstrumentsAndPlugInsWithoutAudioButNoCountTooLarge) {
    const struct {
        std::int32_t inputs, outputs;
        bool synth;
        const char* problem;  // nullptr: accepted
    } cases[] = {
        {2, 2, false, nullptr},
        {1, 98, false, nullptr},
        {300, 300, false, nullptr},
        {2, 2, true, nullptr},  // a synthesizer flag on an effect with inputs: a vocoder, say
        {0, 2, true, "p.so is an instrument; rendering instruments needs MIDI input, which plughost does not send"},
        {0, 2, false, "p.so: the plug-in has 0 inputs and 2 outputs; rendering needs at least one of each"},
        {1, 0, false, "the plug-in has 1 input and 0 outputs"},
        {2, -3, false, "2 inputs and -3 outputs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputs << "/" << c.outputs << (c.synth ? " synth" : ""));
        const auto problem = pluginProblem("p.so", c.inputs, c.outputs, c.synth);
        if (!c.problem) {
            // The streamed text is only evaluated when the expectation fails, which is exactly
            // when a message exists, so dereferencing it prints the unexpected refusal.
            EXPECT_FALSE(problem) << *problem;
        } else {
            // ASSERT stops this row before find could run on an empty optional.
            ASSERT_TRUE(problem);
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        }
    }
}

// Worked rows: a mono file feeds any number of inputs (1 into 100), and four channels into 4
// inputs and 2 outputs pass in place. One channel into 1 input and 2 outputs in place is refused,
// for having more outputs than inputs.
TEST(Layout, AcceptsEqualCountsAndMonoAndNamesTheMismatchOtherwise) {
    const struct {
        std::int32_t file, inputs, outputs;
        bool inPlace;
        const char* problem;  // nullptr: accepted
    } cases[] = {
        {2, 2, 2, false, nullptr},
        {1, 2, 2, false, nullptr},
        {1, 1, 2, false, nullptr},
        {4, 4, 2, true, nullptr},
        {1, 100, 100, false, nullptr},
        {3, 2, 2, false, "the file has 3 channels and the plug-in takes 2 inputs"},
        {2, 1, 1, false, "the file has 2 channels and the plug-in takes 1 input"},
        {2, 4, 4, false, "the file has 2 channels and the plug-in takes 4 inputs"},
        {1, 1, 2, true, "--in-place needs no more outputs than inputs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " into " << c.inputs << "/" << c.outputs);
        const auto problem = layoutProblem(c.file, c.inputs, c.outputs, c.inPlace);
        if (!c.problem) {
            EXPECT_FALSE(problem) << *problem;
        } else {
            ASSERT_TRUE(problem);
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        }
    }
}

}  // namespace
}  // namespace zandrel::tool
