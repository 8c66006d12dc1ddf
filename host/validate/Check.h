// A check: its name, what it checks, from which strictness it runs, and the
// code that runs it in a child process.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zandrel::validate {

class CheckContext;

enum class Status { kPass, kWarn, kFail, kSkip };

const char* statusWord(Status status);  // "PASS", "WARN", "FAIL", "SKIP"

struct Check {
    const char* name;         // group.what, e.g. "texts.parameter-names"
    const char* description;  // one line
    int minStrictness;        // runs from this strictness on
    // What a warning of this check becomes at strictness 10; null when nothing.
    const char* stricterAtTen;
    // A crash or hang is only a warning below strictness 10: the check goes
    // past what the interface promises a plug-in.
    bool beyondContract;
    std::function<void(CheckContext&)> run;
};

// Every check, in the order they run.
const std::vector<Check>& allChecks();

// What a check found: the worst status and the lines that say why.
struct CheckResult {
    Status status = Status::kPass;
    std::vector<std::string> details;
    std::vector<std::string> hostCalls;
    std::string lastCall;
    std::string crashTrace;
    double milliseconds = 0.0;
};

// The checks of one group are registered from that group's file.
std::vector<Check> loadingChecks();
std::vector<Check> lifecycleChecks();
std::vector<Check> textChecks();
std::vector<Check> parameterChecks();
std::vector<Check> processingChecks();
std::vector<Check> realTimeChecks();
std::vector<Check> threadChecks();
std::vector<Check> programChecks();
std::vector<Check> hostCallChecks();

}  // namespace zandrel::validate
