// `plughost render PLUGIN IN... --output-dir DIR`: each file in a process and
// an instance of its own, --jobs at a time, under one progress line. A file
// that fails does not stop the others; the run ends with the first failure's
// exit code (in the order the files were given) and a line naming every failure.
#pragma once

#include "Options.h"

#include <string>
#include <vector>

namespace zandrel::tool {

// DIR/<name of each input>, its extension replaced by `type` when one is given.
// Throws ToolError(kBadOption) when two inputs would share an output.
std::vector<std::string> batchOutputs(const std::vector<std::string>& inputs, const std::string& folder,
                                      const std::optional<std::string>& type);

void renderBatch(const RenderCommand& command);

}  // namespace zandrel::tool
