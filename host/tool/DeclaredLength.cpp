/*
 * Reads the frame count a sound file's header declares, by matching the tags in its first 40 bytes
 * and then walking chunks. For RIFF, RF64 and W64, dataChunkSize finds the data chunk's byte size,
 * which the frames lambda divides by bytesPerFrame. AU gives its data size directly in the header,
 * and AIFF gives a frame count in its COMM chunk.
 */
#include "DeclaredLength.h"

#include <array>
#include <cstring>
#include <fstream>

namespace zandrel::tool {
namespace {

using Bytes = std::array<unsigned char, 64>;

// Example: the bytes 10 27 00 00 (hex) read little-endian give 0x2710 = 10000.
std::uint64_t littleEndian(const unsigned char* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

std::uint64_t bigEndian(const unsigned char* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

bool is(const unsigned char* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Sizes a stream writer leaves open.
bool unknown(std::uint64_t size) { return size == 0 || size == 0xFFFFFFFFu; }

// Walks chunks from `offset`: a four-character tag, then its size in `sizeBytes`
// bytes (in `little` order), padded to even sizes; W64's tags are 16-byte GUIDs
// whose sizes count their own 24-byte header. Returns the data chunk's size.
std::optional<std::uint64_t> dataChunkSize(std::ifstream& file, std::uint64_t offset, bool w64, bool little,
                                           const char* dataTag, std::optional<std::uint64_t> ds64Size) {
    // At most 1000 chunks are visited, so a walk through sizes that never reach a data chunk still
    // ends.
    for (int chunks = 0; chunks < 1000; ++chunks) {
        Bytes head{};
        // clear resets any failed state left by an earlier read, so this seek and read take
        // effect.
        file.clear();
        file.seekg(static_cast<std::streamoff>(offset));
        const std::size_t headSize = w64 ? 24 : 8;
        if (!file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(headSize))) return {};
        const std::uint64_t size = w64      ? littleEndian(head.data() + 16, 8)
                                   : little ? littleEndian(head.data() + 4, 4)
                                            : bigEndian(head.data() + 4, 4);
        if (is(head.data(), dataTag)) {
            // W64 sizes include the 24-byte header, so the data bytes are the size minus 24.
            if (w64) return size < 24 ? std::optional<std::uint64_t>{} : size - 24;
            // RF64 puts 0xFFFFFFFF in the data chunk's size and keeps the real 64-bit size in
            // ds64.
            if (ds64Size && size == 0xFFFFFFFFu) return *ds64Size;
            return size;
        }
        // A RIFF chunk takes its 8-byte header plus its size plus a pad byte when the size is odd,
        // so size 13 advances 22 bytes. A W64 size is rounded up to 8, so 30 advances 32.
        offset += w64 ? ((size + 7) & ~std::uint64_t{7}) : headSize + size + (size & 1);
        // A W64 size below its own header length cannot belong to a chunk, so the walk stops.
        if (w64 && size < 24) return {};
    }
    return {};
}

}  // namespace

std::optional<std::int64_t> declaredFrames(const std::string& path, std::int64_t bytesPerFrame) {
    std::ifstream file(path, std::ios::binary);
    Bytes head{};
    if (bytesPerFrame <= 0 || !file.read(reinterpret_cast<char*>(head.data()), 40)) return {};
    const auto frames = [&](std::optional<std::uint64_t> bytes) -> std::optional<std::int64_t> {
        // Sizes of 0 and 0xFFFFFFFF count as not given. Example: 192000 data bytes at 4 bytes per
        // frame give 48000 frames.
        if (!bytes || unknown(*bytes) || *bytes > static_cast<std::uint64_t>(INT64_MAX)) return {};
        return static_cast<std::int64_t>(*bytes) / bytesPerFrame;
    };
    if (is(head.data(), "RIFF") && is(head.data() + 8, "WAVE"))
        return frames(dataChunkSize(file, 12, false, true, "data", {}));
    // In RF64 the ds64 chunk follows the WAVE tag, and its 64-bit data size sits at byte 28 of the
    // file.
    if (is(head.data(), "RF64") && is(head.data() + 8, "WAVE") && is(head.data() + 12, "ds64"))
        return frames(dataChunkSize(file, 12, false, true, "data", littleEndian(head.data() + 28, 8)));
    // W64 starts with 16-byte GUIDs whose first four bytes read riff and wave; its chunks begin
    // after the 40-byte header.
    if (is(head.data(), "riff") && is(head.data() + 24, "wave"))
        return frames(dataChunkSize(file, 40, true, true, "data", {}));
    // AU keeps the data size at byte 8, big-endian.
    if (is(head.data(), ".snd")) return frames(bigEndian(head.data() + 8, 4));
    if (is(head.data(), "FORM") && (is(head.data() + 8, "AIFF") || is(head.data() + 8, "AIFC"))) {
        // AIFF counts frames in its COMM chunk: 2 bytes of channels, then 4 of frames.
        std::uint64_t offset = 12;
        for (int chunks = 0; chunks < 1000; ++chunks) {
            Bytes chunk{};
            file.clear();
            file.seekg(static_cast<std::streamoff>(offset));
            if (!file.read(reinterpret_cast<char*>(chunk.data()), 14)) return {};
            const std::uint64_t size = bigEndian(chunk.data() + 4, 4);
            // The frame count is returned as stored, without dividing by bytesPerFrame.
            if (is(chunk.data(), "COMM")) return static_cast<std::int64_t>(bigEndian(chunk.data() + 10, 4));
            offset += 8 + size + (size & 1);
        }
    }
    return {};
}

}  // namespace zandrel::tool
