// The one place a failure becomes a line on stderr and an exit code, for the
// tool's main and for each file a batch renders in a process of its own.
#pragma once

#include <functional>

namespace zandrel::tool {

// Runs `body` and returns its exit code, or prints "plughost: WHY" and returns
// the failure's code (ToolError's own, kInternal for anything else).
int reportFailures(const std::function<int()>& body);

}  // namespace zandrel::tool
