/*
 * A process-wide strict flag decides whether warn prints a prefixed line on stderr or throws the
 * message as ToolError(kAudioFile).
 */
#include "Warnings.h"

#include "ToolError.h"

#include <cstdio>

namespace zandrel::tool {
namespace {

bool strictMode = false;

}  // namespace

void Warnings::setStrict(bool strict) { strictMode = strict; }

void Warnings::warn(const std::string& message) {
    if (strictMode) throw ToolError(ExitCode::kAudioFile, message + " (--strict)");
    std::fprintf(stderr, "plughost: warning: %s\n", message.c_str());
}

}  // namespace zandrel::tool
