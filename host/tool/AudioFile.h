// Sound files through libsndfile: a reader of interleaved frames that says when
// a file ends before its header promised, and a writer that quantises PCM
// itself and writes through an OutputFile.
#pragma once

#include "AudioFormats.h"
#include "OutputFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;

namespace zandrel::tool {

class AudioReader {
public:
    // Throws ToolError(kFileMissing) or, for a file that is not sound,
    // ToolError(kAudioFile). Warns when the header promises more frames than the file holds.
    explicit AudioReader(const std::string& path);
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    const AudioFormat& format() const { return format_; }
    // The frames there are to read (libsndfile's count, which a truncated file
    // already shortened), or -1 where the file does not say (a FLAC stream).
    std::int64_t frames() const { return frames_; }
    // Up to `frames` interleaved frames, fewer only at the end; PCM arrives
    // scaled by 2^-(bits-1), exactly. Throws ToolError(kAudioFile) on damage.
    std::int64_t read(float* interleaved, std::int64_t frames);
    std::int64_t read(double* interleaved, std::int64_t frames);

private:
    std::int64_t checked(std::int64_t got, std::int64_t wanted);
    void warnShort(std::int64_t got, std::int64_t promised);

    struct Closer {
        void operator()(sf_private_tag* file) const;
    };

    std::string path_;
    std::unique_ptr<sf_private_tag, Closer> file_;
    AudioFormat format_;
    std::int64_t frames_ = 0;
    std::int64_t done_ = 0;
    bool warned_ = false;
};

class AudioWriter {
public:
    // Throws ToolError(kAudioFile) when libsndfile cannot start the file.
    AudioWriter(OutputFile& output, const AudioFormat& format);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    void write(const float* interleaved, std::int64_t frames);
    // Finishes the file and commits the output; without it nothing appears.
    void commit();

private:
    [[noreturn]] void fail(const std::string& why) const;

    OutputFile& output_;
    sf_private_tag* file_ = nullptr;
    int container_ = 0;
    int pcmBits_ = 0;
    std::int32_t channels_ = 0;
    std::int64_t dataBytes_ = 0;
    std::int64_t bytesPerFrame_ = 0;
    std::vector<std::int32_t> quantised_;
    std::vector<std::int16_t> quantised16_;
};

}  // namespace zandrel::tool
