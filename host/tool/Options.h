// The command line as data: one struct per subcommand, filled by parseCommandLine
// from the one declaration of every subcommand and option (Options.cpp).
#pragma once

#include "ValidateOptions.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zandrel::tool {

// One --param or --param-text: a parameter by index or by name, resolved
// against the plug-in when it is loaded.
struct ParameterSetting {
    std::string parameter;       // digits for an index, else a name
    std::optional<float> value;  // --param: a normalised value
    std::string text;            // --param-text: a display text for effString2Parameter
};

// Applied after loading, in this order: the state file, the program, then
// each parameter setting as given.
struct PluginSettings {
    std::optional<std::string> state;
    std::optional<std::int32_t> program;
    std::vector<ParameterSetting> parameters;
};

// --help, `help`, --version: text to print, and nothing else to do.
struct HelpCommand {
    std::string text;
};

struct InfoCommand {
    std::string plugin;
    PluginSettings settings;  // applied before the parameters are read
    bool json = false;
};

// --tail: a fixed length of silence after the input, or until the output dies away.
struct TailRequest {
    bool automatic = false;
    double seconds = 0.0;
};

struct RenderCommand {
    std::string plugin;
    std::string input;
    std::string output;
    // A batch: every file in `batch` is rendered to outputDir/<its name>, `jobs` at a time.
    std::vector<std::string> batch;
    std::optional<std::string> outputDir;
    std::int32_t jobs = 0;  // 0: one per processor
    PluginSettings settings;
    std::optional<std::vector<std::int32_t>> inputChannels;  // 1-based channels of IN, in input order
    std::optional<std::string> sidechain;                    // feeds the inputs after IN's
    bool latencyCompensation = true;
    std::optional<TailRequest> tail;
    std::optional<std::string> automation;  // a JSON file of keyframes
    std::int32_t automationStep = 32;       // the longest stretch a moving value is held
    bool stats = false;
    std::int32_t block = 512;                 // the block size, or the largest random one
    std::optional<std::uint64_t> randomSeed;  // draw each block's size from 1..block
    std::optional<double> sampleRate;         // what the plug-in is told; the file's by default
    bool accumulate = false;
    bool inPlace = false;
    std::optional<std::string> type;      // output container by name; else the output's extension says
    std::optional<std::string> encoding;  // output samples: pcm16, float and so on
    bool quiet = false;
    bool strict = false;  // every warning is an error
};

struct DiffCommand {
    std::string first;
    std::string second;
    std::optional<double> tolerance;  // largest absolute difference still a match; else bits must match
    bool strict = false;
};

struct BenchCommand {
    std::string plugin;
    PluginSettings settings;
    std::vector<std::int32_t> blocks{32, 64, 512, 4096};
    double sampleRate = 44100.0;
    double seconds = 1.0;  // length of the signal each run processes
    std::int32_t runs = 10;
    std::int32_t warmup = 2;
};

struct PlotCommand {
    std::string plugin;
    std::string output;
    PluginSettings settings;
    std::int32_t channel = 1;   // the output drawn, from 1
    bool everyProgram = false;  // one panel per factory program instead of the current settings
    double sampleRate = 44100.0;
};

struct StatsCommand {
    std::string file;
    bool json = false;
    bool strict = false;
};

struct StateCommand {
    std::string plugin;
    std::string output;
    PluginSettings settings;
    double sampleRate = 44100.0;
};

// `validate` reads the validator's own options; plughost routes its report.
struct ValidateCommand {
    validate::ValidateOptions options;
};

using Command = std::variant<HelpCommand, InfoCommand, RenderCommand, DiffCommand, BenchCommand, PlotCommand,
                             StatsCommand, StateCommand, ValidateCommand>;

// Throws ToolError(kBadOption) naming the offending argument, in one line.
Command parseCommandLine(std::span<const std::string> args);

// "plughost 1.0.0".
extern const char* const kVersionText;

}  // namespace zandrel::tool
