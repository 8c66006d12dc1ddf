/*
 * Sets up the base effect: the constructor fills the host-facing record with entry thunks, pin
 * counts and defaults and points its object field at this instance; the destructor frees any
 * attached editor.
 */
#include "framework/PluginEffect.h"

#include "framework/EntryPoints.h"

#include <cstring>

namespace zandrel {

PluginEffect::PluginEffect(audioMasterCallback host, std::int32_t programs, std::int32_t params)
    : sampleRate(44100.0f),
      editor(nullptr),
      audioMaster(host),
      numPrograms(programs),
      numParams(params),
      curProgram(0),
      blockSize(1024) {
    // Zeroing first leaves flags, the reserved fields, user and future at zero.
    std::memset(&descriptor, 0, sizeof descriptor);
    descriptor.magic = kEffectMagic;
    descriptor.dispatcher = dispatchThunk;
    descriptor.process = processThunk;
    descriptor.setParameter = setParameterThunk;
    descriptor.getParameter = getParameterThunk;
    descriptor.numPrograms = programs;
    descriptor.numParams = params;
    descriptor.numInputs = 1;
    descriptor.numOutputs = 2;
    descriptor.ioRatio = 1.0f;
    descriptor.object = this;
    descriptor.uniqueID = fourCharCode('N', 'o', 'E', 'f');
    descriptor.version = 1;
    descriptor.processReplacing = processReplacingThunk;
}

// Deleting a null editor does nothing.
PluginEffect::~PluginEffect() { delete editor; }

}  // namespace zandrel
