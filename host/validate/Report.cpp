/*
 * Turns check results into text: a list of every check, a header naming the plug-in and seed, one
 * line per result with optional detail lines, a count summary, and a JSON report of all of it. The
 * printed lines and the JSON both use headline() to pick the detail a result is summed up in. Both
 * also use tally() to count results by status, so given the same checks the printed and JSON
 * summaries agree. Each printer writes to the FILE it is given, while reportJson returns a string
 * for the caller to write.
 */
#include "Report.h"

#include "AudioCallWatch.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace zandrel::validate {
namespace {

struct Tally {
    int passed = 0, failed = 0, warnings = 0, skipped = 0;
};

// Counts results by status in one pass; with no checks, all four counts stay 0.
Tally tally(const std::vector<ReportedCheck>& checks) {
    Tally t;
    for (const ReportedCheck& c : checks) {
        switch (c.result.status) {
            case Status::kPass: ++t.passed; break;
            case Status::kFail: ++t.failed; break;
            case Status::kWarn: ++t.warnings; break;
            case Status::kSkip: ++t.skipped; break;
        }
    }
    return t;
}

// With repeated runs, the 0-based run is shown 1-based: run 0 of "texts.rename" at --repeat 3
// prints as "texts.rename #1". With a single run the bare name is kept.
std::string displayName(const ValidateOptions& options, const ReportedCheck& check) {
    if (options.repeat <= 1) return check.name;
    return check.name + " #" + std::to_string(check.run + 1);
}

}  // namespace

std::string headline(const CheckResult& result) {
    // Looks for the first detail that starts with the status word and ": ", such as "WARN: slow"
    // for a WARN result, and returns it without that prefix ("slow"). Failing that, it returns the
    // first detail whole, or an empty string when there are none.
    const std::string word = statusWord(result.status);
    for (const std::string& d : result.details)
        if (d.rfind(word + ": ", 0) == 0) return d.substr(word.size() + 2);
    return result.details.empty() ? std::string() : result.details.front();
}

void printList(std::FILE* out) {
    for (const Check& c : allChecks()) {
        // The name is padded to 28 columns, followed by the lowest strictness that runs the check.
        // When stricterAtTen is set, it names what becomes a failure at strictness 10.
        std::fprintf(out, "%-28s from strictness %2d  %s", c.name, c.minStrictness, c.description);
        if (c.stricterAtTen) std::fprintf(out, " [at 10, %s fails]", c.stricterAtTen);
        std::fputc('\n', out);
    }
    // The realtime line is printed only when watchLimits() has something to say.
    const std::string limits = watchLimits();
    if (!limits.empty()) std::fprintf(out, "\nrealtime checks in this build: %s\n", limits.c_str());
}

void printHeader(std::FILE* out, const ValidateOptions& options, std::uint64_t seed, const PluginSummary& p) {
    std::fprintf(out, "validating %s", options.plugin.c_str());
    if (!p.name.empty()) std::fprintf(out, " (%s)", p.name.c_str());
    if (!p.vendor.empty()) std::fprintf(out, " by %s", p.vendor.c_str());
    std::fprintf(out, ": %d in, %d out, %d parameters, %d programs\n", p.inputs, p.outputs, p.parameters, p.programs);
    // The seed is printed a second time in the form of the option that replays the run.
    std::fprintf(out, "strictness %d, seed %llu (replay with --seed %llu)\n", options.strictness,
                 static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
}

void printResult(std::FILE* out, const ValidateOptions& options, const ReportedCheck& check) {
    const CheckResult& r = check.result;
    // The summary line is always printed; everything below it only with --verbose.
    std::fprintf(out, "%s %-28s %s\n", statusWord(r.status), displayName(options, check).c_str(), headline(r).c_str());
    if (!options.verbose) return;
    for (const std::string& d : r.details) std::fprintf(out, "       %s\n", d.c_str());
    if (!r.crashTrace.empty()) {
        // Trailing newlines are dropped first so the trace does not end in an empty indented line.
        std::string trace = r.crashTrace;
        while (!trace.empty() && trace.back() == '\n') trace.pop_back();
        // Each newline gains seven spaces of indent. The next search starts 8 past it, just after
        // the inserted text, so inserted newlines are never revisited: "a\nb" becomes "a\n
        // b".
        for (std::size_t at = trace.find('\n'); at != std::string::npos; at = trace.find('\n', at + 8))
            trace.replace(at, 1, "\n       ");
        std::fprintf(out, "       crash: %s\n", trace.c_str());
    }
    for (const std::string& call : r.hostCalls) std::fprintf(out, "       host: %s\n", call.c_str());
    std::fprintf(out, "       took %.0f ms\n", r.milliseconds);
}

void printSummary(std::FILE* out, const std::vector<ReportedCheck>& checks) {
    const Tally t = tally(checks);
    std::fprintf(out, "%d passed, %d failed, %d warnings", t.passed, t.failed, t.warnings);
    // Skipped results are mentioned only when there are any.
    if (t.skipped > 0) std::fprintf(out, ", %d skipped", t.skipped);
    std::fputc('\n', out);
}

std::string reportJson(const ValidateOptions& options, std::uint64_t seed, const PluginSummary& p,
                       const std::vector<ReportedCheck>& checks, int exitCode) {
    nlohmann::json report;
    report["plugin"] = {{"path", options.plugin},     {"name", p.name},         {"vendor", p.vendor},
                        {"product", p.product},       {"inputs", p.inputs},     {"outputs", p.outputs},
                        {"parameters", p.parameters}, {"programs", p.programs}, {"flags", p.flags}};
    report["strictness"] = options.strictness;
    report["seed"] = seed;
    report["repeat"] = options.repeat;
    report["timeoutMs"] = options.timeoutMs;
    report["sampleRates"] = options.sampleRates;
    report["blockSizes"] = options.blockSizes;
    nlohmann::json list = nlohmann::json::array();
    for (const ReportedCheck& c : checks) {
        // In JSON the run is 1-based, matching the #N suffix of the printed lines; "detail"
        // carries the headline and "details" the full list.
        nlohmann::json entry{{"name", c.name},
                             {"run", c.run + 1},
                             {"status", statusWord(c.result.status)},
                             {"detail", headline(c.result)},
                             {"details", c.result.details},
                             {"hostCalls", c.result.hostCalls},
                             {"milliseconds", c.result.milliseconds}};
        // lastCall and crash appear in an entry only when non-empty.
        if (!c.result.lastCall.empty()) entry["lastCall"] = c.result.lastCall;
        if (!c.result.crashTrace.empty()) entry["crash"] = c.result.crashTrace;
        list.push_back(entry);
    }
    report["checks"] = list;
    const Tally t = tally(checks);
    report["summary"] = {{"passed", t.passed}, {"failed", t.failed}, {"warnings", t.warnings}, {"skipped", t.skipped}};
    report["exitCode"] = exitCode;
    // Uses a two-space indent. Invalid UTF-8 in plug-in texts is replaced instead of making dump
    // throw, and a final newline ends the text.
    return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace zandrel::validate
