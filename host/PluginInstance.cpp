/*
 * Owns one plug-in instance from its entry call to effClose, and carries every call into it and
 * every call back out of it. The constructor runs the entry function with the static callback,
 * checks the returned record's magic and stores this in the record's user field, which is how
 * callback later finds the instance. Until that field is set, a thread-local pointer serves
 * instead. Calls into the plug-in run inside a CallScope so that a crash names them, while
 * callbacks are logged on request and answered by the responder, which defaults to defaultAnswer.
 */
#include "PluginInstance.h"

#include "PluginCall.h"

#include <cstdint>
#include <cstring>

namespace zandrel::host {
namespace {

// The instance whose entry call is running on this thread: calls made before
// the host can set the record's user field find their instance here.
thread_local PluginInstance* creating = nullptr;

constexpr std::size_t kTextBuffer = 256;

}  // namespace

PluginInstance::PluginInstance(VstPluginMainProc entry, HostSettings settings, Responder responder)
    : settings_(settings), responder_(responder ? std::move(responder) : Responder(defaultAnswer)) {
    // Saving and restoring the previous value means an entry function that builds another instance
    // on this thread leaves the outer one findable again.
    PluginInstance* outer = creating;
    creating = this;
    AEffect* effect = nullptr;
    {
        const CallScope scope(CallSite::kEntry);
        effect = entry(callback);
    }
    creating = outer;
    if (!effect) {
        error_ = CreateError::kEntryReturnedNull;
        return;
    }
    // The record is copied exactly as the entry returned it, before any check or write by the
    // host, and this happens even when the magic turns out wrong.
    std::memcpy(initialRecord_.data(), effect, sizeof(AEffect));
    if (effect->magic != kEffectMagic) {
        // Not a record we may call into: leave it alone.
        error_ = CreateError::kBadMagic;
        return;
    }
    // From here on, callback finds this instance through the record rather than through creating.
    effect->user = this;
    effect_ = effect;
}

PluginInstance::~PluginInstance() {
    if (effect_) close();
}

VstIntPtr ZANDREL_VSTCALL PluginInstance::callback(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                                   VstIntPtr value, void* ptr, float opt) {
    // During the entry call the host has not yet set the record's user field, so creating supplies
    // the instance; when neither is available, only the version query gets a non-zero answer.
    PluginInstance* self = (effect && effect->user) ? static_cast<PluginInstance*>(effect->user) : creating;
    if (!self) return opcode == audioMasterVersion ? 2400 : 0;
    const HostCall call{effect, opcode, index, value, ptr, opt};
    // The mutex is shared with calls() and clearCalls(), so callbacks arriving on any thread can
    // be appended while the log is read or cleared.
    if (self->settings_.recordCalls) {
        std::lock_guard<std::mutex> lock(self->callsMutex_);
        self->calls_.push_back(call);
    }
    return self->responder_(*self, call);
}

VstIntPtr PluginInstance::defaultAnswer(PluginInstance& instance, const HostCall& call) {
    const HostSettings& s = instance.settings_;
    switch (call.opcode) {
        case audioMasterVersion: return s.version;
        // The cast truncates toward zero: a rate of 44100.0 gives 44100, and 48000.5 gives 48000.
        case audioMasterGetSampleRate: return static_cast<VstIntPtr>(s.sampleRate);
        case audioMasterGetBlockSize: return s.blockSize;
        case audioMasterGetVendorString:
            // This writes 8 bytes, terminator included (9 for the product string), into the
            // plug-in's buffer; a null pointer writes nothing but still returns 1.
            if (call.ptr) std::strcpy(static_cast<char*>(call.ptr), "Zandrel");
            return 1;
        case audioMasterGetProductString:
            if (call.ptr) std::strcpy(static_cast<char*>(call.ptr), "plughost");
            return 1;
        case audioMasterGetVendorVersion: return 1;
        // Only a count is kept, with relaxed ordering and no ordering against other memory.
        case audioMasterIOChanged: instance.ioChanges_.fetch_add(1, std::memory_order_relaxed); return 1;
        case audioMasterGetCurrentProcessLevel: return 0;
        default: return 0;
    }
}

VstIntPtr PluginInstance::dispatch(std::int32_t opcode, std::int32_t index, VstIntPtr value, void* ptr, float opt) {
    const CallScope scope(CallSite::kDispatcher, opcode);
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void PluginInstance::process(float** inputs, float** outputs, std::int32_t frames) {
    const CallScope scope(CallSite::kProcess);
    effect_->process(effect_, inputs, outputs, frames);
}

void PluginInstance::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
    const CallScope scope(CallSite::kProcessReplacing);
    effect_->processReplacing(effect_, inputs, outputs, frames);
}

void PluginInstance::setParameter(std::int32_t index, float value) {
    const CallScope scope(CallSite::kSetParameter);
    effect_->setParameter(effect_, index, value);
}

float PluginInstance::getParameter(std::int32_t index) {
    const CallScope scope(CallSite::kGetParameter);
    return effect_->getParameter(effect_, index);
}

VstIntPtr PluginInstance::close() {
    AEffect* effect = effect_;
    // effect_ is cleared before the call, so the destructor sends no second effClose after this
    // one. The method requires effect_ to be set when it is called.
    effect_ = nullptr;
    const CallScope scope(CallSite::kDispatcher, effClose);
    return effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

std::string PluginInstance::text(std::int32_t opcode, std::int32_t index) {
    // The buffer is zeroed first, so a plug-in that writes nothing yields an empty string.
    char buffer[kTextBuffer] = {};
    dispatch(opcode, index, 0, buffer, 0.0f);
    // Forcing the last byte to zero bounds the string at 255 characters even when the plug-in's
    // answer has no terminator.
    buffer[kTextBuffer - 1] = '\0';
    return buffer;
}

std::string PluginInstance::parameterName(std::int32_t index) { return text(effGetParamName, index); }
std::string PluginInstance::parameterDisplay(std::int32_t index) { return text(effGetParamDisplay, index); }
std::string PluginInstance::parameterLabel(std::int32_t index) { return text(effGetParamLabel, index); }
std::string PluginInstance::programName() { return text(effGetProgramName, 0); }

std::int32_t PluginInstance::tailSize() {
    const VstIntPtr frames = dispatch(effGetTailSize);
    // VstIntPtr may be wider than 32 bits, so 0, negative values and anything above INT32_MAX all
    // become 0, while an answer of 48000 stays 48000.
    return frames > 0 && frames <= INT32_MAX ? static_cast<std::int32_t>(frames) : 0;
}

std::vector<HostCall> PluginInstance::calls() const {
    std::lock_guard<std::mutex> lock(callsMutex_);
    // Returns a copy taken under the lock, so the caller can read it while callbacks keep
    // appending to the log.
    return calls_;
}

void PluginInstance::clearCalls() {
    std::lock_guard<std::mutex> lock(callsMutex_);
    calls_.clear();
}

}  // namespace zandrel::host
