// The state as bytes a host keeps: every state the parameters and programs
// reach comes back exactly, the layout is the same on every target, and any
// other bytes change nothing.
#include "core/StateChunk.h"
#include "tests/support/Bits.h"
#include "tests/support/CoreProbe.h"
#include "tests/support/InputPool.h"
#include "tests/support/Seed.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zandrel::test {
namespace {

// The CRC-32 of zip and Ethernet, table-driven here (the core's goes a bit at a time).
std::uint32_t tableCrc32(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Rewrites the checksum after a test has changed fields, so that only the
// field check can refuse the chunk.
void reseal(StateChunk& chunk) {
    const std::uint32_t crc = tableCrc32(chunk.data(), kStateChunkBytes - 4);
    for (int i = 0; i < 4; ++i)
        chunk[kStateChunkBytes - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
}

void putLittle32(StateChunk& chunk, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) chunk[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One channel of the core's replacing kernel over a shared signal.
std::vector<float> render(const BitwiseCore& core, const std::vector<float>& input) {
    std::vector<float> out(input.size(), 0.25f);
    core.replace(input.data(), out.data(), static_cast<std::int32_t>(input.size()));
    return out;
}

// The first sample whose bits differ, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (bitsOf(a[i]) != bitsOf(b[i])) return static_cast<long>(i);
    return -1;
}

// A random walk through the state: parameters (now and then a value outside
// 0..1 or a NaN), factory programs and renames.
void randomMoves(CoreProbe& core, std::int32_t& program, std::mt19937& random, int moves) {
    const float hostile[] = {-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), -0.0f, 1e-30f};
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int m = 0; m < moves; ++m) {
        switch (random() % 8) {
            case 0:
                program = static_cast<std::int32_t>(random() % 7) - 1;  // -1 and 5 load nothing
                core.loadProgram(program);
                break;
            case 1: {
                std::string name(random() % 40, 'x');
                for (char& c : name) c = static_cast<char>(' ' + random() % 95);
                core.setProgramName(name.c_str());
                break;
            }
            default: {
                const auto index = static_cast<std::int32_t>(random() % kNumParams);
                core.setParameter(index, random() % 10 == 0 ? hostile[random() % std::size(hostile)] : unit(random));
            }
        }
    }
}

TEST(StateChunk, EveryProgramAndRandomWalkComesBackBitForBit) {
    const std::uint32_t seed = freshSeed();
    ZANDREL_TRACE_SEED(seed);
    std::mt19937 random(seed);
    const std::vector<float> input = inputPool(seed);
    for (int walk = 0; walk < 300; ++walk) {
        SCOPED_TRACE("walk " + std::to_string(walk));
        CoreProbe first;
        std::int32_t program = 0;
        if (walk < kNumPrograms) {
            program = walk;
            first.loadProgram(program);
        } else {
            randomMoves(first, program, random, walk % 20);
        }
        StateChunk chunk{};
        saveState(first.state(), program, chunk);

        CoreProbe second;
        std::int32_t restored = 12345;
        ASSERT_TRUE(restoreState(chunk.data(), chunk.size(), second.state(), restored));
        EXPECT_EQ(observe(second.state(), restored), observe(first.state(), program));
        for (std::int32_t i = 0; i < kNumParams; ++i)
            EXPECT_EQ(bitsOf(second.getParameter(i)), bitsOf(first.getParameter(i))) << "parameter " << i;
        ASSERT_EQ(firstDifference(render(second, input), render(first, input)), -1) << "first differing sample";
        StateChunk again{};
        saveState(second.state(), restored, again);
        EXPECT_EQ(again, chunk) << "saved again, the same bytes";
    }
}

// The bytes themselves, written out: the same on every target, so a session
// saved on one machine opens on another.
TEST(StateChunk, LaysTheStateOutLittleEndianAtFixedPlaces) {
    CoreProbe core;
    core.loadProgram(2);
    core.setParameter(kParamMaster, 0.7f);
    core.setProgramName("Fold");
    StateChunk chunk{};
    saveState(core.state(), -3, chunk);
    // clang-format off
    const std::array<std::uint8_t, 72> expected{
        'Z', 'n', 'd', 'r',  1, 0, 0, 0,  76, 0, 0, 0,
        0x33, 0x33, 0x33, 0x3F,     // master 0.7f
        0x00, 0x00, 0x80, 0x3F,     // wet 1.0f
        0x00, 0x00, 0x00, 0x00,     // dry 0.0f
        0xFF, 0x7F,                 // mask 7FFF
        0x00,                       // bitCount
        0x01,                       // zeroCorrect
        0x01, 0x00, 0x00, 0x00,     // operation AND
        0x00, 0x00, 0x00, 0x00,     // streamMode off
        0xFD, 0xFF, 0xFF, 0xFF,     // program -3
        'F', 'o', 'l', 'd', 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0,          0, 0, 0, 0, 0, 0, 0, 0};
    // clang-format on
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), chunk.begin()));
    const std::uint32_t crc = tableCrc32(chunk.data(), 72);
    std::uint32_t stored = 0;
    for (std::size_t i = 4; i > 0; --i) stored = stored << 8 | chunk[72 + i - 1];
    EXPECT_EQ(stored, crc);
}

// Whatever the bytes, a refused chunk leaves every field as it was.
class RefusedChunk : public ::testing::Test {
protected:
    void SetUp() override {
        source.loadProgram(4);
        source.setParameter(kParamWet, 0.5f);
        saveState(source.state(), 4, valid);
        target.loadProgram(1);
        target.setProgramName("Mine");
        before = observe(target.state(), 7);
    }

    void expectRefused(const std::uint8_t* data, std::size_t size, const std::string& what) {
        SCOPED_TRACE(what);
        std::int32_t program = 7;
        EXPECT_FALSE(restoreState(data, size, target.state(), program));
        EXPECT_EQ(observe(target.state(), program), before);
    }

    CoreProbe source, target;
    StateChunk valid{};
    EffectState before{};
};

TEST_F(RefusedChunk, EveryTruncationLongerChunkAndMissingData) {
    std::int32_t program = 0;
    CoreProbe scratch;
    ASSERT_TRUE(restoreState(valid.data(), valid.size(), scratch.state(), program)) << "the unchanged chunk restores";
    for (std::size_t size = 0; size < kStateChunkBytes; ++size) {
        // Exactly `size` bytes on the heap, so that a read beyond them is caught.
        const std::vector<std::uint8_t> cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(size));
        expectRefused(cut.data(), size, "first " + std::to_string(size) + " bytes");
    }
    std::vector<std::uint8_t> longer(valid.begin(), valid.end());
    longer.push_back(0);
    expectRefused(longer.data(), longer.size(), "one byte more");
    expectRefused(valid.data(), std::size_t{0x7FFFFFFF}, "a size of 2^31 - 1 over 76 bytes");
    expectRefused(nullptr, kStateChunkBytes, "a null pointer");
}

TEST_F(RefusedChunk, AnyChangedByte) {
    for (std::size_t at = 0; at < kStateChunkBytes; ++at)
        for (std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0x80}}) {
            StateChunk damaged = valid;
            damaged[at] ^= flip;
            expectRefused(damaged.data(), damaged.size(), "byte " + std::to_string(at) + " ^ " + std::to_string(flip));
        }
}

// With a correct checksum, so that the field check alone refuses them.
TEST_F(RefusedChunk, FieldsNoParameterOrProgramGives) {
    const struct {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        int bytes;
    } rows[] = {
        {"another magic", 0, 0x72646E5B, 4},
        {"version 2", 4, 2, 4},
        {"version 0", 4, 0, 4},
        {"a size field of 77", 8, 77, 4},
        {"master NaN", 12, 0x7FC00000, 4},
        {"master -NaN", 12, 0xFFC00000, 4},
        {"wet infinite", 16, 0x7F800000, 4},
        {"dry 1.5", 20, 0x3FC00000, 4},
        {"dry -1", 20, 0xBF800000, 4},
        {"master just above 1", 12, 0x3F800001, 4},
        {"bitCount 17", 26, 17, 1},
        {"bitCount -1", 26, 0xFF, 1},
        {"zeroCorrect 2", 27, 2, 1},
        {"operation 6", 28, 6, 4},
        {"operation -1", 28, 0xFFFFFFFF, 4},
        {"streamMode 3", 32, 3, 4},
        {"streamMode INT32_MIN", 32, 0x80000000, 4},
    };
    for (const auto& row : rows) {
        StateChunk bad = valid;
        if (row.bytes == 4)
            putLittle32(bad, row.at, row.value);
        else
            bad[row.at] = static_cast<std::uint8_t>(row.value);
        reseal(bad);
        expectRefused(bad.data(), bad.size(), row.what);
    }
    StateChunk unterminated = valid;
    std::memset(unterminated.data() + 40, 'n', kProgramNameBytes);
    reseal(unterminated);
    expectRefused(unterminated.data(), unterminated.size(), "a name with no terminator");
}

// The edges of every range restore: they are states the parameters reach.
TEST(StateChunk, AcceptsTheEdgesOfEveryField) {
    CoreProbe core;
    BitwiseState& s = core.state();
    s.master = -0.0f;
    s.wet = 1.0f;
    s.dry = std::numeric_limits<float>::denorm_min();
    s.bitCount = 16;
    s.zeroCorrect = 0;
    s.operation = kOpRollLeft;
    s.streamMode = kStreamFromRight;
    s.mask = static_cast<std::int16_t>(0x8001);
    core.setProgramName(std::string(31, '~').c_str());
    StateChunk chunk{};
    saveState(s, std::numeric_limits<std::int32_t>::min(), chunk);
    CoreProbe restored;
    std::int32_t program = 0;
    ASSERT_TRUE(restoreState(chunk.data(), chunk.size(), restored.state(), program));
    EXPECT_EQ(observe(restored.state(), program), observe(s, std::numeric_limits<std::int32_t>::min()));
}

}  // namespace
}  // namespace zandrel::test
