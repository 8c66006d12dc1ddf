/*
 * Builds the RIFF/WAVE header byte by byte in little-endian order. It is 44 bytes for PCM and 46
 * for float, and both chunk sizes are set to all ones because the stream's length is unknown.
 */
#include "StreamingWav.h"

#include "AudioFormats.h"

#include <sndfile.h>

namespace zandrel::tool {
namespace {

constexpr std::uint16_t kPcmTag = 1;
constexpr std::uint16_t kFloatTag = 3;
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;

// Appends the low `bytes` bytes of value, least significant first; for example 44100 (0xAC44)
// written with 4 bytes gives 44 AC 00 00.
void put(std::vector<char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

// Copies exactly four characters; the terminating null is not written.
void tag(std::vector<char>& out, const char* text) { out.insert(out.end(), text, text + 4); }

}  // namespace

std::vector<char> streamingWavHeader(int encoding, std::int32_t channels, std::int32_t sampleRate) {
    const bool floating = encoding == SF_FORMAT_FLOAT || encoding == SF_FORMAT_DOUBLE;
    const auto bytes = static_cast<std::uint32_t>(bytesPerSample(encoding));
    // Bytes per frame, e.g. 2 channels of 24-bit samples: 2 * 3 = 6.
    const auto blockAlign = static_cast<std::uint32_t>(channels) * bytes;
    std::vector<char> out;
    tag(out, "RIFF");
    put(out, kUnknownSize, 4);
    tag(out, "WAVE");
    // Formats other than PCM carry the extension size, here zero.
    tag(out, "fmt ");
    // 16 for PCM; 18 for float, whose two extra bytes are the extension size written as zero
    // below.
    put(out, floating ? 18 : 16, 4);
    put(out, floating ? kFloatTag : kPcmTag, 2);
    put(out, static_cast<std::uint32_t>(channels), 2);
    put(out, static_cast<std::uint32_t>(sampleRate), 4);
    // Byte rate, e.g. 48000 Hz * 6 bytes a frame = 288000 bytes per second.
    put(out, static_cast<std::uint32_t>(sampleRate) * blockAlign, 4);
    put(out, blockAlign, 2);
    put(out, bytes * 8, 2);
    if (floating) put(out, 0, 2);
    tag(out, "data");
    put(out, kUnknownSize, 4);
    return out;
}

}  // namespace zandrel::tool
