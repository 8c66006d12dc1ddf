// The library's one way in: lv2_descriptor hands out the plug-in's record,
// whose functions each forward to one operation of Lv2Effect.
#include "lv2/Lv2Effect.h"

#include <lv2/core/lv2.h>

#include <new>

namespace zandrel::lv2 {
namespace {

Lv2Effect* effectOf(LV2_Handle instance) { return static_cast<Lv2Effect*>(instance); }

// The plug-in needs no host feature, does not read its bundle, and sounds the
// same at every sample rate.
LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*) {
    return new (std::nothrow) Lv2Effect();
}

void connectPort(LV2_Handle instance, std::uint32_t port, void* data) { effectOf(instance)->connect(port, data); }
void run(LV2_Handle instance, std::uint32_t sampleCount) { effectOf(instance)->run(sampleCount); }
void cleanup(LV2_Handle instance) { delete effectOf(instance); }
// The effect keeps no history, so there is nothing to reset.
void activate(LV2_Handle) {}
void deactivate(LV2_Handle) {}
const void* extensionData(const char*) { return nullptr; }

constexpr LV2_Descriptor kDescriptor{kPluginUri, instantiate, connectPort, activate,
                                     run,        deactivate,  cleanup,     extensionData};

}  // namespace
}  // namespace zandrel::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
    return index == 0 ? &zandrel::lv2::kDescriptor : nullptr;
}
