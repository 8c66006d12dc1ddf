// The bitwise effect as an LV2 instance. The control ports hold the
// parameters' normalised values; each run hands the changed ones to the
// core's setParameter, so the sound is a function of the port values alone.
#pragma once

#include "core/BitwiseCore.h"
#include "core/ControlPorts.h"
#include "lv2/Lv2Description.h"

#include <array>
#include <cstdint>

namespace zandrel::lv2 {

class Lv2Effect {
public:
    Lv2Effect();
    Lv2Effect(const Lv2Effect&) = delete;
    Lv2Effect& operator=(const Lv2Effect&) = delete;

    // Any port, any time; an index the description does not list is ignored.
    void connect(std::uint32_t port, void* data);
    // Applies the controls, then processes both channels; any count, 0 too.
    // Allocates, locks and calls nothing.
    void run(std::uint32_t sampleCount);

private:
    static constexpr std::size_t kScratchFrames = 256;

    void applyControls();
    void processBlock(std::size_t offset, std::int32_t frames);

    BitwiseCore core;
    // The values last handed to the core; a run applies the ports that differ.
    ControlPorts ports{core};
    std::array<const float*, 2> inputs{};
    std::array<float*, 2> outputs{};
    // Never null: a port the host has not connected reads the value last applied.
    std::array<const float*, kNumParams> controls{};
    // The right input of a block whose channels are crossed over (see processBlock).
    std::array<float, kScratchFrames> scratch{};
};

}  // namespace zandrel::lv2
