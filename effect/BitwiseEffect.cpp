/*
 * Implements the VST 2 effect by forwarding parameter, audio, program and text calls to the core.
 * process adds into the outputs and processReplacing writes over them, each running channel 0 then
 * channel 1 through the virtual per-channel methods. getChunk saves the core's state with
 * curProgram into the member buffer chunk and hands out its data, so that pointer is only good
 * until chunk is written again.
 */
#include "effect/BitwiseEffect.h"

#include <cstring>

namespace zandrel {

// The host sizes the name, display and label buffers by the interface's limits, so the core's
// sizes must match them.
static_assert(kProgramNameBytes == kVstMaxProgNameLen && kParameterNameBytes == kVstMaxParamNameLen &&
              kParameterDisplayBytes == kVstMaxParamDisplayLen && kParameterLabelBytes == kVstMaxParamLabelLen);

// Two inputs and two outputs, matching the two channels that process and processReplacing index.
BitwiseEffect::BitwiseEffect(audioMasterCallback host) : PluginEffectEx(host, kNumPrograms, kNumParams) {
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(fourCharCode('Q', 'R', '5', '8'));
    setCanMono(true);
    setCanReplacing(true);
    // Hosts then save the state as a chunk, not as parameter readings, which
    // a restore in index order cannot always set back.
    setProgramChunks(true);
}

void BitwiseEffect::setParameter(std::int32_t index, float value) { core.setParameter(index, value); }
float BitwiseEffect::getParameter(std::int32_t index) { return core.getParameter(index); }

void BitwiseEffect::process(float** inputs, float** outputs, std::int32_t sampleFrames) {
    accumulateChannel(inputs[0], outputs[0], sampleFrames);
    accumulateChannel(inputs[1], outputs[1], sampleFrames);
}

void BitwiseEffect::processReplacing(float** inputs, float** outputs, std::int32_t sampleFrames) {
    replaceChannel(inputs[0], outputs[0], sampleFrames);
    replaceChannel(inputs[1], outputs[1], sampleFrames);
}

void BitwiseEffect::replaceChannel(const float* input, float* output, std::int32_t sampleFrames) {
    core.replace(input, output, sampleFrames);
}

void BitwiseEffect::accumulateChannel(const float* input, float* output, std::int32_t sampleFrames) {
    core.accumulate(input, output, sampleFrames);
}

std::int32_t BitwiseEffect::getProgram() { return curProgram; }

void BitwiseEffect::setProgram(std::int32_t program) {
    curProgram = program;
    core.loadProgram(program);
}

void BitwiseEffect::setProgramName(char* name) { core.setProgramName(name); }
void BitwiseEffect::getProgramName(char* name) { std::strcpy(name, core.programName()); }

std::int32_t BitwiseEffect::getChunk(void** data, bool isPreset) {
    (void)isPreset;
    // A null destination answers 0 bytes, and nothing is saved.
    if (data == nullptr) return 0;
    saveState(core.state(), curProgram, chunk);
    *data = chunk.data();
    return static_cast<std::int32_t>(chunk.size());
}

std::int32_t BitwiseEffect::setChunk(void* data, std::int32_t byteSize, bool isPreset) {
    (void)isPreset;
    // A zero or negative size is refused before the bytes are touched.
    if (byteSize <= 0) return 0;
    std::int32_t program = 0;
    if (!restoreState(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(byteSize), core.state(),
                      program))
        return 0;
    // curProgram changes only once restoreState has accepted the bytes; the restored number comes
    // back through program.
    curProgram = program;
    return 1;
}

void BitwiseEffect::getParameterLabel(std::int32_t index, char* label) { core.parameterLabel(index, label); }
void BitwiseEffect::getParameterDisplay(std::int32_t index, char* text) { core.parameterDisplay(index, text); }
void BitwiseEffect::getParameterName(std::int32_t index, char* text) { core.parameterName(index, text); }

}  // namespace zandrel
