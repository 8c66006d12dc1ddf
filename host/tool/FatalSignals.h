// What happens when plughost is stopped by a signal: named temporary files are
// removed, a crash says which call into the plug-in it happened in, and the
// process then dies by the same signal, so the caller sees 128+N as usual.
// On Windows a crash is an exception: the same line, then the exception's code.
#pragma once

#include <string>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace zandrel::tool {

// Takes over the crash and interruption signals that are at their default
// (an ignored one, as under nohup, or one a sanitizer watches stays as it was).
void installFatalSignalHandlers();

#if !defined(_WIN32)

// A file to remove if a signal stops the process before disarm(); several may
// be armed at once (one per output being written).
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile() { disarm(); }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Call with the signals blocked from before the file exists until this returns.
    void arm(const std::string& path);
    void disarm();

private:
    int slot_ = -1;
};

// Blocks every signal for its lifetime: for the moment a file exists on disk
// but is not yet known to the handler.
class SignalsBlocked {
public:
    SignalsBlocked();
    ~SignalsBlocked();
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

#endif

}  // namespace zandrel::tool
