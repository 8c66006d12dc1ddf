/*
 * Packs a BitwiseState and a program number into a fixed 76-byte chunk, and unpacks it again.
 * saveState writes each field at its offset through the byte helpers, so the layout is
 * little-endian whatever the host's order, then seals bytes 0..71 with a CRC. restoreState checks
 * size, header and CRC, decodes every field into locals and validates them all before touching the
 * state, so a rejected chunk changes nothing. Both functions share the offsets.
 */
#include "core/StateChunk.h"

#include "core/numeric/FloatBits.h"

#include <cstring>

namespace zandrel {
namespace {

constexpr std::uint32_t kMagic = 0x72646E5Au;  // "Zndr" as little-endian bytes
constexpr std::uint32_t kVersion = 1;
// 72: the CRC covers every byte before its own four at the end.
constexpr std::size_t kChecked = kStateChunkBytes - 4;

// The reflected CRC-32 of zip and Ethernet, a bit at a time: 72 bytes per save.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t get16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }
std::uint32_t get32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    // Builds from byte 3 down, so byte 0 ends lowest: bytes 01 02 03 04 read 0x04030201.
    for (int i = 3; i >= 0; --i) v = v << 8 | at[i];
    return v;
}

// Gains are clamped into 0..1 when set (-0.0 included); NaN is never stored.
bool isGain(float x) { return x >= 0.0f && x <= 1.0f; }

}  // namespace

void saveState(const BitwiseState& state, std::int32_t program, StateChunk& chunk) {
    std::uint8_t* c = chunk.data();
    put32(c + 0, kMagic);
    put32(c + 4, kVersion);
    put32(c + 8, kStateChunkBytes);
    put32(c + 12, bitsOfFloat(state.master));
    put32(c + 16, bitsOfFloat(state.wet));
    put32(c + 20, bitsOfFloat(state.dry));
    put16(c + 24, static_cast<std::uint16_t>(state.mask.load()));
    c[26] = static_cast<std::uint8_t>(state.bitCount.load());
    c[27] = state.zeroCorrect;
    put32(c + 28, static_cast<std::uint32_t>(state.operation.load()));
    put32(c + 32, static_cast<std::uint32_t>(state.streamMode.load()));
    put32(c + 36, static_cast<std::uint32_t>(program));
    // Zeroing first keeps the bytes after the terminator fixed, so equal states give equal chunks
    // and CRCs.
    std::memset(c + 40, 0, kProgramNameBytes);
    // At most 31 bytes are copied, so byte 71 is always a terminator.
    std::memcpy(c + 40, state.programName, strnlen(state.programName, kProgramNameBytes - 1));
    put32(c + kChecked, crc32(c, kChecked));
}

bool restoreState(const std::uint8_t* data, std::size_t size, BitwiseState& state, std::int32_t& program) {
    if (data == nullptr || size != kStateChunkBytes) return false;
    const std::uint8_t* c = data;
    if (get32(c + 0) != kMagic || get32(c + 4) != kVersion || get32(c + 8) != kStateChunkBytes) return false;
    if (get32(c + kChecked) != crc32(c, kChecked)) return false;

    const float master = floatOfBits(get32(c + 12));
    const float wet = floatOfBits(get32(c + 16));
    const float dry = floatOfBits(get32(c + 20));
    // Read as signed, so a byte of 200 becomes -56 and fails the bitCount < 0 test.
    const auto bitCount = static_cast<std::int8_t>(c[26]);
    const std::uint8_t zeroCorrect = c[27];
    const auto operation = static_cast<std::int32_t>(get32(c + 28));
    const auto streamMode = static_cast<std::int32_t>(get32(c + 32));
    const char* name = reinterpret_cast<const char*>(c + 40);
    // A length of 32 means no terminator within the field, which is rejected below.
    const std::size_t nameLength = strnlen(name, kProgramNameBytes);
    if (!isGain(master) || !isGain(wet) || !isGain(dry) || bitCount < 0 || bitCount > 16 || zeroCorrect > 1 ||
        operation < kOpXor || operation >= kNumOperations || streamMode < kStreamOff || streamMode >= kNumStreamModes ||
        nameLength == kProgramNameBytes)
        return false;

    state.master = master;
    state.wet = wet;
    state.dry = dry;
    // Any 16-bit pattern is a valid mask, so the mask bytes need no range check.
    state.mask = static_cast<std::int16_t>(get16(c + 24));
    state.bitCount = bitCount;
    state.zeroCorrect = zeroCorrect;
    state.operation = operation;
    state.streamMode = streamMode;
    std::memcpy(state.programName, name, nameLength + 1);
    program = static_cast<std::int32_t>(get32(c + 36));
    return true;
}

}  // namespace zandrel
