// Sound files hold frames (one sample per channel, side by side); plug-ins take
// one buffer per channel. These copy between the two with fast paths for the
// common layouts, where the compiler can vectorise a fixed stride.
#pragma once

#include <cstddef>
#include <cstring>

namespace zandrel::tool {

// Channel `channel` of `frames` frames of `stride` channels each, into `to`.
inline void deinterleave(const float* interleaved, std::size_t stride, std::size_t channel, float* to,
                         std::size_t frames) {
    const float* from = interleaved + channel;
    if (stride == 1) {
        std::memcpy(to, from, frames * sizeof(float));
    } else if (stride == 2) {
        for (std::size_t i = 0; i < frames; ++i) to[i] = from[2 * i];
    } else {
        for (std::size_t i = 0; i < frames; ++i) to[i] = from[i * stride];
    }
}

// `count` channel buffers, `frames` frames of each, into interleaved frames.
inline void interleave(float* const* channels, std::size_t count, float* to, std::size_t frames) {
    if (count == 1) {
        std::memcpy(to, channels[0], frames * sizeof(float));
    } else if (count == 2) {
        const float* left = channels[0];
        const float* right = channels[1];
        for (std::size_t i = 0; i < frames; ++i) {
            to[2 * i] = left[i];
            to[2 * i + 1] = right[i];
        }
    } else {
        for (std::size_t c = 0; c < count; ++c)
            for (std::size_t i = 0; i < frames; ++i) to[i * count + c] = channels[c][i];
    }
}

}  // namespace zandrel::tool
