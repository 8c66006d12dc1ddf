// The sound-file formats plughost writes, by libsndfile's codes: the container
// an output's name or --type asks for, and the encoding nearest the input's
// that the container can hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zandrel::tool {

struct AudioFormat {
    int format = 0;  // libsndfile's container and encoding bits
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0;
};

// "WAV float", "FLAC pcm16" and the like, for messages.
std::string describe(const AudioFormat& format);

// Every name --type takes, which are also the extensions an output may have: "aif, aiff, au, ...".
std::string knownTypes();

// The container --type names, else the one the output's extension names, else
// (a name without an extension, a device, "-") nothing. Throws
// ToolError(kBadOption) for a name it does not know, listing the known ones.
std::optional<int> containerFor(const std::string& output, const std::optional<std::string>& type);

// Throws ToolError(kBadOption) for an --encoding name it does not know, listing the known ones.
void checkEncodingName(const std::string& name);

struct OutputRequest {
    std::optional<int> container;         // as containerFor says; none keeps the input's (or WAV on a stream)
    std::optional<std::string> encoding;  // as --encoding names it
    bool stream = false;                  // the output cannot seek back to finish a header
    std::int64_t frames = -1;             // expected length, or -1 when unknown
};

// The output format for `channels` at the input's rate. The encoding is the
// input's where the container holds it, else the nearest it does; a WAV that
// would pass 4 GiB becomes RF64. Throws ToolError(kBadOption) for a request no
// container satisfies, ToolError(kBadLayout) naming the container's channel limit.
AudioFormat chooseOutputFormat(const AudioFormat& input, std::int32_t channels, const OutputRequest& request);

// The encodings libsndfile can write in `container` with these channels and rate, in libsndfile's order.
std::vector<int> writableEncodings(int container, std::int32_t channels, std::int32_t sampleRate);

// Among `candidates`, the encoding nearest `input`: the same one, else the
// smallest PCM that holds as many bits, then float, then the widest PCM below,
// else the first candidate. 0 when there is none.
int nearestEncoding(int input, const std::vector<int>& candidates);

// Bytes a sample of `encoding` takes in a file: 8 for double, 1 for 8-bit and
// companded ones, at most 1 for the compressed ones.
int bytesPerSample(int encoding);

// Containers whose size fields stop at 4 GiB, and the most sample bytes plughost
// puts in one, leaving room for every chunk libsndfile writes besides the samples.
bool limitedTo4GiB(int container);
inline constexpr std::int64_t kLargest4GiBData = 0xFFFFFFFFll - (1 << 20);

}  // namespace zandrel::tool
