// How many frames a sound file's header promises, read from the header itself:
// libsndfile quietly shortens a file whose samples end early, and a render
// should say so instead of passing the shorter result off as the whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zandrel::tool {

// For WAV, RF64, W64, AIFF and AU files of plain PCM or float samples; nothing
// for other files, for a length left open (a stream's header) or a header it
// cannot read. `bytesPerFrame` comes from the format libsndfile found.
std::optional<std::int64_t> declaredFrames(const std::string& path, std::int64_t bytesPerFrame);

}  // namespace zandrel::tool
