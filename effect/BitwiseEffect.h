// The bitwise distortion as a VST 2 effect: the framework's record and
// dispatcher around the format-free core, to which every operation forwards.
#pragma once

#include "core/BitwiseCore.h"
#include "core/StateChunk.h"
#include "framework/PluginEffectEx.h"

#include <cstdint>

namespace zandrel {

class BitwiseEffect : public PluginEffectEx {
public:
    explicit BitwiseEffect(audioMasterCallback host);
    ~BitwiseEffect() override = default;

    // Values outside 0.0..1.0 are clamped into it; a NaN changes nothing.
    void setParameter(std::int32_t index, float value) override;
    float getParameter(std::int32_t index) override;
    void process(float** inputs, float** outputs, std::int32_t sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, std::int32_t sampleFrames) override;
    std::int32_t getProgram() override;
    // Records any number; loads factory programs 0..4 only.
    void setProgram(std::int32_t program) override;
    // Keeps the first 31 characters of a longer name.
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(std::int32_t index, char* label) override;
    void getParameterDisplay(std::int32_t index, char* text) override;
    void getParameterName(std::int32_t index, char* text) override;
    // The whole state, the program name and number as one chunk (the bank and
    // the program form alike). The chunk stays valid until the next getChunk or
    // effClose. setChunk answers 1 for a chunk getChunk wrote, and 0, changing
    // nothing, for any other bytes.
    std::int32_t getChunk(void** data, bool isPreset) override;
    std::int32_t setChunk(void* data, std::int32_t byteSize, bool isPreset) override;

    // One channel, written over the output / added to it.
    virtual void replaceChannel(const float* input, float* output, std::int32_t sampleFrames);
    virtual void accumulateChannel(const float* input, float* output, std::int32_t sampleFrames);

protected:
    // The effect's fields (master, mask, wet, dry, operation, zeroCorrect,
    // streamMode, bitCount, programName) are the core's state.
    BitwiseCore core;

private:
    StateChunk chunk{};
};

}  // namespace zandrel
