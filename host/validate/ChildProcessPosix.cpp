/*
 * Runs one check in a forked child on Linux and shares a SharedBlock with it, mapped before the
 * fork so the parent can read what the child wrote. The child installs crash handlers that write a
 * symbolised backtrace into the block and re-raise the signal, then runs the body. The parent
 * polls waitpid until the child ends or the timeout passes, kills it on timeout, and sorts the
 * ending into a ChildOutcome. On Linux childJob reports no job, and runChild exits with status 9
 * without running the body.
 */
#include "ChildProcess.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace zandrel::validate {
namespace {

// Set only in the child, by reportCrashes; while it is null the handler skips the report and just
// dies by the signal.
SharedBlock* dying = nullptr;

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        case SIGTRAP: return "SIGTRAP";
        case SIGSYS: return "SIGSYS";
        case SIGKILL: return "SIGKILL";
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGPIPE: return "SIGPIPE";
        default: return nullptr;
    }
}

// An unlisted signal such as 42 gives "signal 42".
std::string describeSignal(int signal) {
    if (const char* name = signalName(signal)) return name;
    return "signal " + std::to_string(signal);
}

// The child is dying: names from dladdr are worth more than strict signal safety.
void onCrash(int signal, siginfo_t* info, void*) {
    if (dying) {
        std::size_t used = 0;
        // Cuts at kCrashText - 1 bytes and terminates after every piece, so a report cut short is
        // still a valid string.
        auto add = [&](const char* text) {
            const std::size_t n = std::strlen(text);
            const std::size_t room = SharedBlock::kCrashText - 1 - used;
            const std::size_t take = n < room ? n : room;
            std::memcpy(dying->crash + used, text, take);
            used += take;
            dying->crash[used] = '\0';
        };
        char line[512];
        std::snprintf(line, sizeof line, "%s at address %p\n", describeSignal(signal).c_str(),
                      info ? info->si_addr : nullptr);
        add(line);
        void* frames[32];
        const int count = backtrace(frames, 32);
        for (int i = 2; i < count; ++i) {  // past this handler and the signal frame
            Dl_info where{};
            if (dladdr(frames[i], &where) && where.dli_fname) {
                const char* file = std::strrchr(where.dli_fname, '/');
                const auto offset = reinterpret_cast<char*>(frames[i]) - static_cast<char*>(where.dli_fbase);
                std::snprintf(line, sizeof line, "  #%d %s+0x%lx%s%s\n", i - 2, file ? file + 1 : where.dli_fname,
                              static_cast<unsigned long>(offset), where.dli_sname ? " " : "",
                              where.dli_sname ? where.dli_sname : "");
            } else {
                std::snprintf(line, sizeof line, "  #%d %p\n", i - 2, frames[i]);
            }
            add(line);
        }
    }
    // Restores the default action and raises again, so the process still dies by the original
    // signal and the parent's waitpid reports a crash rather than an exit.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

// Called in the child before the body. The handlers run on a separate 64 KiB stack, so a stack
// overflow can still be reported. Only fault signals are caught, so the SIGKILL sent on timeout is
// not.
void reportCrashes(SharedBlock& block) {
    dying = &block;
    void* warm[2];
    backtrace(warm, 2);  // loads the unwinder now, not inside the handler
    static char alternate[1 << 16];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) sigaction(s, &action, nullptr);
    // A plug-in's own output must not mix with the report on standard output.
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

}  // namespace

std::optional<ChildJob> childJob() { return std::nullopt; }

void runChild(const std::function<void(SharedBlock&)>& body) {
    (void)body;
    std::_Exit(9);
}

ChildOutcome runInChild(const ChildJob& job, const std::function<void(SharedBlock&)>& body) {
    ChildOutcome outcome;
    // Shared and anonymous: the same pages stay mapped in both processes after fork, so the
    // child's writes reach the parent.
    void* memory = mmap(nullptr, sizeof(SharedBlock), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        outcome.how = "no shared memory for the child";
        return outcome;
    }
    auto* block = new (memory) SharedBlock;
    block->clear();
    // Flushed before fork so that buffered output is not copied into the child and written twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        munmap(memory, sizeof(SharedBlock));
        outcome.how = "fork failed";
        return outcome;
    }
    // _exit skips atexit handlers and static destructors, so no plug-in code runs while the child
    // leaves.
    if (pid == 0) {
        reportCrashes(*block);
        body(*block);
        std::fflush(nullptr);
        _exit(0);
    }
    // Poll, with a short first sleep: most checks end within milliseconds.
    int status = 0;
    bool ended = false;
    // The sleeps go 0.1, 0.2, 0.4, 0.8, 1.6, 3.2 and 6.4 ms, then stay at 6.4 ms, because doubling
    // stops once the sleep reaches 5 ms.
    long sleepNs = 100'000;
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            ended = true;
            break;
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() >= job.timeoutMs) break;
        const timespec pause{0, sleepNs};
        nanosleep(&pause, nullptr);
        if (sleepNs < 5'000'000) sleepNs *= 2;
    }
    if (!ended) {
        // Reaps the killed child so that no zombie is left.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    outcome.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The child may have died mid-write, so each text is cut at its last byte before it is copied.
    block->lastCall[SharedBlock::kCallText - 1] = '\0';
    block->crash[SharedBlock::kCrashText - 1] = '\0';
    outcome.lastCall = block->lastCall;
    outcome.crashTrace = block->crash;
    const std::uint32_t size = block->resultSize.load(std::memory_order_acquire);
    // A timeout comes first. Finishing needs both a non-empty result and exit status 0, so a child
    // that exits 0 without a result counts as kExited. When mmap or fork fails, kind stays
    // kNotStarted.
    if (!ended) {
        outcome.kind = ChildOutcome::Kind::kTimedOut;
        outcome.how = "no answer within " + std::to_string(job.timeoutMs) + " ms";
    } else if (WIFSIGNALED(status)) {
        outcome.kind = ChildOutcome::Kind::kCrashed;
        outcome.how = describeSignal(WTERMSIG(status));
    } else if (size > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        outcome.kind = ChildOutcome::Kind::kFinished;
        outcome.result.assign(block->result, size);
    } else {
        outcome.kind = ChildOutcome::Kind::kExited;
        outcome.how = "the process ended by itself with exit status " + std::to_string(WEXITSTATUS(status));
    }
    block->~SharedBlock();
    munmap(memory, sizeof(SharedBlock));
    return outcome;
}

}  // namespace zandrel::validate
