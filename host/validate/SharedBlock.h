// Memory the validator shares with the child process that runs one check: the
// last call into the plug-in, written before each call so that it survives a
// crash or a hang, the crash report, and the check's result.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zandrel::validate {

struct SharedBlock {
    static constexpr std::size_t kCallText = 512;
    static constexpr std::size_t kCrashText = 8192;
    static constexpr std::size_t kResultText = 4u << 20;

    char lastCall[kCallText];
    char crash[kCrashText];
    std::atomic<std::uint32_t> resultSize;  // set after the result text is complete
    char result[kResultText];

    void clear() {
        lastCall[0] = '\0';
        crash[0] = '\0';
        resultSize.store(0, std::memory_order_relaxed);
    }

    // Keeps what fits; the text is always terminated.
    void setResult(const std::string& text) {
        const std::size_t n = text.size() < kResultText ? text.size() : kResultText;
        text.copy(result, n);
        resultSize.store(static_cast<std::uint32_t>(n), std::memory_order_release);
    }
};

}  // namespace zandrel::validate
