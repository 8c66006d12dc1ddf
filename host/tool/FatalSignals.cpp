/*
 * Installs handlers for crash and interruption signals. Each handler deletes the armed output
 * files, reports a crash along with the plug-in call under way, and then lets the signal end the
 * process as it would without a handler. PendingFile claims a slot in a fixed array of paths,
 * which the handler reads through atomics without locking. SignalsBlocked masks every signal on
 * the calling thread for its lifetime.
 */
#include "FatalSignals.h"

#include "PluginCall.h"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <iterator>

namespace zandrel::tool {
namespace {

struct Signal {
    int number;
    const char* name;
    bool crash;  // a fault of the running code, reported; otherwise an interruption, silent
};
constexpr Signal kSignals[] = {
    {SIGSEGV, "SIGSEGV", true}, {SIGBUS, "SIGBUS", true},    {SIGFPE, "SIGFPE", true},
    {SIGILL, "SIGILL", true},   {SIGABRT, "SIGABRT", true},  {SIGSYS, "SIGSYS", true},
    {SIGINT, "SIGINT", false},  {SIGTERM, "SIGTERM", false}, {SIGHUP, "SIGHUP", false},
};

// Files to remove, in slots a handler can read without locks: 0 free, 1 being filled, 2 armed.
constexpr std::size_t kSlots = 64;
constexpr std::size_t kLongestPath = 4096;
std::array<std::atomic<int>, kSlots> slotState{};
// A slot's path is written only while its state is 1, and the handler reads only slots whose state
// is 2.
char slotPath[kSlots][kLongestPath];

// A handler runs here, so that a plug-in that overflowed the stack still gets its report.
alignas(16) char alternateStack[64 * 1024];

// Only write(2) and plain copies: nothing that allocates or locks.
void append(char* line, std::size_t& length, std::size_t capacity, const char* text) {
    while (*text && length + 1 < capacity) line[length++] = *text++;
}

// Uses only append and one write call; the text is cut to 255 characters, which leaves room for
// the newline.
void report(const Signal& signal) {
    char line[256];
    std::size_t length = 0;
    const char* call = host::currentCallName();
    if (call) {
        append(line, length, sizeof line, "plughost: the plug-in crashed (");
        append(line, length, sizeof line, signal.name);
        append(line, length, sizeof line, ") during ");
        append(line, length, sizeof line, call);
    } else {
        append(line, length, sizeof line, "plughost: stopped by ");
        append(line, length, sizeof line, signal.name);
        append(line, length, sizeof line, " outside any call into the plug-in");
    }
    line[length++] = '\n';
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, length);
}

// Files are removed for every listed signal, crash or not. Restoring the default action and
// raising the signal again makes the process end by that signal, so a parent's wait sees it;
// SIGSEGV becomes 139 through exitCodeOf.
extern "C" void onFatalSignal(int number) {
    for (std::size_t i = 0; i < kSlots; ++i)
        if (slotState[i].load() == 2) unlink(slotPath[i]);
    for (const Signal& s : kSignals)
        if (s.number == number && s.crash) report(s);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    raise(number);
}

}  // namespace

void installFatalSignalHandlers() {
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    for (const Signal& s : kSignals) {
        struct sigaction current {};
        // A signal that is already ignored or handled elsewhere is left alone; only default
        // actions are replaced.
        if (sigaction(s.number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO))
            continue;
        struct sigaction handler {};
        handler.sa_handler = onFatalSignal;
        // SA_ONSTACK runs the handler on the stack set up by sigaltstack, and the full mask blocks
        // every other signal while the cleanup runs.
        handler.sa_flags = SA_ONSTACK;
        sigfillset(&handler.sa_mask);
        sigaction(s.number, &handler, nullptr);
    }
}

void PendingFile::arm(const std::string& path) {
    disarm();
    // A path too long for a slot is not armed, and neither is one when all 64 slots are taken;
    // such a file is not removed on a signal.
    if (path.size() >= kLongestPath) return;
    for (std::size_t i = 0; i < kSlots; ++i) {
        int expected = 0;
        // The compare-exchange claims a free slot, and state 2 is stored only after the copy, so
        // the handler never sees a half-written path.
        if (!slotState[i].compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slotPath[i], path.c_str(), path.size() + 1);
        slotState[i].store(2);
        slot_ = static_cast<int>(i);
        return;
    }
}

void PendingFile::disarm() {
    if (slot_ >= 0) slotState[static_cast<std::size_t>(slot_)].store(0);
    slot_ = -1;
}

// Blocks every signal on this thread until destruction, when the previous mask is restored.
SignalsBlocked::SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous_);
}

SignalsBlocked::~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace zandrel::tool
