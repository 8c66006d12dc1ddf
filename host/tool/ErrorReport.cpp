/*
 * Runs a command body and turns its outcome into an exit code, printing one stderr line for a
 * failure.
 */
#include "ErrorReport.h"

#include "ToolError.h"

#include <cstdio>
#include <exception>
#include <new>

namespace zandrel::tool {

int reportFailures(const std::function<int()>& body) {
    try {
        const int status = body();
        // Flushing inside the try turns a failed write to stdout into a kAudioFile failure like
        // any other.
        if (std::fflush(stdout) != 0) throw ToolError(ExitCode::kAudioFile, "cannot write the standard output");
        return status;
    } catch (const ToolError& error) {
        std::fprintf(stderr, "plughost: %s\n", error.what());
        return static_cast<int>(error.code());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "plughost: out of memory\n");
        return static_cast<int>(ExitCode::kInternal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "plughost: %s\n", error.what());
        return static_cast<int>(ExitCode::kInternal);
    }
}

}  // namespace zandrel::tool
