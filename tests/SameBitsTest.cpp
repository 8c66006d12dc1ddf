// One fixed session of host calls through the loaded library: the record,
// programs, renames, parameters at their boundaries, texts, both processing
// entries on blocks of many lengths with special samples, and a saved chunk
// restored. Each step's results (every output sample, parameter reading, text
// and chunk byte) are hashed,
// and the hashes must be those checked in, on every target: x86-64, 32-bit and
// 64-bit Windows under Wine, 64-bit ARM under qemu.
//
// ZANDREL_SESSION_TRANSCRIPT=FILE writes every step's results and hash, so
// that two targets' transcripts can be compared line by line; its lines that
// start with "    {0x" are the table of SameBitsExpected.inc.
#include "core/EffectEnums.h"
#include "tests/support/Bits.h"
#include "tests/support/TestPlugin.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zandrel::test {
namespace {

struct ExpectedStep {
    std::uint64_t hash;
    const char* what;
};

constexpr ExpectedStep kExpected[] = {
#include "tests/SameBitsExpected.inc"
};

// A float's bits, printed alike on every target.
std::string hexBits(float x) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(bitsOf(x)));
    return text;
}

// What one step of the session produced: a 64-bit FNV-1a hash of it, and the
// same values as lines of text, with context that is not hashed (inputs), for
// a failure message or a transcript.
class Step {
public:
    explicit Step(std::string what) : what_(std::move(what)) {}

    // Every NaN is hashed alike: x86 makes new NaNs negative and ARM positive,
    // and nothing defines which payload a NaN output carries.
    void add(float x) {
        const std::uint32_t bits = std::isnan(x) ? 0x7FC00000u : bitsOf(x);
        hashBytes(&bits, sizeof bits);
        note(std::isnan(x) ? std::string("NaN") : hexBits(x));
    }
    void add(std::int64_t v) {
        const auto bits = static_cast<std::uint64_t>(v);
        hashBytes(&bits, sizeof bits);
        note(std::to_string(v));
    }
    void add(const std::string& text) {
        hashBytes(text.c_str(), text.size() + 1);
        note('"' + text + '"');
    }
    void note(const std::string& text) { line_ += (line_.empty() ? "" : " ") + text; }
    void endLine() {
        lines_.push_back(line_);
        line_.clear();
    }

    std::uint64_t hash() const { return hash_; }
    const std::string& what() const { return what_; }
    // The lines, indented, at most `most` of them.
    std::string text(std::size_t most) const {
        std::string out;
        for (std::size_t i = 0; i < lines_.size() && i < most; ++i) out += "        " + lines_[i] + "\n";
        if (lines_.size() > most) out += "        ... " + std::to_string(lines_.size() - most) + " more lines\n";
        return out;
    }

private:
    void hashBytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001B3u;
    }

    std::string what_;
    std::vector<std::string> lines_;
    std::string line_;
    std::uint64_t hash_ = 0xCBF29CE484222325u;
};

// Parameter values at and around every boundary of the mappings, and outside
// the interface's range.
const float kParameterValues[] = {0.0f,        1.0e-30f,
                                  0.1f,        0.19f,
                                  0.25f,       0.38f,
                                  0.41f,       0.42f,
                                  0.4999999f,  0.5f,
                                  0.50000006f, 0.58f,
                                  0.75f,       0.77f,
                                  0.83f,       0.96f,
                                  1.0f,        0.99999994f,
                                  -0.0f,       -1.0f,
                                  2.0f,        std::numeric_limits<float>::quiet_NaN(),
                                  INFINITY,    -INFINITY};

// Samples the conversion treats apart: zeros, NaNs, infinities, the wrap
// points, subnormals, and magnitudes beyond the 32-bit and 64-bit integers.
const float kSpecialSamples[] = {0.0f,
                                 -0.0f,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN(),
                                 INFINITY,
                                 -INFINITY,
                                 1.0f,
                                 -1.0f,
                                 0.5f,
                                 2.0f,
                                 65536.0f,
                                 1.0e30f,
                                 FLT_MAX,
                                 1.0e-40f,
                                 1.0e-30f,
                                 0x1p-15f,
                                 0x1p24f,
                                 0x1p63f,
                                 -0x1p64f,
                                 32767.75f};

// Roll Left by 5 from the right, gate off, Master 0.8125, Wet 0.6, Dry 0.35,
// program 3, "Saved on x86-64".
const unsigned char kChunkSavedOnX86[] = {
    0x5A, 0x6E, 0x64, 0x72, 0x01, 0x00, 0x00, 0x00, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0x3F, 0x9A, 0x99, 0x19,
    0x3F, 0x33, 0x33, 0xB3, 0x3E, 0xF0, 0x00, 0x05, 0x00, 0x05, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00,
    0x00, 0x00, 0x53, 0x61, 0x76, 0x65, 0x64, 0x20, 0x6F, 0x6E, 0x20, 0x78, 0x38, 0x36, 0x2D, 0x36, 0x34, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE2, 0x69, 0x79, 0x2F};

const std::int32_t kBlockLengths[] = {0, 1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 100, 255, 257, 1024};

class Session {
public:
    Session(host::PluginInstance& plugin, std::uint32_t seed) : plugin_(plugin), random_(seed) {}

    void run() {
        Step& record = next("the record");
        const AEffect& e = *plugin_.effect();
        for (std::int32_t field : {e.magic, e.numPrograms, e.numParams, e.numInputs, e.numOutputs, e.flags,
                                   e.initialDelay, e.realQualities, e.offQualities, e.uniqueID, e.version})
            record.add(std::int64_t{field});
        record.add(e.ioRatio);
        record.endLine();

        Step& start = next("open, sample rate, block size, resume");
        start.add(answer(effOpen));
        start.add(answer(effSetSampleRate, 0, 0, nullptr, 44100.0f));
        start.add(answer(effSetBlockSize, 0, 1024));
        start.add(answer(effMainsChanged, 0, 1));
        start.endLine();

        Step& identity = next("names and queries");
        for (std::int32_t opcode : {effGetEffectName, effGetVendorString, effGetProductString})
            addText(identity, opcode, 0);
        for (std::int32_t opcode :
             {effGetVendorVersion, effGetPlugCategory, effGetVstVersion, effGetNumProgramCategories, effGetTailSize})
            identity.add(answer(opcode));
        for (std::string capability : {"receiveVstEvents", "bypass", "plugAsChannelInsert", "x"})
            identity.add(answer(effCanDo, 0, 0, capability.data()));
        identity.endLine();

        readAll("constructed");
        for (std::int32_t program = -1; program <= kNumPrograms; ++program) {
            plugin_.dispatch(effSetProgram, 0, program);
            Step& step = readAll("program " + std::to_string(program));
            for (std::int32_t index = -1; index <= kNumPrograms; ++index) {
                step.note("indexed " + std::to_string(index) + ":");
                addText(step, effGetProgramNameIndexed, index);
                step.endLine();
            }
        }
        for (std::size_t length : {0u, 1u, 30u, 31u, 32u, 40u}) {
            std::string name(length, 'n');
            for (std::size_t i = 0; i < length; ++i) name[i] = static_cast<char>('A' + i % 26);
            answer(effSetProgramName, 0, 0, name.data());
            readAll("rename to " + std::to_string(length) + " characters");
        }
        for (std::int32_t index = -1; index <= kNumParams; ++index)
            for (float value : kParameterValues) {
                plugin_.setParameter(index, value);
                readAll("parameter " + std::to_string(index) + " to " + hexBits(value));
            }

        for (int block = 0; block < 60; ++block) process(block);
        readAll("after processing");

        // A session saved on x86-64 opens with the same state and sound here.
        std::vector<unsigned char> saved(std::begin(kChunkSavedOnX86), std::end(kChunkSavedOnX86));
        Step& restore = next("restore a chunk saved on x86-64");
        restore.add(answer(effSetChunk, 0, static_cast<VstIntPtr>(saved.size()), saved.data()));
        restore.endLine();
        readAll("restored");
        for (int block = 60; block < 70; ++block) process(block);
    }

    std::vector<Step>& steps() { return steps_; }

private:
    Step& next(std::string what) {
        steps_.emplace_back(std::move(what));
        return steps_.back();
    }

    std::int64_t answer(std::int32_t opcode, std::int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                        float opt = 0.0f) {
        return static_cast<std::int64_t>(plugin_.dispatch(opcode, index, value, ptr, opt));
    }

    // A text query's answer and the text, in a buffer twice the largest the interface asks for.
    void addText(Step& step, std::int32_t opcode, std::int32_t index) {
        constexpr std::size_t kBuffer = 512;
        char text[kBuffer] = {};
        step.add(answer(opcode, index, 0, text));
        text[sizeof text - 1] = '\0';
        step.add(std::string(text));
    }

    // Every parameter's reading and texts, the program number and name.
    Step& readAll(std::string what) {
        Step& step = next(std::move(what));
        for (std::int32_t i = 0; i < kNumParams; ++i) {
            step.note("parameter " + std::to_string(i) + ":");
            step.add(plugin_.getParameter(i));
            step.add(plugin_.parameterName(i));
            step.add(plugin_.parameterDisplay(i));
            step.add(plugin_.parameterLabel(i));
            step.endLine();
        }
        step.note("program:");
        step.add(answer(effGetProgram));
        step.add(plugin_.programName());
        step.endLine();
        // The chunk a host would save now, byte for byte.
        void* chunk = nullptr;
        const std::int64_t size = answer(effGetChunk, 0, 0, &chunk);
        step.note("chunk:");
        step.add(size);
        std::string bytes;
        for (std::int64_t i = 0; chunk && i < size; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", static_cast<const unsigned char*>(chunk)[i]);
            bytes += hex;
        }
        step.add(bytes);
        step.endLine();
        return step;
    }

    std::uint32_t below(std::size_t count) { return static_cast<std::uint32_t>(random_() % count); }

    // Audio in -1.25..1.25 from the generator's bits, with one special sample in eight.
    float sample() {
        const std::uint32_t bits = static_cast<std::uint32_t>(random_());
        if (bits % 8 == 0) return kSpecialSamples[(bits >> 3) % std::size(kSpecialSamples)];
        return static_cast<float>(bits >> 8) * 0x1p-24f * 2.5f - 1.25f;
    }

    // A block after a few parameter moves or a program change, through one of
    // the entries, apart or in place.
    void process(int block) {
        std::string what = "block " + std::to_string(block) + ":";
        for (std::uint32_t moves = below(3); moves > 0; --moves) {
            const auto index = static_cast<std::int32_t>(below(kNumParams));
            const float value = below(2) ? kParameterValues[below(std::size(kParameterValues))] : sample();
            plugin_.setParameter(index, value);
            what += " parameter " + std::to_string(index) + " to " + hexBits(value) + ",";
        }
        if (below(6) == 0) {
            const auto program = static_cast<std::int32_t>(below(kNumPrograms));
            plugin_.dispatch(effSetProgram, 0, program);
            what += " program " + std::to_string(program) + ",";
        }
        const std::int32_t frames = kBlockLengths[below(std::size(kBlockLengths))];
        const bool accumulate = below(2) != 0;
        const bool inPlace = below(4) == 0;
        what += std::string(accumulate ? " process" : " processReplacing") + (inPlace ? " in place" : "") + ", " +
                std::to_string(frames) + " frames";

        const auto n = static_cast<std::size_t>(frames);
        std::vector<float> in[2], out[2];
        for (auto& channel : in)
            for (std::size_t i = 0; i < n; ++i) channel.push_back(sample());
        for (auto& channel : out)
            for (std::size_t i = 0; i < n; ++i) channel.push_back(static_cast<float>(i % 7) * 0.125f - 0.375f);
        const std::vector<float> sources[] = {in[0], in[1]};
        float* inputs[] = {in[0].data(), in[1].data()};
        float* outputs[] = {out[0].data(), out[1].data()};
        float** target = inPlace ? inputs : outputs;
        if (accumulate)
            plugin_.process(inputs, target, frames);
        else
            plugin_.processReplacing(inputs, target, frames);

        Step& step = next(what);
        const std::vector<float>* results = inPlace ? in : out;
        for (std::size_t i = 0; i < n; ++i) {
            step.note("frame " + std::to_string(i) + ": " + hexBits(sources[0][i]) + " " + hexBits(sources[1][i]) +
                      " ->");
            step.add(results[0][i]);
            step.add(results[1][i]);
            step.endLine();
        }
    }

    host::PluginInstance& plugin_;
    std::mt19937 random_;
    std::vector<Step> steps_;
};

std::string tableLine(const Step& step) {
    char hash[24];
    std::snprintf(hash, sizeof hash, "0x%016llXu", static_cast<unsigned long long>(step.hash()));
    return std::string("    {") + hash + ", \"" + step.what() + "\"},";
}

void writeTranscript(const char* path, const std::vector<Step>& steps) {
    std::FILE* file = std::fopen(path, "w");
    ASSERT_NE(file, nullptr) << "cannot write " << path;
    for (const Step& step : steps) std::fprintf(file, "%s\n%s", tableLine(step).c_str(), step.text(SIZE_MAX).c_str());
    std::fclose(file);
}

TEST(SameBits, ASessionOfHostCallsGivesTheCheckedInHashesOnEveryTarget) {
    auto plugin = newPluginInstance();
    ASSERT_EQ(plugin->error(), host::CreateError::kNone);
    // The session is the data: a fixed seed, not ZANDREL_SEED.
    Session session(*plugin, 0x5A3E0001u);
    session.run();
    const std::vector<Step>& steps = session.steps();
    if (const char* path = std::getenv("ZANDREL_SESSION_TRANSCRIPT")) writeTranscript(path, steps);

    ASSERT_EQ(steps.size(), std::size(kExpected)) << "the session's steps changed: regenerate SameBitsExpected.inc";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ASSERT_EQ(steps[i].what(), kExpected[i].what) << "step " << i;
        if (steps[i].hash() != kExpected[i].hash) {
            std::size_t differing = 0;
            for (std::size_t j = i; j < steps.size(); ++j) differing += steps[j].hash() != kExpected[j].hash ? 1u : 0u;
            FAIL() << "step " << i << " (" << steps[i].what() << ") is not what every target gives:\n"
                   << steps[i].text(40) << "  " << differing << " of the " << steps.size() - i
                   << " steps from here differ; ZANDREL_SESSION_TRANSCRIPT=FILE writes all of them";
        }
    }
}

}  // namespace
}  // namespace zandrel::test
