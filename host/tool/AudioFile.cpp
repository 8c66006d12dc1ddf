#include "AudioFile.h"

#include "DeclaredLength.h"
#include "SampleConversion.h"
#include "StreamingWav.h"
#include "ToolError.h"
#include "Warnings.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zandrel::tool {
namespace {

bool plainSamples(int format) {
    const int encoding = format & SF_FORMAT_SUBMASK;
    return pcmBits(format) > 0 || encoding == SF_FORMAT_FLOAT || encoding == SF_FORMAT_DOUBLE;
}

}  // namespace

AudioReader::AudioReader(const std::string& path) : path_(path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        throw ToolError(ExitCode::kFileMissing, "cannot read " + path + ": " + std::strerror(errno));
    if (S_ISDIR(status.st_mode)) throw ToolError(ExitCode::kFileMissing, "cannot read " + path + ": it is a folder");
    if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
        std::fclose(probe);
    } else {
        throw ToolError(ExitCode::kFileMissing, "cannot read " + path + ": " + std::strerror(errno));
    }
    SF_INFO info{};
    file_.reset(sf_open(path.c_str(), SFM_READ, &info));
    if (!file_)
        throw ToolError(ExitCode::kAudioFile, path + " is not a sound file we can read: " + sf_strerror(nullptr));
    format_ = {info.format, info.channels, info.samplerate};
    // libsndfile counts a length it was not told as the largest count there is.
    frames_ = info.frames == SF_COUNT_MAX ? -1 : info.frames;
    if (plainSamples(info.format)) {
        const std::int64_t bytesPerFrame =
            std::int64_t{info.channels} * bytesPerSample(info.format & SF_FORMAT_SUBMASK);
        const auto promised = declaredFrames(path, bytesPerFrame);
        if (promised && *promised > frames_) warnShort(frames_, *promised);
    }
}

void AudioReader::Closer::operator()(sf_private_tag* file) const { sf_close(file); }

void AudioReader::warnShort(std::int64_t got, std::int64_t promised) {
    if (warned_) return;
    warned_ = true;
    Warnings::warn(path_ + " ends after " + std::to_string(got) + " of " + std::to_string(promised) + " frames");
}

std::int64_t AudioReader::read(float* interleaved, std::int64_t frames) {
    return checked(sf_readf_float(file_.get(), interleaved, frames), frames);
}

std::int64_t AudioReader::read(double* interleaved, std::int64_t frames) {
    return checked(sf_readf_double(file_.get(), interleaved, frames), frames);
}

// A short read is the end of the file, unless libsndfile says it was damage:
// a render must not pass a truncated result off as complete.
std::int64_t AudioReader::checked(std::int64_t got, std::int64_t wanted) {
    if (got < wanted && sf_error(file_.get()) != SF_ERR_NO_ERROR)
        throw ToolError(ExitCode::kAudioFile, "cannot read " + path_ + ": " + sf_strerror(file_.get()));
    done_ += got;
    if (got < wanted && done_ < frames_) warnShort(done_, frames_);
    return got;
}

AudioWriter::AudioWriter(OutputFile& output, const AudioFormat& format)
    : output_(output),
      container_(format.format & SF_FORMAT_TYPEMASK),
      pcmBits_(pcmBits(format.format)),
      channels_(format.channels),
      bytesPerFrame_(std::int64_t{format.channels} * bytesPerSample(format.format & SF_FORMAT_SUBMASK)) {
    SF_INFO info{};
    info.format = format.format;
    info.channels = format.channels;
    info.samplerate = format.sampleRate;
    if (!output.seekable() && container_ == SF_FORMAT_WAV) {
        // libsndfile finishes a WAV header by seeking back: a stream gets one that needs no finishing.
        output.write(streamingWavHeader(format.format & SF_FORMAT_SUBMASK, format.channels, format.sampleRate));
        info.format = SF_FORMAT_RAW | (format.format & SF_FORMAT_SUBMASK) | SF_ENDIAN_LITTLE;
    }
    file_ = sf_open_fd(output.fd(), SFM_WRITE, &info, SF_FALSE);
    if (!file_) fail(sf_strerror(nullptr));
    // For the encodings left to libsndfile (float, double, codecs): clip rather than wrap.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The peak chunk of a float file carries the time of writing: without it, the same render gives the same bytes.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

AudioWriter::~AudioWriter() {
    if (file_) sf_close(file_);
}

void AudioWriter::fail(const std::string& why) const {
    throw ToolError(ExitCode::kAudioFile, "cannot write " + output_.name() + ": " + why);
}

void AudioWriter::write(const float* interleaved, std::int64_t frames) {
    // RF64 is chosen beforehand where the length is known; a file that grows past 4 GiB anyway fails, not breaks.
    dataBytes_ += frames * bytesPerFrame_;
    if (limitedTo4GiB(container_) && dataBytes_ > kLargest4GiBData)
        fail("it passes 4 GiB, more than this container holds; write .rf64, .w64 or .caf");
    sf_count_t written = 0;
    const auto samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_);
    if (pcmBits_ == 16) {
        quantised16_.resize(samples);
        toPcm16(interleaved, quantised16_.data(), samples);
        written = sf_writef_short(file_, quantised16_.data(), frames);
    } else if (pcmBits_ > 0) {
        quantised_.resize(samples);
        toPcm(interleaved, quantised_.data(), samples, pcmBits_);
        written = sf_writef_int(file_, quantised_.data(), frames);
    } else {
        written = sf_writef_float(file_, interleaved, frames);
    }
    if (written != frames) fail(sf_strerror(file_));
}

void AudioWriter::commit() {
    // libsndfile finishes the header on close; its errors show there.
    const int error = sf_close(file_);
    file_ = nullptr;
    if (error != 0) fail(sf_error_number(error));
    output_.commit();
}

}  // namespace zandrel::tool
