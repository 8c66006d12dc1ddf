// What the validator prints: the list of checks, one line per result, the
// summary, and the same as JSON.
#pragma once

#include "Check.h"
#include "ValidateOptions.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zandrel::validate {

struct PluginSummary {
    std::string name, vendor, product;
    std::int32_t inputs = 0, outputs = 0, parameters = 0, programs = 0, flags = 0;
};

struct ReportedCheck {
    std::string name;
    int run = 0;  // 0-based repetition
    CheckResult result;
};

void printList(std::FILE* out);
void printHeader(std::FILE* out, const ValidateOptions& options, std::uint64_t seed, const PluginSummary& plugin);
void printResult(std::FILE* out, const ValidateOptions& options, const ReportedCheck& check);
void printSummary(std::FILE* out, const std::vector<ReportedCheck>& checks);

std::string reportJson(const ValidateOptions& options, std::uint64_t seed, const PluginSummary& plugin,
                       const std::vector<ReportedCheck>& checks, int exitCode);

// The line a result is summed up in: the worst detail first.
std::string headline(const CheckResult& result);

}  // namespace zandrel::validate
