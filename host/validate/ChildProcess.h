// One check in a process of its own, bounded in time: a crash or a hang in the
// plug-in ends that process, never the validator. On Linux the child is a
// fork; on Windows it is a new start of this program, told through its
// environment which check to run.
#pragma once

#include "SharedBlock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zandrel::validate {

struct ChildJob {
    std::string check;  // its name
    int repetition = 0;
    std::uint64_t seed = 0;
    std::int64_t timeoutMs = 30000;
};

struct ChildOutcome {
    enum class Kind { kFinished, kCrashed, kTimedOut, kExited, kNotStarted };
    Kind kind = Kind::kNotStarted;
    std::string result;      // what the child wrote when it finished
    std::string how;         // "SIGSEGV", "exit status 3", "access violation (0xC0000005)"
    std::string lastCall;    // the last call into the plug-in it began
    std::string crashTrace;  // frames the child wrote while dying
    double milliseconds = 0.0;
};

// Runs `body` in a child with the job's shared block; on Windows the child
// reaches `body` through childJob() and runChild() instead.
ChildOutcome runInChild(const ChildJob& job, const std::function<void(SharedBlock&)>& body);

// In a child started by runInChild on Windows: its job. Always empty on Linux.
std::optional<ChildJob> childJob();
// Sets up crash reporting, runs `body` with the shared block, and ends the process.
[[noreturn]] void runChild(const std::function<void(SharedBlock&)>& body);

}  // namespace zandrel::validate
