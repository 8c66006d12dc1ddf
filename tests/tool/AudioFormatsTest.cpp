// The output format a render chooses: container, encoding, RF64 past 4 GiB,
// and the refusals that name what would work instead.
#include "AudioFormats.h"
#include "ToolError.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <utility>

namespace zandrel::tool {
namespace {

// A stereo 44100 Hz float WAV, the input of most cases and of every refusal; FLAC and other
// PCM-only containers cannot keep its float encoding.
constexpr AudioFormat kFloatWav{SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100};

// Builds an OutputRequest in field order: container, encoding name, whether the output is a
// stream, and a frame count. The count stays -1 in every case that does not test the size limit.
OutputRequest ask(std::optional<int> container = std::nullopt, std::optional<std::string> encoding = std::nullopt,
                  bool stream = false, std::int64_t frames = -1) {
    return {container, std::move(encoding), stream, frames};
}

// The rule, checked case by case: the input's own encoding if offered, then the nearest wider PCM,
// then float, then the nearest narrower, and 0 when there are no candidates. For PCM 24 into VOC,
// VOC has no 24, no wider PCM and no float, so the narrower PCM 16 wins over U8. u-law and Vorbis
// count as 16 bits, and ALAC 24 as PCM 24.
TEST(AudioFormats, TheNearestEncodingIsTheSameThenWiderPcmThenFloatThenNarrower) {
    const std::vector<int> flac = {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24};
    const std::vector<int> voc = {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_ULAW, SF_FORMAT_ALAW};
    const std::vector<int> wav = {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32,
                                  SF_FORMAT_FLOAT,  SF_FORMAT_DOUBLE, SF_FORMAT_ULAW};
    const std::vector<int> ogg = {SF_FORMAT_VORBIS, SF_FORMAT_OPUS};
    const struct {
        const char* what;
        int input;
        std::vector<int> candidates;
        int expected;
    } cases[] = {
        {"float into FLAC: its widest PCM", SF_FORMAT_FLOAT, flac, SF_FORMAT_PCM_24},
        {"double kept", SF_FORMAT_DOUBLE, wav, SF_FORMAT_DOUBLE},
        {"double where only float is", SF_FORMAT_DOUBLE, {SF_FORMAT_PCM_16, SF_FORMAT_FLOAT}, SF_FORMAT_FLOAT},
        {"PCM 24 into VOC: narrower is all there is", SF_FORMAT_PCM_24, voc, SF_FORMAT_PCM_16},
        {"PCM 16 kept", SF_FORMAT_PCM_16, flac, SF_FORMAT_PCM_16},
        {"signed 8-bit into WAV: unsigned 8-bit", SF_FORMAT_PCM_S8, wav, SF_FORMAT_PCM_U8},
        {"PCM 32 into FLAC", SF_FORMAT_PCM_32, flac, SF_FORMAT_PCM_24},
        {"PCM 24 into a float-only container", SF_FORMAT_PCM_24, {SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE}, SF_FORMAT_FLOAT},
        {"u-law stands for 16 bits", SF_FORMAT_ULAW, flac, SF_FORMAT_PCM_16},
        {"ALAC 24 into WAV", SF_FORMAT_ALAC_24, wav, SF_FORMAT_PCM_24},
        {"Vorbis into WAV: 16 bits", SF_FORMAT_VORBIS, wav, SF_FORMAT_PCM_16},
        {"PCM into OGG: the container's first", SF_FORMAT_PCM_16, ogg, SF_FORMAT_VORBIS},
        {"nothing to choose from", SF_FORMAT_PCM_16, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Returns the encoding alone; the container bits are added only by chooseOutputFormat.
        EXPECT_EQ(nearestEncoding(c.input, c.candidates), c.expected);
    }
}

// Only the format may change: each case also checks that the channel count and the input's sample
// rate pass through. The size cases use 2 channels of 4-byte floats: 500,000,000 frames make
// 4,000,000,000 bytes, under 4 GiB (4,294,967,296), so the output stays WAV. 540,000,000 frames
// make 4,320,000,000 bytes, so it becomes RF64, while W64 keeps its container.
TEST(AudioFormats, ChoosesTheContainerAskedForAndTheEncodingNearestTheInput) {
    const struct {
        const char* what;
        AudioFormat input;
        std::int32_t channels;
        OutputRequest request;
        int expected;
    } cases[] = {
        {"the input's container by default", kFloatWav, 2, ask(), SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"FLAC takes no float", kFloatWav, 2, ask(SF_FORMAT_FLAC), SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"an encoding asked for", kFloatWav, 2, ask(SF_FORMAT_FLAC, "pcm16"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"pcm8 is unsigned in WAV", kFloatWav, 2, ask(std::nullopt, "pcm8"), SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
        {"pcm8 is signed in AIFF", kFloatWav, 2, ask(SF_FORMAT_AIFF, "pcm8"), SF_FORMAT_AIFF | SF_FORMAT_PCM_S8},
        {"big-endian AIFF input into WAV loses the byte order",
         {SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 2, 44100},
         2,
         ask(SF_FORMAT_WAV),
         SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"a stream without a name for the container: WAV",
         {SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 48000},
         1,
         ask(std::nullopt, std::nullopt, true),
         SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"a stream keeps a container that streams",
         {SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, 8000},
         2,
         ask(std::nullopt, std::nullopt, true),
         SF_FORMAT_AU | SF_FORMAT_PCM_16},
        {"a streamed WAV takes no u-law",
         {SF_FORMAT_WAV | SF_FORMAT_ULAW, 2, 8000},
         2,
         ask(SF_FORMAT_WAV, std::nullopt, true),
         SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"just under 4 GiB stays WAV", kFloatWav, 2, ask(std::nullopt, std::nullopt, false, 500'000'000),
         SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"past 4 GiB becomes RF64", kFloatWav, 2, ask(std::nullopt, std::nullopt, false, 540'000'000),
         SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
        {"W64 has no such limit", kFloatWav, 2, ask(SF_FORMAT_W64, std::nullopt, false, 540'000'000),
         SF_FORMAT_W64 | SF_FORMAT_FLOAT},
        {"98 channels fit WAV", kFloatWav, 98, ask(), SF_FORMAT_WAV | SF_FORMAT_FLOAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AudioFormat chosen = chooseOutputFormat(c.input, c.channels, c.request);
        // describe() names the chosen format in the failure message, so a mismatch reads as more
        // than two integers.
        EXPECT_EQ(chosen.format, c.expected) << describe(chosen);
        EXPECT_EQ(chosen.channels, c.channels);
        EXPECT_EQ(chosen.sampleRate, c.input.sampleRate);
    }
}

// Each refusal must throw ToolError with its exit code, and the message must contain the listed
// fragment. Layout limits give kBadLayout; everything else gives kBadOption. AIFF at 600,000,000
// stereo float frames is 4.8e9 bytes, and unlike WAV it has no larger container to switch to.
TEST(AudioFormats, RefusalsNameTheLimitOrWhatWouldDo) {
    const struct {
        const char* what;
        std::int32_t channels;
        OutputRequest request;
        ExitCode code;
        const char* message;
    } cases[] = {
        {"FLAC's channel limit", 9, ask(SF_FORMAT_FLAC), ExitCode::kBadLayout,
         "the output has 9 channels and FLAC holds at most 8; choose another --type"},
        {"a mono-only container", 2, ask(SF_FORMAT_HTK), ExitCode::kBadLayout, "HTK holds at most 1"},
        {"an encoding the container lacks", 2, ask(SF_FORMAT_FLAC, "float"), ExitCode::kBadOption,
         "cannot write FLAC float with 2 channels; choose another --encoding"},
        {"AIFF down a pipe", 2, ask(SF_FORMAT_AIFF, std::nullopt, true), ExitCode::kBadOption,
         "cannot send AIFF to a pipe or other stream; choose --type wav, au, ogg or raw"},
        {"Opus at 44.1 kHz", 2, ask(SF_FORMAT_OGG | SF_FORMAT_OPUS), ExitCode::kBadOption,
         "cannot write OGG opus at 44100 Hz"},
        {"AIFF past 4 GiB", 2, ask(SF_FORMAT_AIFF, std::nullopt, false, 600'000'000), ExitCode::kBadOption,
         "more than AIFF holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            chooseOutputFormat(kFloatWav, c.channels, c.request);
            // Reached only when chooseOutputFormat returns instead of throwing.
            ADD_FAILURE() << "accepted";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.code(), c.code);
            // A substring match, so a case can give only the part that matters, such as "HTK holds
            // at most 1".
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

// Extensions match in any letter case, and a --type name overrides the extension. No extension and
// the stream name "-" give nullopt, leaving the choice to the input. An unknown extension or type
// name throws.
TEST(AudioFormats, ExtensionsAndTypeNamesChooseTheContainer) {
    EXPECT_EQ(containerFor("a/b/out.flac", std::nullopt), SF_FORMAT_FLAC);
    EXPECT_EQ(containerFor("OUT.WAV", std::nullopt), SF_FORMAT_WAV);
    EXPECT_EQ(containerFor("x.aif", std::nullopt), SF_FORMAT_AIFF);
    EXPECT_EQ(containerFor("x.opus", std::nullopt), SF_FORMAT_OGG | SF_FORMAT_OPUS);
    EXPECT_EQ(containerFor("x.wav", std::string("caf")), SF_FORMAT_CAF);
    EXPECT_EQ(containerFor("no-extension", std::nullopt), std::nullopt);
    // The dot in the directory's name does not count, and a leading dot marks a hidden file, not
    // an extension.
    EXPECT_EQ(containerFor("dir.d/.hidden", std::nullopt), std::nullopt);
    EXPECT_EQ(containerFor("-", std::nullopt), std::nullopt);
    EXPECT_THROW(containerFor("x.sd2", std::nullopt), ToolError);  // libsndfile writes it only by name
    EXPECT_THROW(containerFor("x.wav", std::string("mp4")), ToolError);
}

}  // namespace
}  // namespace zandrel::tool
