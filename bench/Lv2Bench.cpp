/*
 * Loads the LV2 binary once, on the first call of lv2RunBlock, and instantiates its first
 * descriptor at 44100 Hz with no host features. It then wires the control ports to a fixed array
 * and activates the instance. The returned block reconnects the four audio ports to the caller's
 * buffers before each run, because each block arrives at new addresses. If any step fails, the
 * block is empty, and the caller checks for that before adding the case.
 */
#include "bench/Lv2Bench.h"

#include "lv2/Lv2Description.h"

#include <lv2/core/lv2.h>

#include <dlfcn.h>

#include <array>

namespace zandrel::bench {
namespace {

struct Lv2Run {
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    // Operator XOR, mask 4CCE (bitstream 0.8): the library case's parameters.
    std::array<float, kNumParams> controls{0.8f, 0.35f, 0.8f, 0.1f, 1.0f, 0.0f, 0.9f};

    Lv2Run() {
        void* library = dlopen(ZANDREL_LV2_BINARY_PATH, RTLD_NOW | RTLD_LOCAL);
        const auto entry =
            library ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor")) : nullptr;
        descriptor = entry ? entry(0) : nullptr;
        static const LV2_Feature* const kNoFeatures[] = {nullptr};
        handle = descriptor ? descriptor->instantiate(descriptor, 44100.0, "", kNoFeatures) : nullptr;
        // Without a handle, nothing is connected or activated, and lv2RunBlock hands out an empty
        // block.
        if (!handle) return;
        // controls[i] goes to port kFirstControlPort + i. The array lives in the static Lv2Run, so
        // these pointers stay valid for every later run.
        for (std::uint32_t i = 0; i < controls.size(); ++i)
            descriptor->connect_port(handle, lv2::kFirstControlPort + i, &controls[i]);
        descriptor->activate(handle);
    }
};

}  // namespace

const StereoBlock& lv2RunBlock() {
    static Lv2Run lv2;
    // The lambda captures nothing: lv2 is a function-local static, reachable by name.
    static const StereoBlock block = lv2.handle
                                         ? StereoBlock([](float* const* in, float* const* out, std::int32_t frames) {
                                               lv2.descriptor->connect_port(lv2.handle, lv2::kPortInLeft, in[0]);
                                               lv2.descriptor->connect_port(lv2.handle, lv2::kPortInRight, in[1]);
                                               lv2.descriptor->connect_port(lv2.handle, lv2::kPortOutLeft, out[0]);
                                               lv2.descriptor->connect_port(lv2.handle, lv2::kPortOutRight, out[1]);
                                               lv2.descriptor->run(lv2.handle, static_cast<std::uint32_t>(frames));
                                           })
                                         : StereoBlock();
    return block;
}

}  // namespace zandrel::bench
