// The validator's run: check the plug-in can be loaded at all (in a child, like
// everything that touches it), then each selected check in a child of its own.
#include "ChildProcess.h"
#include "Harness.h"
#include "Report.h"
#include "ValidateOptions.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace zandrel::validate {
namespace {

// The tool's exit codes, as every subcommand uses them.
enum Exit : int {
    kExitOk = 0,
    kExitFailed = 1,
    kExitBadOption = 2,
    kExitFileMissing = 3,
    kExitNotPlugin = 4,
    kExitEntryNull = 5,
    kExitBadMagic = 6,
    kExitReportUnwritable = 8,
};

// Prints the message, prefixed with the tool's name, to stderr and returns the code, so callers
// can end with return error(...).
int error(int code, const std::string& message) {
    std::fprintf(stderr, "plughost: %s\n", message.c_str());
    return code;
}

// The job name for the load probe. runCheck tests for it before looking up a check, so no check
// needs that name.
constexpr const char* kProbe = "probe";

// As the report's path: the report goes to the standard output, the lines to stderr.
constexpr const char* kStandardOutput = "-";

// Each check and run draws from its own stream, whichever others run.
std::uint64_t streamSeed(std::uint64_t seed, const std::string& name, int run) {
    // The name is hashed byte by byte (xor, then multiply), so the stream depends on the check's
    // name and not on its position in the list.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char ch : name) h = (h ^ static_cast<unsigned char>(ch)) * 0x100000001b3ull;
    // Seed, name hash and run are combined, with the run multiplied by an odd constant so runs 0,
    // 1 and 2 differ in many bits. The three xor-shift-multiply rounds then spread every input bit
    // over the whole result.
    std::uint64_t z = seed ^ h ^ (static_cast<std::uint64_t>(run) * std::uint64_t{0x9E3779B97F4A7C15});
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// In the child: whether the plug-in loads and creates an instance, and what it says of itself.
void probe(const ValidateOptions& options, SharedBlock& block) {
    // Seed 0, because the probe draws nothing random. Each trace comes before the call it names,
    // so a crash or hang inside the plug-in is attributed to that step.
    CheckContext context(options, block, 0);
    nlohmann::json result;
    context.trace("loading %s", options.plugin.c_str());
    host::PluginLibrary library(options.plugin);
    // Each load error becomes a word that validate() maps to an exit code; on success, load stays
    // unset until the instance is created.
    switch (library.error()) {
        case host::LoadError::kNone: break;
        case host::LoadError::kFileMissing: result["load"] = "missing"; break;
        case host::LoadError::kNotLoadable: result["load"] = "not-loadable"; break;
        case host::LoadError::kForeign: result["load"] = "foreign"; break;
        case host::LoadError::kNoEntry: result["load"] = "no-entry"; break;
    }
    // The loader's text is stored on every path; validate() shows it for the not-loadable and
    // foreign cases.
    result["error"] = library.errorText();
    if (library.error() == host::LoadError::kNone) {
        context.trace("main(host callback)");
        host::PluginInstance instance(library.entry());
        if (instance.error() == host::CreateError::kEntryReturnedNull) {
            result["load"] = "null";
        } else if (instance.error() == host::CreateError::kBadMagic) {
            std::int32_t magic = 0;
            // The record's first four bytes are copied into an int32, which needs no alignment;
            // validate() prints it next to the expected magic.
            std::memcpy(&magic, instance.initialRecord().data(), sizeof magic);
            result["load"] = "bad-magic";
            result["magic"] = magic;
        } else {
            result["load"] = "ok";
            context.trace("dispatcher(effOpen)");
            // Counts and flags are read after effOpen, and the strings are read before effClose.
            instance.dispatch(effOpen);
            const AEffect& r = *instance.effect();
            result["inputs"] = r.numInputs;
            result["outputs"] = r.numOutputs;
            result["parameters"] = r.numParams;
            result["programs"] = r.numPrograms;
            result["flags"] = r.flags;
            context.trace("dispatcher(effGetEffectName)");
            result["name"] = instance.text(effGetEffectName);
            context.trace("dispatcher(effGetVendorString)");
            result["vendor"] = instance.text(effGetVendorString);
            context.trace("dispatcher(effGetProductString)");
            result["product"] = instance.text(effGetProductString);
            context.trace("dispatcher(effClose)");
            instance.close();
        }
    }
    // A result is stored on every path that returns normally, so the parent has an answer to parse
    // even when loading failed.
    block.setResult(result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Linear search by exact name; returns null for an unknown name.
const Check* findCheck(const std::string& name) {
    for (const Check& c : allChecks())
        if (name == c.name) return &c;
    return nullptr;
}

// In the child: one run of one check.
void runCheck(const ValidateOptions& options, const ChildJob& job, SharedBlock& block) {
    // The probe is handled before the lookup; an unknown check name returns without storing a
    // result.
    if (job.check == kProbe) return probe(options, block);
    const Check* check = findCheck(job.check);
    if (!check) return;
    // Each run's context gets the stream for its check name and repetition, so the same --seed
    // replays a check alike whether it runs alone or with others.
    CheckContext context(options, block, streamSeed(job.seed, job.check, job.repetition));
    try {
        check->run(context);
    } catch (const CheckAbort& abort) {
        if (abort.status == Status::kSkip)
            context.skipped(abort.what());
        else
            context.fail(abort.what());
    } catch (const std::exception& e) {
        // Any other exception ends the check as a failure, naming the last call to locate it.
        context.fail(std::string("the check stopped: ") + e.what() + " (in " + context.lastCall() + ")");
    }
    // The result is written once, after the check has finished or been stopped by an exception.
    block.setResult(context.finish());
}

// A name matches itself and its group: "texts" selects every "texts." check.
bool matches(const std::string& pattern, const std::string& name) {
    // The prefix must end in a dot: "texts" selects "texts.rename" but not "textsx.a", and
    // "texts.rename" selects only itself.
    return pattern == name || name.rfind(pattern + ".", 0) == 0;
}

std::string unknownName(const std::vector<std::string>& patterns) {
    for (const std::string& p : patterns) {
        // A pattern is known if it names a check or a group. The first unknown one is returned, or
        // an empty string when all are known.
        const bool known =
            std::any_of(allChecks().begin(), allChecks().end(), [&](const Check& c) { return matches(p, c.name); });
        if (!known) return p;
    }
    return {};
}

std::vector<const Check*> selected(const ValidateOptions& options) {
    std::vector<const Check*> list;
    for (const Check& c : allChecks()) {
        // Example: at --strictness 1 a check from strictness 2 is left out, but --only threads
        // runs it anyway.
        const bool named = std::any_of(options.only.begin(), options.only.end(),
                                       [&](const std::string& p) { return matches(p, c.name); });
        // Named with --only runs whatever the strictness.
        if (options.only.empty() ? c.minStrictness > options.strictness : !named) continue;
        // --skip is applied after the selection, so --only texts --skip texts.rename runs the
        // other text checks.
        if (std::any_of(options.skip.begin(), options.skip.end(),
                        [&](const std::string& p) { return matches(p, c.name); }))
            continue;
        // The order follows allChecks(), not the order of the patterns.
        list.push_back(&c);
    }
    return list;
}

CheckResult fromOutcome(const ValidateOptions& options, const Check& check, const ChildOutcome& outcome) {
    CheckResult result;
    result.milliseconds = outcome.milliseconds;
    result.lastCall = outcome.lastCall;
    result.crashTrace = outcome.crashTrace;
    if (outcome.kind == ChildOutcome::Kind::kFinished) {
        // Parsed without exceptions: text that is not JSON comes back discarded and is reported as
        // an unreadable result.
        const auto json = nlohmann::json::parse(outcome.result, nullptr, false);
        if (!json.is_discarded()) {
            // A missing status counts as FAIL, and any word other than PASS, WARN or SKIP maps to
            // FAIL too.
            const std::string status = json.value("status", "FAIL");
            result.status = status == "PASS"   ? Status::kPass
                            : status == "WARN" ? Status::kWarn
                            : status == "SKIP" ? Status::kSkip
                                               : Status::kFail;
            result.details = json.value("details", std::vector<std::string>{});
            result.hostCalls = json.value("hostCalls", std::vector<std::string>{});
            return result;
        }
        result.status = Status::kFail;
        result.details.push_back("FAIL: the check's result could not be read");
        return result;
    }
    // A crash or hang beyond what the interface promises is only a warning below 10.
    const bool lenient = check.beyondContract && options.strictness < 10;
    // Example: a check marked beyondContract that crashes at strictness 9 is a WARN, and at 10 a
    // FAIL; an unmarked check fails at any strictness.
    result.status = lenient ? Status::kWarn : Status::kFail;
    std::string what;
    // Every outcome other than a finished child is summed up in one detail that names how it
    // ended.
    switch (outcome.kind) {
        case ChildOutcome::Kind::kCrashed: what = "crashed (" + outcome.how + ")"; break;
        case ChildOutcome::Kind::kTimedOut: what = "timed out (hung, or too slow): " + outcome.how; break;
        case ChildOutcome::Kind::kExited: what = outcome.how; break;
        default: what = "could not run: " + outcome.how; break;
    }
    if (!outcome.lastCall.empty()) what += " in " + outcome.lastCall;
    // The detail starts with the status word and ": ", so headline() picks it as the result's
    // line.
    result.details.push_back(std::string(statusWord(result.status)) + ": " + what);
    return result;
}

bool writeReport(const std::string& path, const std::string& text) {
    // "-" sends the report to stdout. Success needs both the write and the flush, so a closed pipe
    // is reported instead of being lost.
    if (path == kStandardOutput) return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    // Complete or not at all: a temporary file beside it, renamed into place.
    const std::string temporary = path + ".tmp-validate";
    {
        // The stream has its own scope so the file is closed before the rename; the flush makes
        // write errors show in the stream state tested next.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::error_code ignored;
            // On a failed write, the partial temporary file is removed, and any error from
            // removing it is ignored.
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code failed;
    // The rename puts the complete file in place of any earlier file at path.
    std::filesystem::rename(temporary, path, failed);
    if (failed) std::filesystem::remove(temporary, failed);
    return !failed;
}

PluginSummary summaryOf(const nlohmann::json& probe) {
    PluginSummary p;
    // Keys missing from the probe's answer leave empty texts and zero counts.
    p.name = probe.value("name", "");
    p.vendor = probe.value("vendor", "");
    p.product = probe.value("product", "");
    p.inputs = probe.value("inputs", 0);
    p.outputs = probe.value("outputs", 0);
    p.parameters = probe.value("parameters", 0);
    p.programs = probe.value("programs", 0);
    p.flags = probe.value("flags", 0);
    return p;
}

}  // namespace

int validate(const ValidateOptions& options) {
    // When childJob() yields a job, this process is a child started for that job, and runChild
    // runs it against the shared block.
    if (auto job = childJob()) runChild([&](SharedBlock& block) { runCheck(options, *job, block); });
#if !defined(_WIN32)
    // A reader that goes away must not end the validator by a signal.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // --list is answered before any option is checked, so it needs no plug-in.
    if (options.list) {
        printList(stdout);
        return kExitOk;
    }
    // These limits are checked here as well as by the command line, so options set by other means
    // are held to them too.
    if (options.strictness < 1 || options.strictness > 10) return error(kExitBadOption, "--strictness: 1 to 10");
    if (options.repeat < 1) return error(kExitBadOption, "--repeat: at least 1");
    if (options.timeoutMs < 1) return error(kExitBadOption, "--timeout-ms: at least 1");
    if (options.sampleRates.empty() || options.blockSizes.empty())
        return error(kExitBadOption, "--sample-rates and --block-sizes need at least one value");
    // Both --only and --skip must name existing checks or groups; the first unknown pattern is
    // reported.
    for (const auto* patterns : {&options.only, &options.skip})
        if (auto unknown = unknownName(*patterns); !unknown.empty())
            return error(kExitBadOption, "no check or group is called '" + unknown + "' (see validate --list)");
    if (options.plugin.empty()) return error(kExitBadOption, "validate: the plug-in to validate is missing");
    struct stat status {};
    // A missing path or a directory is reported as a missing file before any child is started.
    if (stat(options.plugin.c_str(), &status) != 0 || (status.st_mode & S_IFMT) == S_IFDIR)
        return error(kExitFileMissing, "cannot read " + options.plugin);
    // Whatever writes the report, it never replaces the plug-in.
    std::error_code unknown;
    // Given an error code, equivalent does not throw when the report file does not exist yet; the
    // test stops only a report path that is the plug-in itself.
    if (options.jsonPath && *options.jsonPath != kStandardOutput &&
        std::filesystem::equivalent(*options.jsonPath, options.plugin, unknown))
        return error(kExitBadOption,
                     *options.jsonPath + " is the plug-in " + options.plugin + "; write the report to another file");

    // Without --seed, two random_device draws fill the high and low halves of a 64-bit seed, which
    // the header prints for replay.
    const std::uint64_t seed =
        options.seed.value_or((static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}());
    ChildJob job{kProbe, 0, seed, options.timeoutMs};
    // The probe runs in a child with the same timeout as any check, so a plug-in that crashes or
    // hangs while loading cannot take the validator with it.
    const ChildOutcome probed = runInChild(job, [&](SharedBlock& block) { runCheck(options, job, block); });
    nlohmann::json probe;
    // Only a finished child's answer is parsed. After a crash or hang, probe stays null and load
    // stays empty, which leads to the load.entry failure below.
    if (probed.kind == ChildOutcome::Kind::kFinished) probe = nlohmann::json::parse(probed.result, nullptr, false);
    const std::string load = probe.is_object() ? probe.value("load", "") : "";
    const std::string loaderSays = probe.is_object() ? probe.value("error", "") : "";
    // Each probe word has its own exit code: missing file 3, not a plug-in 4, no instance 5, bad
    // magic 6.
    if (load == "missing") return error(kExitFileMissing, "cannot read " + options.plugin);
    if (load == "not-loadable") return error(kExitNotPlugin, options.plugin + " is not a plug-in: " + loaderSays);
    if (load == "foreign") return error(kExitNotPlugin, options.plugin + " is " + loaderSays);
    if (load == "no-entry")
        return error(kExitNotPlugin, options.plugin + " is not a plug-in: it exports neither VSTPluginMain nor main");
    if (load == "null") return error(kExitEntryNull, options.plugin + ": the plug-in's entry created no instance");
    if (load == "bad-magic") {
        char text[96];
        std::snprintf(text, sizeof text, ": the record's magic is 0x%08X, not 0x%08X ('VstP')",
                      static_cast<unsigned>(probe.value("magic", 0)), static_cast<unsigned>(kEffectMagic));
        return error(kExitBadMagic, options.plugin + text);
    }

    const PluginSummary plugin = summaryOf(probe);
    // When the JSON goes to stdout, the result lines go to stderr so stdout holds only the report.
    std::FILE* const lines = options.jsonPath == kStandardOutput ? stderr : stdout;
    printHeader(lines, options, seed, plugin);
    std::vector<ReportedCheck> reported;
    const std::vector<const Check*> checks = selected(options);
    // Here load is empty or an unknown word, meaning the probe crashed, hung or gave no readable
    // answer. load.entry is reported failed even if it was not selected, and every other selected
    // check is reported skipped once, whatever --repeat says.
    if (load != "ok") {
        // Creating an instance crashed or hung: no check can run.
        ReportedCheck first{"load.entry", 0, fromOutcome(options, *findCheck("load.entry"), probed)};
        // A finished child gets here only with an answer lacking a known load word, so its parsed
        // details are replaced.
        if (probed.kind == ChildOutcome::Kind::kFinished) first.result.details = {"FAIL: the probe gave no answer"};
        // FAIL is forced even where fromOutcome would have been lenient.
        first.result.status = Status::kFail;
        printResult(lines, options, first);
        reported.push_back(first);
        for (const Check* c : checks) {
            if (std::string(c->name) == "load.entry") continue;
            ReportedCheck r{c->name, 0, {}};
            r.result.status = Status::kSkip;
            r.result.details = {"not run: the plug-in cannot create an instance"};
            printResult(lines, options, r);
            reported.push_back(r);
        }
    } else {
        for (const Check* c : checks) {
            for (int run = 0; run < options.repeat; ++run) {
                // Each repetition runs in a child of its own with the same seed; streamSeed
                // separates the runs by repetition.
                ChildJob each{c->name, run, seed, options.timeoutMs};
                const ChildOutcome outcome =
                    runInChild(each, [&](SharedBlock& block) { runCheck(options, each, block); });
                ReportedCheck r{c->name, run, fromOutcome(options, *c, outcome)};
                printResult(lines, options, r);
                // Flushed after each line so progress shows while later checks are still running.
                std::fflush(lines);
                reported.push_back(std::move(r));
            }
        }
    }
    printSummary(lines, reported);
    // Only FAIL makes the exit code 1; WARN and SKIP leave it 0.
    const bool failed = std::any_of(reported.begin(), reported.end(),
                                    [](const ReportedCheck& r) { return r.result.status == Status::kFail; });
    const int code = failed ? kExitFailed : kExitOk;
    // Without --json, the report is never built and the exit code is all that is returned.
    if (!options.jsonPath) return code;
    const std::string json = reportJson(options, seed, plugin, reported, code);
    // A writeReport callback in the options takes over the writing; an exception from it becomes
    // exit code 8 with its message.
    if (options.writeReport) {
        try {
            options.writeReport(*options.jsonPath, json);
        } catch (const std::exception& e) {
            return error(kExitReportUnwritable, e.what());
        }
    } else if (!writeReport(*options.jsonPath, json)) {
        // A report that cannot be written gives exit code 8, even if every check passed.
        return error(kExitReportUnwritable, "cannot write the report to " + *options.jsonPath);
    }
    return code;
}

}  // namespace zandrel::validate
