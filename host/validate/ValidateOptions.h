// What `plughost validate` is asked to do: the plug-in, how hard to try, and
// which checks to run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zandrel::validate {

struct ValidateOptions {
    std::string plugin;
    int strictness = 5;                   // 1..10: which checks run and how hard
    std::optional<std::uint64_t> seed;    // a fresh one, printed, when not given
    int repeat = 1;                       // runs of each check
    std::int64_t timeoutMs = 30000;       // per check and run
    std::optional<std::string> jsonPath;  // the report as JSON as well
    bool list = false;                    // name and describe the checks, run nothing
    bool verbose = false;                 // every detail and every host request
    std::vector<std::string> only;        // names or groups ("texts") to run; all when empty
    std::vector<std::string> skip;        // names or groups to leave out
    std::vector<double> sampleRates{44100.0, 48000.0, 96000.0};
    std::vector<std::int32_t> blockSizes{64, 128, 256, 512, 1024};
    // Writes the JSON report; the tool's own safe output when it sets one,
    // else a temporary file beside the destination renamed into place. An
    // exception is exit 8 with its message.
    std::function<void(const std::string& path, const std::string& text)> writeReport;
};

// Runs the checks and prints one line each and a summary; returns the exit
// code: 0 nothing failed, 1 a check failed, 3 file missing, 4 not loadable,
// 5 no instance, 6 wrong magic, 8 report not writable, 9 anything else.
int validate(const ValidateOptions& options);

}  // namespace zandrel::validate
