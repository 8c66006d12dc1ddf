/*
 * Implements the web instance's operations over the core. Setting a parameter, loading a program
 * or restoring a chunk changes the core and then calls adoptState, which makes the ports and
 * pending controls match the core's readings. setControl only stores a pending value, which
 * process hands to the ports before replacing each channel. The program number is kept beside the
 * core and saved with its state.
 */
#include "web/WebEffect.h"

#include "core/FactoryPrograms.h"

#include <cstring>

namespace zandrel::web {
namespace {

bool isParameter(std::int32_t index) { return index >= 0 && index < kNumParams; }

}  // namespace

void WebEffect::setParameter(std::int32_t index, float value) {
    core.setParameter(index, value);
    adoptState();
}

void WebEffect::setProgram(std::int32_t program) {
    // Only numbers at or above kNumPrograms are refused; a negative number passes, is recorded and
    // is handed to the core.
    if (program >= kNumPrograms) return;
    current = program;
    core.loadProgram(program);
    adoptState();
}

// The ports and their pending values become the core's readings: a port moved
// afterwards changes only itself (and, for Operator and 1-Stream, the mask).
void WebEffect::adoptState() {
    ports.adopt(core);
    for (std::size_t i = 0; i < controls.size(); ++i) controls[i] = ports.applied(static_cast<ParamIndex>(i));
}

void WebEffect::setControl(std::int32_t index, float value) {
    if (!isParameter(index)) return;
    controls[static_cast<std::size_t>(index)] = value;
}

bool WebEffect::loadState(const std::uint8_t* data, std::size_t size) {
    std::int32_t program = 0;
    if (!restoreState(data, size, core.state(), program)) return false;
    current = program;
    adoptState();
    return true;
}

void WebEffect::parameterName(std::int32_t index, char* text) const {
    // Emptied first, so an index the core leaves unwritten gives an empty text.
    text[0] = '\0';
    core.parameterName(index, text);
}

void WebEffect::parameterDisplay(std::int32_t index, char* text) const {
    text[0] = '\0';
    core.parameterDisplay(index, text);
}

void WebEffect::parameterLabel(std::int32_t index, char* text) const { core.parameterLabel(index, text); }

void WebEffect::programName(std::int32_t program, char* text) const {
    const char* name = "";
    if (program == current)
        name = core.programName();
    else if (program >= 0 && program < kNumPrograms)
        name = kFactoryPrograms[static_cast<std::size_t>(program)].name;
    std::strcpy(text, name);
}

void WebEffect::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                        std::int32_t frames) {
    // Ports apply before the buffer check, so a call with a missing buffer still applies pending
    // controls.
    ports.apply(controls, core);
    if (!inLeft || !inRight || !outLeft || !outRight) return;
    core.replace(inLeft, outLeft, frames);
    core.replace(inRight, outRight, frames);
}

}  // namespace zandrel::web
