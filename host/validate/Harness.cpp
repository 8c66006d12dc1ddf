/*
 * Gives checks a traced and guarded way to drive a plug-in. Instance wraps a plug-in instance, and
 * each call first writes its description into the shared block's lastCall through
 * CheckContext::trace, so a crash leaves behind the call it began. Each host callback is recorded
 * through CheckContext::recordRequest. Audio owns channel buffers with guard samples on both
 * sides, and scanOutputs counts non-finite and denormal output. CheckContext loads the library on
 * first use, holds the random source and the worst status raised with its details, and finish
 * turns these and the recorded host calls into one JSON string.
 */
#include "Harness.h"

#include "AudioCallWatch.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zandrel::validate {
namespace {

// A quiet NaN with a payload no arithmetic produces: a guard sample that
// still holds it was not written.
constexpr std::uint32_t kGuardBits = 0x7FC0A5A5u;

float guardValue() {
    float f;
    std::memcpy(&f, &kGuardBits, sizeof f);
    return f;
}

bool isGuard(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits == kGuardBits;
}

// Cap on recorded host calls; requests beyond it are only counted.
constexpr std::size_t kMaxRequests = 2000;

}  // namespace

const char* statusWord(Status status) {
    switch (status) {
        case Status::kPass: return "PASS";
        case Status::kWarn: return "WARN";
        case Status::kFail: return "FAIL";
        case Status::kSkip: return "SKIP";
    }
    return "?";
}

// Nine significant digits are enough for any float to read back as the same value.
std::string describeFloat(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Call recording in the host layer is turned off. Instead, the responder records each request
// itself, noting whether it came during an audio call, and then gives the default answer. A
// creation error becomes a failing CheckAbort, and effOpen is sent only after a successful
// creation.
Instance::Instance(CheckContext& context, host::HostSettings settings) : context_(context) {
    settings.recordCalls = false;
    auto responder = [&context](host::PluginInstance& instance, const host::HostCall& call) {
        const bool audio = insideAudioCall();
        PauseWatch pause;
        context.recordRequest(call, audio);
        return host::PluginInstance::defaultAnswer(instance, call);
    };
    const VstPluginMainProc entry = context.library().entry();
    context.trace("main(host callback answering %ld to audioMasterVersion)", static_cast<long>(settings.version));
    plugin_ = std::make_unique<host::PluginInstance>(entry, settings, responder);
    switch (plugin_->error()) {
        case host::CreateError::kNone: break;
        case host::CreateError::kEntryReturnedNull: throw CheckAbort(Status::kFail, "main returned no instance");
        case host::CreateError::kBadMagic:
            throw CheckAbort(Status::kFail, "main returned a record with the wrong magic");
    }
    dispatch(effOpen);
}

Instance::~Instance() { close(); }

// A second call does nothing: a closed or never-created plug-in is left alone, and a resumed one
// is suspended before effClose.
void Instance::close() {
    if (!plugin_ || plugin_->closed()) return;
    if (resumed_) suspend();
    context_.trace("dispatcher(effClose)");
    plugin_->close();
}

VstIntPtr Instance::dispatch(std::int32_t opcode, std::int32_t index, VstIntPtr value, void* ptr, float opt) {
    context_.trace("dispatcher(%s, index %d, value %ld, ptr %p, opt %s)", opcodeName(opcode).c_str(), index,
                   static_cast<long>(value), ptr, describeFloat(opt).c_str());
    return plugin_->dispatch(opcode, index, value, ptr, opt);
}

// A null entry in the plug-in record skips the check instead of failing it.
void Instance::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
    if (!record().processReplacing) throw CheckAbort(Status::kSkip, "the record's processReplacing entry is null");
    context_.trace("processReplacing(%d inputs, %d outputs, %d frames)", numInputs(), numOutputs(), frames);
    AudioCallScope scope;
    plugin_->processReplacing(inputs, outputs, frames);
}

void Instance::process(float** inputs, float** outputs, std::int32_t frames) {
    if (!record().process) throw CheckAbort(Status::kSkip, "the record's process entry is null");
    context_.trace("process(%d inputs, %d outputs, %d frames)", numInputs(), numOutputs(), frames);
    AudioCallScope scope;
    plugin_->process(inputs, outputs, frames);
}

void Instance::setParameter(std::int32_t index, float value) {
    context_.trace("setParameter(%d, %s)", index, describeFloat(value).c_str());
    AudioCallScope scope;
    plugin_->setParameter(index, value);
}

float Instance::getParameter(std::int32_t index) {
    context_.trace("getParameter(%d)", index);
    AudioCallScope scope;
    return plugin_->getParameter(index);
}

// Sample rate and block size are sent only while the plug-in is suspended; it is resumed
// afterwards.
void Instance::start(double sampleRate, std::int32_t blockSize) {
    if (resumed_) suspend();
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, blockSize);
    resume();
}

void Instance::suspend() {
    dispatch(effMainsChanged, 0, 0);
    resumed_ = false;
}

void Instance::resume() {
    dispatch(effMainsChanged, 0, 1);
    resumed_ = true;
}

// The buffer is zeroed and its last byte forced to a terminator, so an unterminated plug-in string
// still yields at most 511 characters.
std::string Instance::text(std::int32_t opcode, std::int32_t index) {
    char buffer[512] = {};
    dispatch(opcode, index, 0, buffer, 0.0f);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

Audio::Audio(std::int32_t inputs, std::int32_t outputs, std::int32_t capacity)
    : numInputs_(std::max(inputs, 0)), numOutputs_(std::max(outputs, 0)), capacity_(capacity) {
    const auto channels = static_cast<std::size_t>(numInputs_) + static_cast<std::size_t>(numOutputs_);
    // Each channel holds kGuard guard samples, then capacity samples, then kGuard more. The
    // pointers handed out start past the leading guard. Inputs come first in storage_, then
    // outputs.
    storage_.resize(channels, std::vector<float>(static_cast<std::size_t>(capacity) + 2 * kGuard, 0.0f));
    // Never an empty array: a plug-in may look at the first pointer.
    inputPointers_.assign(static_cast<std::size_t>(std::max(numInputs_, 1)), nullptr);
    outputPointers_.assign(static_cast<std::size_t>(std::max(numOutputs_, 1)), nullptr);
    for (std::int32_t c = 0; c < numInputs_; ++c)
        inputPointers_[static_cast<std::size_t>(c)] = storage_[static_cast<std::size_t>(c)].data() + kGuard;
    for (std::int32_t c = 0; c < numOutputs_; ++c)
        outputPointers_[static_cast<std::size_t>(c)] =
            storage_[static_cast<std::size_t>(numInputs_) + static_cast<std::size_t>(c)].data() + kGuard;
    resetGuards();
}

// Points the first min(inputs, outputs) outputs at the matching inputs for in-place processing;
// any extra outputs keep their own storage.
void Audio::makeInPlace() {
    for (std::int32_t c = 0; c < std::min(numInputs_, numOutputs_); ++c)
        outputPointers_[static_cast<std::size_t>(c)] = inputPointers_[static_cast<std::size_t>(c)];
}

void Audio::fillInputs(std::mt19937_64& random, std::int32_t frames) {
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    // One signal kind is chosen per call for all channels: 0 is silence, 1 a square wave of 32
    // samples at -1 then 32 at 1, 2 a single impulse at frame 0, and 3 to 15 noise. Noise
    // therefore comes 13 times in 16.
    const auto kind = random() % 16;
    for (std::int32_t c = 0; c < numInputs_; ++c) {
        float* x = input(c);
        for (std::int32_t i = 0; i < frames; ++i) {
            switch (kind) {
                case 0: x[i] = 0.0f; break;
                case 1: x[i] = (i / 32) % 2 ? 1.0f : -1.0f; break;
                case 2: x[i] = i == 0 ? 1.0f : 0.0f; break;
                default: x[i] = noise(random); break;
            }
        }
    }
}

void Audio::fillOutputs(float value) {
    for (std::int32_t c = 0; c < numOutputs_; ++c) std::fill_n(output(c), capacity_, value);
}

void Audio::fillOutputsRandom(std::mt19937_64& random) {
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (std::int32_t c = 0; c < numOutputs_; ++c)
        for (std::int32_t i = 0; i < capacity_; ++i) output(c)[i] = noise(random);
}

void Audio::resetGuards() {
    for (auto& channel : storage_) {
        std::fill_n(channel.begin(), kGuard, guardValue());
        std::fill_n(channel.end() - static_cast<std::ptrdiff_t>(kGuard), kGuard, guardValue());
    }
}

// Returns the first damaged guard, checking inputs before outputs, or an empty string. Example: if
// only the sample just before the start was written, i is kGuard - 1 and the text says "1 samples
// before its start".
std::string Audio::damagedGuard(std::int32_t frames) const {
    auto check = [&](const std::vector<float>& channel, const char* what, std::int32_t c) -> std::string {
        for (std::size_t i = 0; i < kGuard; ++i)
            if (!isGuard(channel[i]))
                return std::string(what) + " " + std::to_string(c) + " was written " + std::to_string(kGuard - i) +
                       " samples before its start";
        // Past the capacity: a write past `frames` but within it shows in the caller's own comparison.
        for (std::size_t i = 0; i < kGuard; ++i)
            if (!isGuard(channel[kGuard + static_cast<std::size_t>(capacity_) + i]))
                return std::string(what) + " " + std::to_string(c) + " was written at frame " +
                       std::to_string(static_cast<std::size_t>(capacity_) + i) + " of a " + std::to_string(frames) +
                       "-frame block";
        return {};
    };
    for (std::int32_t c = 0; c < numInputs_; ++c)
        if (auto where = check(storage_[static_cast<std::size_t>(c)], "input", c); !where.empty()) return where;
    for (std::int32_t c = 0; c < numOutputs_; ++c)
        if (auto where =
                check(storage_[static_cast<std::size_t>(numInputs_) + static_cast<std::size_t>(c)], "output", c);
            !where.empty())
            return where;
    return {};
}

OutputScan scanOutputs(Audio& audio, std::int32_t frames) {
    OutputScan scan;
    for (std::int32_t c = 0; c < audio.numOutputs(); ++c) {
        const float* y = audio.output(c);
        for (std::int32_t i = 0; i < frames; ++i) {
            const int kind = std::fpclassify(y[i]);
            const bool bad = kind == FP_NAN || kind == FP_INFINITE;
            if (bad) ++scan.nonFinite;
            if (kind == FP_SUBNORMAL) ++scan.denormal;
            // firstBad names the first NaN, infinity or denormal, scanning channel by channel.
            if ((bad || kind == FP_SUBNORMAL) && scan.firstBad.empty())
                scan.firstBad =
                    "output " + std::to_string(c) + " frame " + std::to_string(i) + " = " + describeFloat(y[i]);
        }
    }
    return scan;
}

CheckContext::CheckContext(const ValidateOptions& options, SharedBlock& block, std::uint64_t seed)
    : options_(options), block_(block), random_(seed) {}

// Maps strictness 1 to 10 onto the three values: 1 gives low, 5 gives mid, 10 gives high, linear
// in between. Example with 10, 50, 200: strictness 3 gives 10 + 40*2/4 = 30, and strictness 8
// gives 50 + 150*3/5 = 140.
int CheckContext::scaled(int low, int mid, int high) const {
    const int s = options_.strictness;
    if (s <= 5) return low + (mid - low) * (s - 1) / 4;
    return mid + (high - mid) * (s - 5) / 5;
}

// Loaded on the first call; its module handle is then passed to watchModule.
host::PluginLibrary& CheckContext::library() {
    if (!library_) {
        trace("loading %s", options_.plugin.c_str());
        library_ = std::make_unique<host::PluginLibrary>(options_.plugin);
        if (library_->error() != host::LoadError::kNone)
            throw CheckAbort(Status::kFail, "the library cannot be loaded: " + library_->errorText());
        watchModule(library_->handle());
    }
    return *library_;
}

std::unique_ptr<Instance> CheckContext::create(host::HostSettings settings) {
    return std::make_unique<Instance>(*this, settings);
}

// blockSizes must not be empty.
std::int32_t CheckContext::largestBlock() const {
    return *std::max_element(options_.blockSizes.begin(), options_.blockSizes.end());
}

// Creates an instance told the context's sample rate and the largest block size, then starts it
// with the same values.
std::unique_ptr<Instance> CheckContext::createStarted() {
    host::HostSettings settings;
    settings.sampleRate = static_cast<float>(sampleRate());
    settings.blockSize = largestBlock();
    auto instance = create(settings);
    instance->start(sampleRate(), largestBlock());
    return instance;
}

void CheckContext::trace(const char* format, ...) {
    PauseWatch pause;
    va_list args;
    va_start(args, format);
    // The text is cut to kCallText bytes. It lives in the shared block, so the parent still sees
    // the last call if the child dies.
    std::vsnprintf(block_.lastCall, SharedBlock::kCallText, format, args);
    va_end(args);
}

void CheckContext::raise(Status status, const std::string& detail) {
    PauseWatch pause;
    // Keeps the higher status by enum order, except that any raised status replaces a skip. Each
    // detail is kept with its status word.
    if (status_ == Status::kSkip || static_cast<int>(status) > static_cast<int>(status_)) status_ = status;
    details_.push_back(std::string(statusWord(status)) + ": " + detail);
}

void CheckContext::warn(const std::string& detail) { raise(Status::kWarn, detail); }
// A warning that becomes a failure at strictness 10 or above.
void CheckContext::strictWarn(const std::string& detail) {
    raise(options_.strictness >= 10 ? Status::kFail : Status::kWarn, detail);
}
void CheckContext::fail(const std::string& detail) { raise(Status::kFail, detail); }
void CheckContext::note(const std::string& detail) {
    PauseWatch pause;
    details_.push_back(detail);
}
void CheckContext::skip(const std::string& why) { throw CheckAbort(Status::kSkip, why); }

// Unlike skip, this records the reason and carries on; it turns only a passing status into a skip.
void CheckContext::skipped(const std::string& why) {
    PauseWatch pause;
    if (status_ == Status::kPass) status_ = Status::kSkip;
    details_.push_back("SKIP: " + why);
}

void CheckContext::recordRequest(const host::HostCall& call, bool duringAudioCall) {
    // The same mutex guards requests() and clearRequests().
    std::lock_guard<std::mutex> lock(requestsMutex_);
    if (requests_.size() >= kMaxRequests) {
        ++droppedRequests_;
        return;
    }
    // The last traced call is attached only to requests made during an audio call.
    requests_.push_back({call.opcode, call.index, call.value, call.opt,
                         duringAudioCall ? std::string(block_.lastCall) : std::string()});
}

std::vector<HostRequest> CheckContext::requests() const {
    std::lock_guard<std::mutex> lock(requestsMutex_);
    return requests_;
}

void CheckContext::clearRequests() {
    std::lock_guard<std::mutex> lock(requestsMutex_);
    requests_.clear();
}

std::string CheckContext::finish() {
    PauseWatch pause;
    nlohmann::json result;
    result["status"] = statusWord(status_);
    result["details"] = details_;
    nlohmann::json calls = nlohmann::json::array();
    for (const HostRequest& r : requests()) {
        std::string line = hostOpcodeName(r.opcode) + "(index " + std::to_string(r.index) + ", value " +
                           std::to_string(static_cast<long long>(r.value)) + ", opt " + describeFloat(r.opt) + ")";
        if (!r.during.empty()) line += " inside " + r.during;
        calls.push_back(line);
    }
    if (droppedRequests_ > 0) calls.push_back("... and " + std::to_string(droppedRequests_) + " more");
    result["hostCalls"] = calls;
    // Prints compact output, and invalid UTF-8 from plug-in text is replaced instead of throwing.
    return result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace zandrel::validate
