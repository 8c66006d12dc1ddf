// Warnings: one line on stderr each, starting "plughost: warning:", and the
// run goes on; under --strict the first one ends the run as an error instead.
#pragma once

#include <string>

namespace zandrel::tool {

class Warnings {
public:
    // Throws ToolError(kAudioFile) from warn() instead of printing.
    static void setStrict(bool strict);
    static void warn(const std::string& message);
};

}  // namespace zandrel::tool
