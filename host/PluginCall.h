// Which call into a plug-in is running on this thread, so that a crash can be
// reported with the call it happened in. Reading it is safe in a signal handler.
#pragma once

#include <cstdint>

namespace zandrel::host {

enum class CallSite : std::int32_t {
    kNone,
    kLoad,  // the platform's loader, running the library's initialisers
    kEntry,
    kDispatcher,
    kProcess,
    kProcessReplacing,
    kSetParameter,
    kGetParameter,
    kUnload,
};

// Marks a call into the plug-in for its lifetime; calls nest (a plug-in may
// call the host, which calls nothing back, but a scope restores what it found).
class CallScope {
public:
    explicit CallScope(CallSite site, std::int32_t opcode = 0);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    std::int32_t previousSite_;
    std::int32_t previousOpcode_;
};

// The call running on this thread: "processReplacing", "effMainsChanged",
// "loading the library", or null outside any call. Async-signal-safe.
const char* currentCallName();

// The interface's name of a dispatcher opcode, or null for one it does not name.
const char* effectOpcodeName(std::int32_t opcode);

}  // namespace zandrel::host
