// The bitwise effect as the browser module's instance: the core, the program
// number as the VST 2 face records it, and the control ports the page moves.
// Every function the module exports forwards to one operation here; none
// allocates, locks or does I/O.
#pragma once

#include "core/BitwiseCore.h"
#include "core/ControlPorts.h"
#include "core/StateChunk.h"

#include <cstddef>
#include <cstdint>

namespace zandrel::web {

// The smallest text buffer callers pass: every text fits, terminator included.
inline constexpr std::size_t kTextBytes = 32;

class WebEffect {
public:
    WebEffect() { adoptState(); }
    WebEffect(const WebEffect&) = delete;
    WebEffect& operator=(const WebEffect&) = delete;

    // As the VST 2 library's setParameter; the control ports then hold the
    // readings of the new state, so pending port values are dropped.
    void setParameter(std::int32_t index, float value);
    float getParameter(std::int32_t index) const { return core.getParameter(index); }

    // As the VST 2 library's effSetProgram: a number below 5, negative ones
    // too, is recorded and programs 0..4 are loaded; 5 and above change nothing.
    void setProgram(std::int32_t program);
    std::int32_t program() const { return current; }

    // A control port's value, applied at the start of the next process call
    // as the LV2 face applies its ports. An index outside the parameters is ignored.
    void setControl(std::int32_t index, float value);

    // Zero-terminated texts; an index outside the parameters, or a program
    // other than 0..4 and the current one, gives an empty text.
    void parameterName(std::int32_t index, char* text) const;
    void parameterDisplay(std::int32_t index, char* text) const;
    void parameterLabel(std::int32_t index, char* text) const;
    // The current program's name for the current number; a factory
    // program's name for the others.
    void programName(std::int32_t program, char* text) const;

    // The whole state with the program number, in the layout of
    // core/StateChunk.h; a chunk restores only when it is whole and sound,
    // and answers whether it did.
    void saveState(StateChunk& chunk) const { zandrel::saveState(core.state(), current, chunk); }
    bool loadState(const std::uint8_t* data, std::size_t size);

    // Applies the control ports, then replaces both channels' output; each
    // output may be its own channel's input. Nothing is processed for
    // frames <= 0 or a missing buffer.
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::int32_t frames);

private:
    void adoptState();

    BitwiseCore core;
    ControlPorts ports{core};
    ControlPorts::Values controls{};
    std::int32_t current = 0;
};

}  // namespace zandrel::web
