/*
 * Maps names and extensions to libsndfile container and encoding codes, and chooses the output
 * format for a render. Container names come from kAliases merged with libsndfile's major-format
 * list. Whether an encoding works is tested by a trial write through virtual I/O that keeps no
 * bytes, one open per subtype on each call to writableEncodings. chooseOutputFormat ties these
 * together: it picks a container, drops encodings a stream cannot carry, takes an encoding from an
 * explicit name, from the container's alias or as the nearest to the input, then keeps the input's
 * byte order and moves long outputs to RF64.
 */
#include "AudioFormats.h"

#include "SampleConversion.h"
#include "Text.h"
#include "ToolError.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <utility>

namespace zandrel::tool {
namespace {

struct NamedFormat {
    const char* name;
    int format;  // a container, and an encoding where the name implies one
};

// Names libsndfile's own list does not give, or gives to several containers
// (it calls WAV, WAVEX and NIST all "wav"): these come first and win.
constexpr NamedFormat kAliases[] = {
    {"wav", SF_FORMAT_WAV},
    {"wavex", SF_FORMAT_WAVEX},
    {"aif", SF_FORMAT_AIFF},
    {"aiff", SF_FORMAT_AIFF},
    {"aifc", SF_FORMAT_AIFF},
    {"snd", SF_FORMAT_AU},
    {"mat", SF_FORMAT_MAT5},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    {"sph", SF_FORMAT_NIST},
    {"svx", SF_FORMAT_SVX},
};

// The names --encoding accepts and describe prints; "pcm8" means signed 8-bit here, and
// encodingNamed swaps in unsigned where the container lacks signed.
constexpr NamedFormat kEncodings[] = {
    {"pcm8", SF_FORMAT_PCM_S8},  {"pcm16", SF_FORMAT_PCM_16},       {"pcm24", SF_FORMAT_PCM_24},
    {"pcm32", SF_FORMAT_PCM_32}, {"float", SF_FORMAT_FLOAT},        {"double", SF_FORMAT_DOUBLE},
    {"ulaw", SF_FORMAT_ULAW},    {"alaw", SF_FORMAT_ALAW},          {"vorbis", SF_FORMAT_VORBIS},
    {"opus", SF_FORMAT_OPUS},    {"mp3", SF_FORMAT_MPEG_LAYER_III},
};

// Containers libsndfile writes through a pipe as a stream a reader accepts in
// full (its FLAC and MP3 writers seek back at the end, and lose data on a
// pipe); a WAV goes with a header of plughost's own for a stream of unknown length.
constexpr int kStreamable[] = {SF_FORMAT_WAV, SF_FORMAT_AU, SF_FORMAT_OGG, SF_FORMAT_RAW};
// The encodings such a WAV header describes.
constexpr int kStreamWavEncodings[] = {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24,
                                       SF_FORMAT_PCM_32, SF_FORMAT_FLOAT,  SF_FORMAT_DOUBLE};

// Aliases win because a libsndfile extension is added only when no entry of that name exists yet;
// the list is rebuilt from libsndfile on every call and sorted by name, so knownTypes prints it
// alphabetically.
std::vector<NamedFormat> namedContainers() {
    std::vector<NamedFormat> named(std::begin(kAliases), std::end(kAliases));
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{i, nullptr, nullptr};
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0 || !info.extension) continue;
        const std::string extension = info.extension;
        // libsndfile writes SD2 only to a file name of its own, not to the unnamed files plughost writes.
        if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_SD2) continue;
        if (std::none_of(named.begin(), named.end(), [&](const NamedFormat& n) { return extension == n.name; }))
            named.push_back({info.extension, info.format & SF_FORMAT_TYPEMASK});
    }
    std::sort(named.begin(), named.end(),
              [](const NamedFormat& a, const NamedFormat& b) { return std::string(a.name) < std::string(b.name); });
    return named;
}

// The cast through unsigned char keeps tolower away from negative char values, which it does not
// accept.
std::string lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Names a container or encoding for messages; anything libsndfile cannot describe reads as
// "unknown".
std::string formatName(int format) {
    SF_FORMAT_INFO info{format, nullptr, nullptr};
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name) return "unknown";
    const std::string name = info.name;
    return name.substr(0, name.find(" ("));  // "WAV (Microsoft)" is WAV
}

// The resolution an encoding stands for when it is not plain PCM or float.
int equivalentBits(int encoding) {
    switch (encoding) {
        case SF_FORMAT_DWVW_24:
        case SF_FORMAT_ALAC_20:
        case SF_FORMAT_ALAC_24: return 24;
        case SF_FORMAT_ALAC_32: return 32;
        case SF_FORMAT_DPCM_8: return 8;
        // Any other encoding counts as its PCM width, or as 16 bits when pcmBits gives 0.
        default: return pcmBits(encoding) ? pcmBits(encoding) : 16;
    }
}

bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// sf_format_check does not know every limit (FLAC takes 8 channels, some
// containers one or two): a trial write into nowhere does.
struct Nowhere {
    // A file that keeps no bytes: position and length alone let libsndfile seek back and rewrite
    // its header.
    sf_count_t position = 0, length = 0;
};
sf_count_t nowhereLength(void* user) { return static_cast<Nowhere*>(user)->length; }
sf_count_t nowhereSeek(sf_count_t offset, int whence, void* user) {
    auto* n = static_cast<Nowhere*>(user);
    // The last case is SEEK_END, taken from the furthest byte written so far.
    n->position = whence == SEEK_SET ? offset : whence == SEEK_CUR ? n->position + offset : n->length + offset;
    return n->position;
}
// Reads always return zero bytes; the trial only writes.
sf_count_t nowhereRead(void*, sf_count_t, void*) { return 0; }
sf_count_t nowhereWrite(const void*, sf_count_t count, void* user) {
    auto* n = static_cast<Nowhere*>(user);
    n->position += count;
    // Rewriting a header after a seek back does not lengthen the file; only writing past the end
    // does.
    n->length = std::max(n->length, n->position);
    return count;
}
sf_count_t nowhereTell(void* user) { return static_cast<Nowhere*>(user)->position; }

// sf_format_check turns away the plainly impossible first; then one silent frame is written and
// the file closed, and the format counts only if the write and the close both succeed, so an error
// found while finishing counts as well.
bool writable(int format, std::int32_t channels, std::int32_t sampleRate) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    if (!sf_format_check(&info)) return false;
    SF_VIRTUAL_IO io{nowhereLength, nowhereSeek, nowhereRead, nowhereWrite, nowhereTell};
    Nowhere nowhere;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &nowhere);
    if (!file) return false;
    const std::vector<float> silence(static_cast<std::size_t>(channels), 0.0f);
    const bool wrote = sf_writef_float(file, silence.data(), 1) == 1;
    return sf_close(file) == 0 && wrote;
}

// The most channels `container` takes at this rate in any encoding, by halving the range.
std::int32_t channelLimit(int container, std::int32_t sampleRate) {
    // Binary search over 0 to 4096, which takes for granted that a container taking n channels
    // takes every smaller count. The middle rounds up so low can always advance: with low 7 and
    // high 8, middle is 8, and if 8 fails high becomes 7 and the loop ends. Each step runs a full
    // writableEncodings, about 12 rounds of trial writes in all.
    std::int32_t low = 0, high = 4096;
    while (low < high) {
        const std::int32_t middle = (low + high + 1) / 2;
        if (!writableEncodings(container, middle, sampleRate).empty())
            low = middle;
        else
            high = middle - 1;
    }
    // 0 means no count from 1 to 4096 works at this rate.
    return low;
}

// Gives 0 for a name not in kEncodings.
int encodingNamed(const std::string& name, const std::vector<int>& candidates) {
    for (const NamedFormat& e : kEncodings) {
        if (name != e.name) continue;
        // 8-bit PCM is signed in some containers and unsigned in others.
        if (e.format == SF_FORMAT_PCM_S8 && !contains(candidates, SF_FORMAT_PCM_S8)) return SF_FORMAT_PCM_U8;
        return e.format;
    }
    return 0;
}

}  // namespace

// Container then encoding: a WAV of PCM_16 reads "WAV pcm16"; unsigned 8-bit shares the name pcm8,
// and encodings outside kEncodings take libsndfile's own name.
std::string describe(const AudioFormat& format) {
    const int encoding = format.format & SF_FORMAT_SUBMASK;
    std::string text = formatName(format.format & SF_FORMAT_TYPEMASK);
    for (const NamedFormat& e : kEncodings)
        if (e.format == encoding) return text + " " + e.name;
    if (encoding == SF_FORMAT_PCM_U8) return text + " pcm8";
    return text + " " + formatName(encoding);
}

std::string knownTypes() {
    std::string list;
    for (const NamedFormat& n : namedContainers()) list += (list.empty() ? "" : ", ") + std::string(n.name);
    return list;
}

// An explicit type wins over the extension. With no type, output "-" or an extension of no letters
// gives nullopt, leaving the choice to chooseOutputFormat; a name that matches nothing throws. For
// "Mix.OGG" the extension ".OGG" lowercases to "ogg" and yields OGG with Vorbis.
std::optional<int> containerFor(const std::string& output, const std::optional<std::string>& type) {
    std::string name;
    if (type) {
        name = lowercase(*type);
    } else {
        const std::string extension = std::filesystem::path(output).extension().string();
        if (output == "-" || extension.size() < 2) return std::nullopt;
        name = lowercase(extension.substr(1));
    }
    for (const NamedFormat& n : namedContainers())
        if (name == n.name) return n.format;
    if (type) throw ToolError(ExitCode::kBadOption, "--type: '" + *type + "' is not one of " + knownTypes());
    throw ToolError(ExitCode::kBadOption, "cannot tell what to write from the extension of " + output +
                                              "; name one of " + knownTypes() +
                                              " with --type, or end the name with one");
}

// Checks the name alone, before any container is known; whether the container takes it is settled
// later in chooseOutputFormat.
void checkEncodingName(const std::string& name) {
    std::string known;
    for (const NamedFormat& e : kEncodings) {
        if (name == e.name) return;
        known += (known.empty() ? "" : ", ") + std::string(e.name);
    }
    throw ToolError(ExitCode::kBadOption, "--encoding: '" + name + "' is not one of " + known);
}

// Tries each subtype libsndfile lists against this container, so the result keeps libsndfile's
// order and holds only those a trial write accepts.
std::vector<int> writableEncodings(int container, std::int32_t channels, std::int32_t sampleRate) {
    std::vector<int> encodings;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{i, nullptr, nullptr};
        if (sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &info, sizeof info) != 0) continue;
        if (writable(container | info.format, channels, sampleRate)) encodings.push_back(info.format);
    }
    return encodings;
}

// For a PCM_24 input the container lacks, the order is pcm32, float, double, pcm16, then unsigned
// and signed 8-bit: wider PCM first, then float, then narrower PCM from the widest down. A float
// input tries the other float type, then PCM from the widest. With nothing in the list, the first
// candidate, or 0 for none.
int nearestEncoding(int input, const std::vector<int>& candidates) {
    if (contains(candidates, input)) return input;
    std::vector<int> preference;
    if (input == SF_FORMAT_FLOAT || input == SF_FORMAT_DOUBLE) {
        const int other = input == SF_FORMAT_FLOAT ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT;
        preference = {other, SF_FORMAT_PCM_32, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8};
    } else {
        const int bits = equivalentBits(input);
        constexpr std::array<int, 5> kPcm = {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24,
                                             SF_FORMAT_PCM_32};
        for (const int pcm : kPcm)
            if (pcmBits(pcm) >= bits) preference.push_back(pcm);
        preference.insert(preference.end(), {SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE});
        for (auto pcm = kPcm.rbegin(); pcm != kPcm.rend(); ++pcm)
            if (pcmBits(*pcm) < bits) preference.push_back(*pcm);
    }
    for (const int encoding : preference)
        if (contains(candidates, encoding)) return encoding;
    return candidates.empty() ? 0 : candidates.front();
}

int bytesPerSample(int encoding) {
    if (encoding == SF_FORMAT_DOUBLE) return 8;
    if (encoding == SF_FORMAT_FLOAT) return 4;
    // An encoding for which pcmBits gives under 8 counts as one byte.
    return std::max(1, pcmBits(encoding) / 8);
}

// WAV, WAVEX and AIFF, whose chunk sizes are 32-bit fields; both this file and AudioWriter check
// them against kLargest4GiBData.
bool limitedTo4GiB(int container) {
    return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_AIFF;
}

AudioFormat chooseOutputFormat(const AudioFormat& input, std::int32_t channels, const OutputRequest& request) {
    const int inputContainer = input.format & SF_FORMAT_TYPEMASK;
    const auto streamable = [](int c) {
        return std::find(std::begin(kStreamable), std::end(kStreamable), c) != std::end(kStreamable);
    };
    // Without a name for it, the container stays the input's, if a stream can carry that, else WAV.
    int container = request.container                               ? *request.container & SF_FORMAT_TYPEMASK
                    : !request.stream || streamable(inputContainer) ? inputContainer
                                                                    : SF_FORMAT_WAV;
    // Nonzero only for aliases that carry an encoding, such as ogg (Vorbis), opus or mp3.
    const int implied = request.container ? *request.container & SF_FORMAT_SUBMASK : 0;
    AudioFormat output{container, channels, input.sampleRate};
    // Also reached with an explicit --type, so naming a container that seeks back, such as FLAC,
    // for a pipe fails here.
    if (request.stream && !streamable(container))
        throw ToolError(ExitCode::kBadOption, "cannot send " + formatName(container) +
                                                  " to a pipe or other stream; choose --type wav, au, ogg or raw");

    std::vector<int> candidates = writableEncodings(container, channels, input.sampleRate);
    // A streamed WAV gets plughost's own header, which describes only the listed encodings, so the
    // others are removed before choosing.
    if (request.stream && container == SF_FORMAT_WAV)
        std::erase_if(candidates, [](int e) {
            return std::find(std::begin(kStreamWavEncodings), std::end(kStreamWavEncodings), e) ==
                   std::end(kStreamWavEncodings);
        });
    // When fewer channels would work, the count is at fault (kBadLayout); otherwise, including
    // when no count works at all (limit 0), the rate or container is.
    if (candidates.empty()) {
        const std::int32_t limit = channelLimit(container, input.sampleRate);
        if (limit > 0 && limit < channels)
            throw ToolError(ExitCode::kBadLayout, "the output has " + count(channels, "channel") + " and " +
                                                      formatName(container) + " holds at most " +
                                                      std::to_string(limit) + "; choose another --type");
        throw ToolError(ExitCode::kBadOption, "cannot write " + formatName(container) + " at " +
                                                  std::to_string(input.sampleRate) + " Hz with " +
                                                  count(channels, "channel") + "; choose another --type");
    }
    int encoding = 0;
    // An explicit --encoding wins over the encoding a container alias implies.
    if (request.encoding) {
        encoding = encodingNamed(*request.encoding, candidates);
        if (!contains(candidates, encoding))
            throw ToolError(ExitCode::kBadOption, "cannot write " + describe({container | encoding, channels, 0}) +
                                                      " with " + count(channels, "channel") + "; choose another " +
                                                      (request.container ? "--encoding" : "--type or --encoding"));
    } else if (implied) {
        // The name promised this encoding (.opus, .mp3): nothing else will do.
        encoding = implied;
        if (!contains(candidates, encoding))
            throw ToolError(ExitCode::kBadOption, "cannot write " + describe({container | encoding, channels, 0}) +
                                                      " at " + std::to_string(input.sampleRate) + " Hz with " +
                                                      count(channels, "channel") + "; choose another --type");
    } else {
        // With no name given, the input's own encoding if the container takes it, else the nearest
        // in nearestEncoding's order.
        encoding = nearestEncoding(input.format & SF_FORMAT_SUBMASK, candidates);
    }
    output.format = container | encoding;
    // The byte order stays the input's where the container is the same, as long as it takes it.
    if (container == inputContainer && (input.format & SF_FORMAT_ENDMASK)) {
        // SF_INFO in field order: frames, samplerate, channels, format, sections, seekable; only
        // the combined format is checked.
        SF_INFO info{0, input.sampleRate, channels, container | encoding | (input.format & SF_FORMAT_ENDMASK), 0, 0};
        if (sf_format_check(&info)) output.format = info.format;
    }
    // Estimated from the known length: 2 channels of pcm24 for a billion frames is 6e9 bytes, past
    // the limit, so WAV or WAVEX becomes RF64 with the same encoding and AIFF fails. Skipped for
    // streams and for lengths not known (frames 0 or less).
    if (limitedTo4GiB(container) && !request.stream && request.frames > 0 &&
        request.frames * channels * bytesPerSample(encoding) > kLargest4GiBData) {
        if (container == SF_FORMAT_AIFF)
            throw ToolError(ExitCode::kBadOption,
                            "the output would pass 4 GiB, more than AIFF holds; write .caf, .w64 or .rf64");
        output.format = SF_FORMAT_RF64 | encoding;
    }
    return output;
}

}  // namespace zandrel::tool
