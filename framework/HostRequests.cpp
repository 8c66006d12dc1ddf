// Requests an effect can send to its host. Each sends one opcode with this
// effect's record and shapes the answer. Without a callback nothing is sent and
// the answer counts as 0: every fixed answer follows from that.
#include "framework/PluginEffectEx.h"

namespace zandrel {
namespace {

std::int32_t asReturned(VstIntPtr answer) { return static_cast<std::int32_t>(answer); }
bool nonZero(VstIntPtr answer) { return answer != 0; }
std::int32_t oneOrZero(VstIntPtr answer) { return answer != 0 ? 1 : 0; }
void* asPointer(VstIntPtr answer) { return reinterpret_cast<void*>(answer); }

}  // namespace

VstIntPtr PluginEffect::callHost(std::int32_t opcode, std::int32_t index, VstIntPtr value, void* ptr, float opt) {
    if (audioMaster == nullptr) return 0;
    return audioMaster(&descriptor, opcode, index, value, ptr, opt);
}

// The effect's own setParameter runs first, with or without a host.
void PluginEffect::setParameterAutomated(std::int32_t index, float value) {
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

// A host that answers 0 knows only the first version of the interface.
std::int32_t PluginEffect::hostVersion() {
    const std::int32_t version = asReturned(callHost(audioMasterVersion));
    return version != 0 ? version : 1;
}

std::int32_t PluginEffect::hostCurrentId() { return asReturned(callHost(audioMasterCurrentId)); }

void PluginEffect::hostIdle() { callHost(audioMasterIdle); }

// The host answers 0 for a connected pin, so without a host every pin counts as connected.
bool PluginEffect::isInputConnected(std::int32_t input) { return callHost(audioMasterPinConnected, input, 0) == 0; }

bool PluginEffect::isOutputConnected(std::int32_t output) { return callHost(audioMasterPinConnected, output, 1) == 0; }

void PluginEffectEx::hostWantMidi(std::int32_t filter) { callHost(audioMasterWantMidi, 0, filter); }

void* PluginEffectEx::hostGetTime(std::int32_t filter) { return asPointer(callHost(audioMasterGetTime, 0, filter)); }

std::int32_t PluginEffectEx::hostTempoAt(std::int32_t position) {
    return asReturned(callHost(audioMasterTempoAt, 0, position));
}

bool PluginEffectEx::hostProcessEvents(void* events) { return callHost(audioMasterProcessEvents, 0, 0, events) == 1; }

std::int32_t PluginEffectEx::hostGetNumAutomatableParameters() {
    return asReturned(callHost(audioMasterGetNumAutomatableParameters));
}

std::int32_t PluginEffectEx::hostGetParameterQuantization() {
    return asReturned(callHost(audioMasterGetParameterQuantization));
}

bool PluginEffectEx::hostIOChanged() { return nonZero(callHost(audioMasterIOChanged)); }

bool PluginEffectEx::hostNeedIdle() { return nonZero(callHost(audioMasterNeedIdle)); }

bool PluginEffectEx::hostSizeWindow(std::int32_t width, std::int32_t height) {
    return nonZero(callHost(audioMasterSizeWindow, width, height));
}

// The field is read after the call: the host may set it while it answers.
float PluginEffectEx::hostGetSampleRate() {
    callHost(audioMasterGetSampleRate);
    return sampleRate;
}

std::int32_t PluginEffectEx::hostGetBlockSize() {
    callHost(audioMasterGetBlockSize);
    return blockSize;
}

std::int32_t PluginEffectEx::hostGetInputLatency() { return asReturned(callHost(audioMasterGetInputLatency)); }

std::int32_t PluginEffectEx::hostGetOutputLatency() { return asReturned(callHost(audioMasterGetOutputLatency)); }

// The pin number is not passed on: the host receives index 0 and value 0.
void* PluginEffectEx::hostGetPreviousPlug(std::int32_t input) {
    (void)input;
    return asPointer(callHost(audioMasterGetPreviousPlug));
}

void* PluginEffectEx::hostGetNextPlug(std::int32_t output) {
    (void)output;
    return asPointer(callHost(audioMasterGetNextPlug));
}

std::int32_t PluginEffectEx::hostWillReplaceOrAccumulate() {
    return asReturned(callHost(audioMasterWillReplaceOrAccumulate));
}

std::int32_t PluginEffectEx::hostGetCurrentProcessLevel() {
    return asReturned(callHost(audioMasterGetCurrentProcessLevel));
}

std::int32_t PluginEffectEx::hostGetAutomationState() { return asReturned(callHost(audioMasterGetAutomationState)); }

bool PluginEffectEx::hostOfflineRead(void* offline, std::int32_t option, bool readSource) {
    return nonZero(callHost(audioMasterOfflineRead, readSource ? 1 : 0, option, offline));
}

bool PluginEffectEx::hostOfflineWrite(void* offline, std::int32_t option) {
    return nonZero(callHost(audioMasterOfflineWrite, 0, option, offline));
}

bool PluginEffectEx::hostOfflineStart(void* audioFiles, std::int32_t numAudioFiles, std::int32_t numNewAudioFiles) {
    return nonZero(callHost(audioMasterOfflineStart, numNewAudioFiles, numAudioFiles, audioFiles));
}

std::int32_t PluginEffectEx::hostOfflineGetCurrentPass() {
    return oneOrZero(callHost(audioMasterOfflineGetCurrentPass));
}

std::int32_t PluginEffectEx::hostOfflineGetCurrentMetaPass() {
    return oneOrZero(callHost(audioMasterOfflineGetCurrentMetaPass));
}

void PluginEffectEx::hostSetOutputSampleRate(float rate) {
    callHost(audioMasterSetOutputSampleRate, 0, 0, nullptr, rate);
}

// The input pointer travels in value, pointer-sized where pointers are wider.
bool PluginEffectEx::hostGetSpeakerArrangement(void* input, void* output) {
    return nonZero(callHost(audioMasterGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(input), output));
}

bool PluginEffectEx::hostGetVendorString(char* text) {
    return nonZero(callHost(audioMasterGetVendorString, 0, 0, text));
}

bool PluginEffectEx::hostGetProductString(char* text) {
    return nonZero(callHost(audioMasterGetProductString, 0, 0, text));
}

std::int32_t PluginEffectEx::hostGetVendorVersion() { return asReturned(callHost(audioMasterGetVendorVersion)); }

std::int32_t PluginEffectEx::hostVendorSpecific(std::int32_t arg1, VstIntPtr arg2, void* ptr, float floatArg) {
    return asReturned(callHost(audioMasterVendorSpecific, arg1, arg2, ptr, floatArg));
}

std::int32_t PluginEffectEx::hostCanDo(char* text) { return oneOrZero(callHost(audioMasterCanDo, 0, 0, text)); }

std::int32_t PluginEffectEx::hostGetLanguage() { return asReturned(callHost(audioMasterGetLanguage)); }

void* PluginEffectEx::hostOpenWindow(void* window) { return asPointer(callHost(audioMasterOpenWindow, 0, 0, window)); }

bool PluginEffectEx::hostCloseWindow(void* window) { return nonZero(callHost(audioMasterCloseWindow, 0, 0, window)); }

void* PluginEffectEx::hostGetDirectory() { return asPointer(callHost(audioMasterGetDirectory)); }

bool PluginEffectEx::hostUpdateDisplay() { return nonZero(callHost(audioMasterUpdateDisplay)); }

}  // namespace zandrel
