// What the tool reads besides the command line: parameters named by the user,
// keyframes of automation, base64 chunks and the routing of file channels.
#include "Automation.h"
#include "Base64.h"
#include "ChannelLayout.h"
#include "ParameterNames.h"
#include "ToolError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandrel::tool {
namespace {

// Checks four helpers behind render. findParameter resolves a user's index or name against the
// plug-in's names. Base64 carries chunks, Automation interpolates keyframes and splits a render
// into stretches, and routeInputs picks the source for each plug-in input. Refusals arrive
// differently: a ToolError for names, an empty optional for bad Base64, a string alternative for
// routing. The names are padded and vary in case, so 'Gain' and 'gain ' collide once spaces and
// case are ignored.
const std::vector<std::string> kNames = {" Bitstream", "  Dry Mix", "Gain", "gain ", "  Master"};

TEST(ParameterNames, FindIndicesAndNamesIgnoringCaseAndSpacesAndListWhatThereIsOtherwise) {
    const struct {
        const char* given;
        std::int32_t index;   // -1: refused
        const char* message;  // part of the refusal
    } cases[] = {
        {"0", 0, nullptr},
        {" 4 ", 4, nullptr},
        {"dry mix", 1, nullptr},
        {"  MASTER ", 4, nullptr},
        {"bitstream", 0, nullptr},
        {"5", -1, "--param 5: p.so has parameters 0..4"},
        {"99999999999999999999", -1, "has parameters 0..4"},
        {"-1", -1, "'-1': p.so has no parameter of that name; its parameters: 0 Bitstream, 1 Dry Mix, 2 Gain"},
        {"gain", -1, "several parameters of that name (2, 3)"},
        {"Dry", -1, "no parameter of that name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        try {
            EXPECT_EQ(findParameter("--param", c.given, kNames, "p.so"), c.index);
            // Reached only when nothing was thrown, so a row meant to be refused fails here.
            EXPECT_GE(c.index, 0) << "accepted";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.code(), ExitCode::kBadOption);
            // A row meant to be accepted that throws fails here, showing the message.
            ASSERT_TRUE(c.message) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(Base64, RoundTripsEveryLengthAndRefusesAnyTextThatIsNotCanonical) {
    // RFC 4648's test vectors.
    const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        const std::vector<unsigned char> bytes(plain.begin(), plain.end());
        EXPECT_EQ(toBase64(bytes), encoded);
        EXPECT_EQ(fromBase64(encoded), bytes);
    }
    std::vector<unsigned char> all;
    // All 256 byte values make 85 full groups of three plus one byte, so the two-character padding
    // is exercised.
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<unsigned char>(255 - i));
    EXPECT_EQ(fromBase64(toBase64(all)), all);
    // Refused forms: padding missing, too short or too long; spare bits that are not zero; text
    // after padding; whitespace; a leading '='.
    for (const char* bad : {"Zg", "Zg=", "Zh==", "Zm9=", "Z===", "Zg==Zg==", "Zm 9", "Zm9v\n", "=Zm9"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(fromBase64(bad));
    }
}

TEST(Automation, MovesLinearlyBetweenKeyframesAndHoldsOutsideThem) {
    // Two keyframes at frame 200 make a jump: the value reaches 0.99 at 199 on the ramp toward 1
    // and is 0.25 from 200, the later of the pair.
    const AutomatedParameter p{6, {{100, 0.0f}, {200, 1.0f}, {200, 0.25f}, {300, 0.25f}, {400, 0.75f}}};
    // Between keyframes the value is linear in the frame, so 150 is halfway from 0 to 1 and 350
    // halfway from 0.25 to 0.75; outside them it holds the nearest end.
    const struct {
        std::int64_t at;
        float value;
    } cases[] = {{0, 0.0f},    {100, 0.0f}, {150, 0.5f},  {199, 0.99f},    {200, 0.25f},
                 {250, 0.25f}, {350, 0.5f}, {400, 0.75f}, {1000000, 0.75f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(Automation::valueAt(p, c.at), c.value);
    }
}

TEST(Automation, StretchesEndAtKeyframesAndAtTheStepWhileAValueMoves) {
    // Parameter 0 ramps from 0 to 1 over frames 100 to 1000, parameter 1 holds 0.5 between frames
    // 50 and 70, and the step is 32 frames.
    Automation automation({{0, {{100, 0.0f}, {1000, 1.0f}}}, {1, {{50, 0.5f}, {70, 0.5f}}}}, 32);
    const struct {
        std::int64_t at, frames;
    } cases[] = {
        {0, 50},    // held before the first keyframes: to the next one
        {50, 20},   // a keyframe that does not move the value: still to the next
        {70, 30},   // then to the first keyframe of the other
        {100, 28},  // moving: to the next multiple of 32
        {128, 32},
        {990, 2},
        {992, 8},                      // and never past a keyframe
        {1000, Automation::kForever},  // nothing moves any more
    };
    // Worked: at 100 the ramp is moving, so the stretch ends at 128, the next multiple of 32. At
    // 992 that multiple would be 1024, but the keyframe at 1000 cuts the stretch to 8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(automation.stretch(c.at), c.frames);
    }
    std::vector<std::pair<std::int32_t, float>> set;
    const auto record = [&](std::int32_t index, float value) { set.emplace_back(index, value); };
    // apply sends only values that changed since the last call. At 0 both parameters go out. At
    // 550 parameter 0 has reached 0.5 after 450 of its 900 frames, while parameter 1 still holds
    // 0.5 and is not resent.
    automation.apply(0, record);
    automation.apply(10, record);  // nothing changed: nothing sent
    automation.apply(550, record);
    EXPECT_EQ(set, (std::vector<std::pair<std::int32_t, float>>{{0, 0.0f}, {1, 0.5f}, {0, 0.5f}}));
}

// Picked channels come first, then the side-chain's channels, then default sources for silence. A
// mono file fans out to every input only when there is no side-chain, as the row with one channel,
// a mono side-chain and four inputs shows.
TEST(Layout, RoutesPickedChannelsThenTheSidechainThenSilence) {
    using S = ChannelSource;
    // The request gives the file's channel count, the one-based channels picked with
    // --input-channels, and the side-chain file's channel count, -1 where the rows have none.
    const struct {
        RoutingRequest request;
        std::int32_t inputs;
        std::vector<ChannelSource> sources;  // empty: refused
        const char* problem;
    } cases[] = {
        {{2, {}, -1}, 2, {{S::kInput, 0}, {S::kInput, 1}}, nullptr},
        {{1, {}, -1}, 3, {{S::kInput, 0}, {S::kInput, 0}, {S::kInput, 0}}, nullptr},
        {{2, {}, -1}, 4, {}, "the file has 2 channels and the plug-in takes 4 inputs"},
        {{2, {2, 2, 1}, -1}, 4, {{S::kInput, 1}, {S::kInput, 1}, {S::kInput, 0}, {}}, nullptr},
        {{2, {}, 2}, 4, {{S::kInput, 0}, {S::kInput, 1}, {S::kSidechain, 0}, {S::kSidechain, 1}}, nullptr},
        {{1, {}, 1}, 4, {{S::kInput, 0}, {S::kSidechain, 0}, {}, {}}, nullptr},
        {{2, {2}, 2}, 3, {{S::kInput, 1}, {S::kSidechain, 0}, {S::kSidechain, 1}}, nullptr},
        {{2, {3}, -1}, 2, {}, "--input-channels names channel 3, but the file has 2 channels"},
        {{2, {}, 2}, 2, {}, "4 channels would feed 2 inputs (with the side-chain file's)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.request.fileChannels << " channels into " << c.inputs);
        const auto routed = routeInputs(c.request, c.inputs);
        if (c.problem) {
            ASSERT_TRUE(std::holds_alternative<std::string>(routed));
            EXPECT_NE(std::get<std::string>(routed).find(c.problem), std::string::npos)
                << std::get<std::string>(routed);
            continue;
        }
        // The streamed string is only read on failure, when the result is the refusal.
        ASSERT_TRUE(std::holds_alternative<std::vector<ChannelSource>>(routed)) << std::get<std::string>(routed);
        const auto& got = std::get<std::vector<ChannelSource>>(routed);
        ASSERT_EQ(got.size(), c.sources.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].from, c.sources[i].from) << "input " << i;
            EXPECT_EQ(got[i].channel, c.sources[i].channel) << "input " << i;
        }
    }
}

}  // namespace
}  // namespace zandrel::tool
