// What a check runs with inside its child process: the loaded library, plug-in
// instances whose every call is traced into the shared block, a log of the
// requests the plug-in sends back, seeded randomness and the result being built.
#pragma once

#include "AEffect.h"
#include "Check.h"
#include "PluginInstance.h"
#include "PluginLibrary.h"
#include "SharedBlock.h"
#include "ValidateOptions.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace zandrel::validate {

class CheckContext;

// Ends a check early with a failure (or a skip): the plug-in cannot go on.
struct CheckAbort : std::runtime_error {
    CheckAbort(Status s, const std::string& why) : std::runtime_error(why), status(s) {}
    Status status;
};

struct HostRequest {
    std::int32_t opcode;
    std::int32_t index;
    VstIntPtr value;
    float opt;
    std::string during;  // the call the validator was making, when inside an audio call
};

class Instance {
public:
    Instance(CheckContext& context, host::HostSettings settings);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    AEffect& record() { return *plugin_->effect(); }
    std::int32_t numInputs() { return record().numInputs; }
    std::int32_t numOutputs() { return record().numOutputs; }
    std::int32_t numParams() { return record().numParams; }
    std::int32_t numPrograms() { return record().numPrograms; }

    VstIntPtr dispatch(std::int32_t opcode, std::int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    void processReplacing(float** inputs, float** outputs, std::int32_t frames);
    void process(float** inputs, float** outputs, std::int32_t frames);
    void setParameter(std::int32_t index, float value);
    float getParameter(std::int32_t index);

    // effSetSampleRate, effSetBlockSize, then resume.
    void start(double sampleRate, std::int32_t blockSize);
    void suspend();
    void resume();
    bool resumed() const { return resumed_; }
    // A text request into a plain, generous buffer.
    std::string text(std::int32_t opcode, std::int32_t index = 0);
    // Closes now; the destructor does it otherwise.
    void close();

private:
    CheckContext& context_;
    std::unique_ptr<host::PluginInstance> plugin_;
    bool resumed_ = false;
};

// Input and output channels with guard zones before and after each.
class Audio {
public:
    static constexpr std::size_t kGuard = 64;

    Audio(std::int32_t inputs, std::int32_t outputs, std::int32_t capacity);
    float** inputs() { return inputPointers_.data(); }
    float** outputs() { return outputPointers_.data(); }
    float* input(std::int32_t c) { return inputPointers_[static_cast<std::size_t>(c)]; }
    float* output(std::int32_t c) { return outputPointers_[static_cast<std::size_t>(c)]; }
    std::int32_t numInputs() const { return numInputs_; }
    std::int32_t numOutputs() const { return numOutputs_; }
    std::int32_t capacity() const { return capacity_; }

    // Each output channel i below the input count becomes input channel i.
    void makeInPlace();
    // Uniform noise in -1..1, now and then silence, a full-scale square or an impulse.
    void fillInputs(std::mt19937_64& random, std::int32_t frames);
    void fillOutputs(float value);
    void fillOutputsRandom(std::mt19937_64& random);
    // Restores the guard pattern around every channel.
    void resetGuards();
    // Where a guard was written, or empty when none was.
    std::string damagedGuard(std::int32_t frames) const;

private:
    std::int32_t numInputs_, numOutputs_, capacity_;
    std::vector<std::vector<float>> storage_;  // inputs, then outputs
    std::vector<float*> inputPointers_, outputPointers_;
};

// Non-finite, denormal samples in the first `frames` of every output.
struct OutputScan {
    std::size_t nonFinite = 0;
    std::size_t denormal = 0;
    std::string firstBad;  // "output 1 frame 17 = nan"
};
OutputScan scanOutputs(Audio& audio, std::int32_t frames);

class CheckContext {
public:
    CheckContext(const ValidateOptions& options, SharedBlock& block, std::uint64_t seed);

    const ValidateOptions& options() const { return options_; }
    int strictness() const { return options_.strictness; }
    // A number that grows with strictness: `low` at 1, `mid` at 5, `high` at 10.
    int scaled(int low, int mid, int high) const;
    std::mt19937_64& random() { return random_; }
    float uniform() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random_); }
    // A number from 0 to n - 1; 0 when n is not positive.
    std::int32_t below(std::int64_t n) {
        return n <= 0 ? 0 : static_cast<std::int32_t>(random_() % static_cast<std::uint64_t>(n));
    }

    host::PluginLibrary& library();
    // Unloads the library (no instance may be alive) so the next use loads it afresh.
    void unloadLibrary() { library_.reset(); }
    // A new instance after main and effOpen; aborts the check if none comes.
    std::unique_ptr<Instance> create(host::HostSettings settings = {});
    // A new instance, started at the first sample rate and the largest block size.
    std::unique_ptr<Instance> createStarted();
    double sampleRate() const { return options_.sampleRates.front(); }
    std::int32_t largestBlock() const;

    // Where the validator is: written before every call into the plug-in.
    void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* lastCall() const { return block_.lastCall; }

    void warn(const std::string& detail);
    // A warning below strictness 10, a failure at 10.
    void strictWarn(const std::string& detail);
    void fail(const std::string& detail);
    void note(const std::string& detail);
    [[noreturn]] void skip(const std::string& why);
    // Records a skip that ended the check; what failed before still counts.
    void skipped(const std::string& why);
    Status status() const { return status_; }

    void recordRequest(const host::HostCall& call, bool duringAudioCall);
    std::vector<HostRequest> requests() const;
    void clearRequests();

    std::string finish();  // the result as JSON

private:
    void raise(Status status, const std::string& detail);

    const ValidateOptions& options_;
    SharedBlock& block_;
    std::mt19937_64 random_;
    std::unique_ptr<host::PluginLibrary> library_;
    Status status_ = Status::kPass;
    std::vector<std::string> details_;
    mutable std::mutex requestsMutex_;
    std::vector<HostRequest> requests_;
    std::size_t droppedRequests_ = 0;
};

// Texts of a call for the detail lines.
std::string opcodeName(std::int32_t opcode);
std::string hostOpcodeName(std::int32_t opcode);
std::string describeFloat(float value);

}  // namespace zandrel::validate
