// The bundle's binary loaded as an LV2 host loads it, without lilv: dlopen,
// lv2_descriptor, and instances whose ports are connected to buffers of ours.
#pragma once

#include <lv2/core/lv2.h>

#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace zandrel::test {

// The ports in the order the bundle's description lists them.
enum Lv2Port : std::uint32_t { kInLeft = 0, kInRight, kOutLeft, kOutRight };
inline constexpr std::uint32_t kFirstControl = 4;
inline constexpr std::size_t kControlPorts = 7;  // bitstream .. master, in parameter order

// ZANDREL_LV2_BINARY overrides the path the build recorded.
inline std::string lv2BinaryPath() {
    const char* fromEnvironment = std::getenv("ZANDREL_LV2_BINARY");
    return fromEnvironment ? fromEnvironment : ZANDREL_LV2_BINARY_PATH;
}

// The descriptor of plug-in `index`, or null; the library stays loaded.
inline const LV2_Descriptor* lv2Descriptor(std::uint32_t index = 0) {
    static void* library = dlopen(lv2BinaryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    return entry ? entry(index) : nullptr;
}

// One instance; its control ports are connected to `controls` from the start.
class Lv2Instance {
public:
    explicit Lv2Instance(double sampleRate = 44100.0) : descriptor_(lv2Descriptor()) {
        static const LV2_Feature* const kNoFeatures[] = {nullptr};
        if (descriptor_) handle_ = descriptor_->instantiate(descriptor_, sampleRate, "", kNoFeatures);
        if (!handle_) return;
        for (std::uint32_t i = 0; i < kControlPorts; ++i) connect(kFirstControl + i, &controls[i]);
    }
    ~Lv2Instance() {
        if (handle_) descriptor_->cleanup(handle_);
    }
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    bool valid() const { return handle_ != nullptr; }
    void connect(std::uint32_t port, void* data) { descriptor_->connect_port(handle_, port, data); }
    void connectAudio(const float* inLeft, const float* inRight, float* outLeft, float* outRight) {
        connect(kInLeft, const_cast<float*>(inLeft));
        connect(kInRight, const_cast<float*>(inRight));
        connect(kOutLeft, outLeft);
        connect(kOutRight, outRight);
    }
    void activate() { descriptor_->activate(handle_); }
    void deactivate() { descriptor_->deactivate(handle_); }
    void run(std::uint32_t frames) { descriptor_->run(handle_, frames); }

    // The defaults: the parameters' values in the effect's starting state.
    std::array<float, kControlPorts> controls{0.5f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f};

private:
    const LV2_Descriptor* descriptor_;
    LV2_Handle handle_ = nullptr;
};

}  // namespace zandrel::test
