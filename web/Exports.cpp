// The module's interface for web pages and other web apps: plain C functions
// on a handle, with buffers and texts in the module's own memory (see
// docs/web.md). A null handle is ignored and reads as 0.
#include "web/WebEffect.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#define ZANDREL_EXPORT(name) extern "C" [[clang::export_name(#name)]]

namespace {

using zandrel::web::WebEffect;

}  // namespace

// The effect sounds the same at every sample rate; the rate is for later use.
ZANDREL_EXPORT(zandrel_create) WebEffect* zandrel_create(float) { return new (std::nothrow) WebEffect(); }
ZANDREL_EXPORT(zandrel_destroy) void zandrel_destroy(WebEffect* effect) { delete effect; }

ZANDREL_EXPORT(zandrel_set_parameter) void zandrel_set_parameter(WebEffect* effect, int index, float value) {
    if (effect) effect->setParameter(index, value);
}
ZANDREL_EXPORT(zandrel_get_parameter) float zandrel_get_parameter(WebEffect* effect, int index) {
    return effect ? effect->getParameter(index) : 0.0f;
}
ZANDREL_EXPORT(zandrel_set_control) void zandrel_set_control(WebEffect* effect, int index, float value) {
    if (effect) effect->setControl(index, value);
}
ZANDREL_EXPORT(zandrel_set_program) void zandrel_set_program(WebEffect* effect, int program) {
    if (effect) effect->setProgram(program);
}
ZANDREL_EXPORT(zandrel_get_program) int zandrel_get_program(WebEffect* effect) {
    return effect ? effect->program() : 0;
}

ZANDREL_EXPORT(zandrel_parameter_name) void zandrel_parameter_name(WebEffect* effect, int index, char* out) {
    if (effect && out) effect->parameterName(index, out);
}
ZANDREL_EXPORT(zandrel_parameter_display) void zandrel_parameter_display(WebEffect* effect, int index, char* out) {
    if (effect && out) effect->parameterDisplay(index, out);
}
ZANDREL_EXPORT(zandrel_parameter_label) void zandrel_parameter_label(WebEffect* effect, int index, char* out) {
    if (effect && out) effect->parameterLabel(index, out);
}
ZANDREL_EXPORT(zandrel_program_name) void zandrel_program_name(WebEffect* effect, int program, char* out) {
    if (effect && out) effect->programName(program, out);
}

// The state chunk: `out` holds at least 76 bytes; answers the bytes written.
ZANDREL_EXPORT(zandrel_save_state) int zandrel_save_state(WebEffect* effect, std::uint8_t* out) {
    if (!effect || !out) return 0;
    zandrel::StateChunk chunk;
    effect->saveState(chunk);
    std::memcpy(out, chunk.data(), chunk.size());
    return static_cast<int>(chunk.size());
}
// 1 when the chunk was restored; 0, changing nothing, for any other bytes.
ZANDREL_EXPORT(zandrel_load_state) int zandrel_load_state(WebEffect* effect, const std::uint8_t* data, int size) {
    return effect && data && size > 0 && effect->loadState(data, static_cast<std::size_t>(size)) ? 1 : 0;
}

ZANDREL_EXPORT(zandrel_process)
void zandrel_process(WebEffect* effect, const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                     int frames) {
    if (effect) effect->process(inLeft, inRight, outLeft, outRight, frames);
}

ZANDREL_EXPORT(zandrel_alloc) void* zandrel_alloc(std::size_t bytes) { return std::malloc(bytes); }
ZANDREL_EXPORT(zandrel_free) void zandrel_free(void* pointer) { std::free(pointer); }
