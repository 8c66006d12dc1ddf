// `plughost render`: a sound file through a plug-in, block by block, as a host
// plays it; or, with --output-dir, a batch of them.
#pragma once

#include "Options.h"

#include <atomic>
#include <cstdint>

namespace zandrel::tool {

// How far one render is, for a batch's progress line: frames processed and
// the frames it expects to process (-1 while unknown).
struct RenderProgress {
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{-1};
};

void render(const RenderCommand& command);

// One file: command.input to command.output.
void renderFile(const RenderCommand& command, RenderProgress* shared = nullptr);

}  // namespace zandrel::tool
