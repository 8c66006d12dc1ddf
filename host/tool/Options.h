// The command line as data: one struct per subcommand, filled by parseCommandLine
// from the one declaration of every subcommand and option (Options.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zandrel::tool {

struct ParameterValue {
    std::int32_t index;
    float value;
};

// Applied after loading, in this order: the program, then each parameter as given.
struct PluginSettings {
    std::optional<std::int32_t> program;
    std::vector<ParameterValue> parameters;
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

struct RenderCommand {
    std::string plugin;
    std::string input;
    std::string output;
    PluginSettings settings;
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
    bool everyProgram = false;  // one panel per factory program instead of the current settings
    double sampleRate = 44100.0;
};

using Command = std::variant<HelpCommand, InfoCommand, RenderCommand, DiffCommand, BenchCommand, PlotCommand>;

// Throws ToolError(kBadOption) naming the offending argument, in one line.
Command parseCommandLine(std::span<const std::string> args);

// "plughost 1.0.0".
extern const char* const kVersionText;

}  // namespace zandrel::tool
