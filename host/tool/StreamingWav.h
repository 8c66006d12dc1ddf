// The header of a WAV file sent down a pipe: a writer that cannot seek back
// never learns the length, so both sizes say "unknown" (all ones), which
// libsndfile, sox and the other common readers take as "until the stream ends".
#pragma once

#include <cstdint>
#include <vector>

namespace zandrel::tool {

// For libsndfile's PCM (8-bit unsigned, 16, 24, 32) and float/double
// encodings; the samples follow little-endian, interleaved.
std::vector<char> streamingWavHeader(int encoding, std::int32_t channels, std::int32_t sampleRate);

}  // namespace zandrel::tool
