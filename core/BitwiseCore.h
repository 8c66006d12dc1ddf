// The bitwise distortion without any plug-in interface: its state, the seven
// normalised parameters, the five factory programs, the parameter texts and
// the channel kernels. Each face (VST 2, LV2, the browser) holds one and
// forwards to it; none of these operations allocates, locks or does I/O.
#pragma once

#include "core/BitwiseState.h"
#include "core/kernel/KernelVariants.h"

#include <cstdint>

namespace zandrel {

// Texts need at least these buffers; no text is cut to fit a smaller one.
inline constexpr std::size_t kParameterNameBytes = 11;
inline constexpr std::size_t kParameterDisplayBytes = 14;
inline constexpr std::size_t kParameterLabelBytes = 6;

class BitwiseCore {
public:
    BitwiseCore();
    BitwiseCore(const BitwiseCore&) = delete;
    BitwiseCore& operator=(const BitwiseCore&) = delete;

    // Values outside 0.0..1.0 are clamped into it; a NaN changes nothing. An
    // index outside kParamBits..kParamMaster is ignored, and reads as 0.0.
    void setParameter(std::int32_t index, float value);
    float getParameter(std::int32_t index) const;

    // Loads factory program 0..4 (name and the fields of its row); any other
    // number changes nothing.
    void loadProgram(std::int32_t program);
    // Keeps the first 31 characters of a longer name.
    void setProgramName(const char* name);
    const char* programName() const { return fields.programName; }

    // An index outside the parameters leaves name and display untouched and
    // gives an empty label.
    void parameterName(std::int32_t index, char* text) const;
    void parameterDisplay(std::int32_t index, char* text) const;
    void parameterLabel(std::int32_t index, char* label) const;

    // One channel, written over the output or added to it; input and output may
    // be one buffer. Nothing is written for sampleFrames <= 0.
    void replace(const float* input, float* output, std::int32_t sampleFrames) const {
        kernels->replace(input, output, sampleFrames, fields.snapshot());
    }
    void accumulate(const float* input, float* output, std::int32_t sampleFrames) const {
        kernels->accumulate(input, output, sampleFrames, fields.snapshot());
    }

    // The fields themselves, for saving and restoring a state and for tests
    // that set what no parameter value reaches.
    BitwiseState& state() { return fields; }
    const BitwiseState& state() const { return fields; }

private:
    BitwiseState fields;
    // The widest variant this processor runs, chosen once at construction.
    const ChannelKernels* kernels;
};

}  // namespace zandrel
