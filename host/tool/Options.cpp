// Every subcommand and option of plughost, declared once with CLI11: parsing,
// `plughost --help`, `plughost SUBCOMMAND --help` and the errors all come from
// here. One function per subcommand; values are read by OptionValues.
#include "Options.h"

#include "Help.h"
#include "OptionValues.h"
#include "ToolError.h"
#include "ValidateCli.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <utility>

namespace zandrel::tool {

#ifndef ZANDREL_VERSION
// Without a version from the build, kVersionText reads "plughost unknown"; the macro must be a
// string literal, since the next line joins literals at compile time.
#define ZANDREL_VERSION "unknown"
#endif
const char* const kVersionText = "plughost " ZANDREL_VERSION;

namespace {

[[noreturn]] void bad(const std::string& message) { throw ToolError(ExitCode::kBadOption, message); }

// An option with one value, read by `store` when the command line is complete; the last one given counts.
CLI::Option* value(CLI::App* app, const std::string& name, const std::string& type, const std::string& help,
                   const std::function<void(const std::string&)>& store) {
    // The callback validates and stores, so a bad value throws from inside app.parse; the last one
    // counts because parseCommandLine sets TakeLast as the option default before any subcommand is
    // declared.
    return app->add_option_function<std::string>(name, store, help)->type_name(type);
}

CLI::Option* flag(CLI::App* app, const std::string& name, bool& target, const std::string& help) {
    // disable_flag_override makes "--json=false" an ArgumentMismatch, which rephrase reports as
    // "takes no value".
    return app->add_flag(name, target, help)->disable_flag_override();
}

void positional(CLI::App* app, const std::string& name, std::string& target, const std::string& help) {
    // A missing positional raises RequiredError, reported as "missing arguments"; the empty type
    // name keeps a type out of the help line.
    app->add_option(name, target, help)->required()->type_name("");
}

CLI::App* subcommand(CLI::App& app, const std::string& name, const SubcommandHelp& help) {
    // The summary is what the top-level help lists; the details end the subcommand's own help.
    CLI::App* sub = app.add_subcommand(name, help.summary);
    sub->footer(help.details);
    return sub;
}

// --param and --param-text apply in the order given, across both options; CLI11
// gathers each option's values on their own, so the order is rebuilt from
// the subcommand's parse order once the command line is complete.
class SettingsOrder {
public:
    // The lambdas capture this and CLI11 keeps references to params_ and texts_, so a
    // SettingsOrder must never move; SettingsOrders is a deque because emplace_back on a deque
    // leaves earlier elements where they are.
    SettingsOrder(CLI::App* app, PluginSettings& settings) : app_(app), settings_(settings) {
        value(app, "--state", "FILE", "load a state saved by 'plughost state' first",
              [this](const std::string& v) { settings_.state = v; });
        value(app, "--program", "N", "then select factory program N", [this](const std::string& v) {
            settings_.program = parseCount("--program", v, 0, std::numeric_limits<std::int32_t>::max());
        });
        // TakeAll overrides the TakeLast default so every --param is kept; allow_extra_args(false)
        // limits each occurrence to one value, so it cannot swallow the positional words after it.
        param_ = app->add_option("--param", params_, "then set a parameter by index or name (0 to 1); repeatable")
                     ->type_name("INDEX=VALUE|NAME=VALUE")
                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                     ->allow_extra_args(false);
        text_ = app->add_option("--param-text", texts_, "set a parameter from its display text; repeatable")
                    ->type_name("INDEX=TEXT|NAME=TEXT")
                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                    ->allow_extra_args(false);
    }

    void finish() {
        // finish runs for every subcommand's SettingsOrder; only the parsed one has anything to
        // add.
        if (!app_->parsed()) return;
        std::size_t nextParam = 0, nextText = 0;
        // parse_order names an option once per occurrence, in command-line order, and each
        // occurrence takes the next value of its option: --param-text 1=On --param 0=0.5
        // --param-text 2=Off gives text, value, text. Malformed settings throw here, after CLI11
        // has finished.
        for (const CLI::Option* option : app_->parse_order()) {
            if (option == param_ && nextParam < params_.size())
                settings_.parameters.push_back(parseParameter(params_[nextParam++]));
            else if (option == text_ && nextText < texts_.size())
                settings_.parameters.push_back(parseParameterText(texts_[nextText++]));
        }
    }

private:
    CLI::App* app_;
    // Refers to a command struct that lives in parseCommandLine's frame.
    PluginSettings& settings_;
    // Compared by address with the entries of parse_order; set in the constructor.
    CLI::Option* param_ = nullptr;
    CLI::Option* text_ = nullptr;
    std::vector<std::string> params_, texts_;
};

using SettingsOrders = std::deque<SettingsOrder>;

void sampleRate(CLI::App* app, double& rate, const std::string& help) {
    // Shared by bench, plot and state, whose rates are plain doubles with a default; render
    // declares its own because its rate stays unset to mean IN's.
    value(app, "--sample-rate", "HZ", help,
          [&](const std::string& v) { rate = parsePositive("--sample-rate", v, 1.0e6); });
}

CLI::App* declareInfo(CLI::App& app, InfoCommand& c, SettingsOrders& orders) {
    CLI::App* sub = subcommand(app, "info", kInfoHelp);
    positional(sub, "PLUGIN", c.plugin, "the plug-in library");
    flag(sub, "--json", c.json, "print JSON instead of text");
    // The SettingsOrder must live until finish runs after parsing; orders keeps it.
    orders.emplace_back(sub, c.settings);
    return sub;
}

CLI::App* declareRender(CLI::App& app, RenderCommand& c, SettingsOrders& orders) {
    CLI::App* sub = subcommand(app, "render", kRenderHelp);
    positional(sub, "PLUGIN", c.plugin, "the plug-in library");
    // FILES takes every remaining positional word; finishRender decides whether they are IN OUT or
    // a batch.
    sub->add_option("FILES", c.batch, "IN OUT; or IN... with --output-dir")->required()->type_name("");
    orders.emplace_back(sub, c.settings);
    value(sub, "--output-dir", "DIR", "render every IN to DIR/<its name> (a batch)",
          [&](const std::string& v) { c.outputDir = v; });
    value(sub, "--jobs", "N", "files rendered at once in a batch (default: one per processor)",
          [&](const std::string& v) { c.jobs = parseCount("--jobs", v, 1, 1024); });
    value(sub, "--input-channels", "LIST", "IN's channels that feed the plug-in's inputs, from 1: 2,1 or 1,1",
          [&](const std::string& v) { c.inputChannels = parseChannelList(v); });
    value(sub, "--sidechain", "FILE", "feeds the inputs after IN's (same rate; padded with silence)",
          [&](const std::string& v) { c.sidechain = v; });
    // The callback runs only when the flag is given, so compensation stays on by default.
    sub->add_flag_callback(
           "--no-latency-compensation", [&] { c.latencyCompensation = false; },
           "keep the plug-in's delay instead of lining the output up with IN")
        ->disable_flag_override();
    value(sub, "--tail", "SECONDS|auto", "process silence after IN and keep it; auto: until it dies away",
          [&](const std::string& v) { c.tail = parseTail(v); });
    value(sub, "--automation", "FILE", "parameter keyframes from a JSON file",
          [&](const std::string& v) { c.automation = v; });
    value(sub, "--automation-step", "N", "update a moving parameter at least every N samples (default 32)",
          [&](const std::string& v) { c.automationStep = parseCount("--automation-step", v, 1, kLargestBlock); });
    flag(sub, "--stats", c.stats, "print the output's statistics (see plughost stats)");
    // The help text spells out kLargestBlock, 1 << 20.
    value(sub, "--block", "N", "block size, 1..1048576 (default 512)",
          [&](const std::string& v) { c.block = parseCount("--block", v, 1, kLargestBlock); });
    // Any seed turns random blocks on; --block then sets the largest size drawn.
    value(sub, "--random-blocks", "SEED", "block sizes drawn from 1..N by SEED, as hosts vary them",
          [&](const std::string& v) { c.randomSeed = parseUnsigned("--random-blocks", v); });
    value(sub, "--sample-rate", "HZ", "the rate the plug-in is told (default: IN's)",
          [&](const std::string& v) { c.sampleRate = parsePositive("--sample-rate", v, 1.0e6); });
    flag(sub, "--accumulate", c.accumulate, "use the accumulating entry instead of the replacing one");
    flag(sub, "--in-place", c.inPlace, "the output buffers are the input buffers");
    value(sub, "--type", "TYPE", "output container (default: OUT's extension; see below)",
          [&](const std::string& v) { c.type = v; });
    value(sub, "--encoding", "ENCODING",
          "output samples: pcm8, pcm16, pcm24, pcm32, float, double, ulaw, alaw, vorbis, opus, mp3",
          [&](const std::string& v) { c.encoding = v; });
    flag(sub, "--quiet", c.quiet, "no progress bar");
    flag(sub, "--strict", c.strict, "treat every warning as an error (exit 8, no output)");
    return sub;
}

// IN OUT, or with --output-dir any number of inputs.
void finishRender(RenderCommand& c) {
    // In a batch every file gets the same settings, routing and automation.
    if (c.outputDir) return;
    // jobs stays 0 unless --jobs was given, since parseCount allows it only from 1.
    if (c.jobs != 0) bad("render: --jobs needs --output-dir");
    // render P a.wav gives size 1, "missing arguments"; render P a.wav b.wav c.wav gives size 3,
    // "more than one IN needs --output-dir".
    if (c.batch.size() != 2)
        bad(std::string("render: ") +
            (c.batch.size() < 2 ? "missing arguments" : "more than one IN needs --output-dir") +
            " (see plughost render --help)");
    c.input = c.batch[0];
    c.output = c.batch[1];
    // Outside a batch, batch is left empty and input and output carry the files.
    c.batch.clear();
}

CLI::App* declareDiff(CLI::App& app, DiffCommand& c) {
    CLI::App* sub = subcommand(app, "diff", kDiffHelp);
    positional(sub, "A", c.first, "a sound file");
    positional(sub, "B", c.second, "another");
    value(sub, "--tolerance", "X", "match when no difference exceeds X", [&](const std::string& v) {
        c.tolerance = parseReal("--tolerance", v);
        // from_chars reads "inf" and "nan", so finiteness is checked here as well as the sign; the
        // negation rejects NaN.
        if (!(*c.tolerance >= 0.0 && std::isfinite(*c.tolerance))) bad("--tolerance: must be 0 or more");
    });
    flag(sub, "--strict", c.strict, "treat every warning as an error");
    return sub;
}

CLI::App* declareBench(CLI::App& app, BenchCommand& c, SettingsOrders& orders) {
    CLI::App* sub = subcommand(app, "bench", kBenchHelp);
    positional(sub, "PLUGIN", c.plugin, "the plug-in library");
    value(sub, "--blocks", "LIST", "block sizes (default 32,64,512,4096)",
          [&](const std::string& v) { c.blocks = parseBlockList(v); });
    value(sub, "--seconds", "S", "signal length of one run (default 1)",
          [&](const std::string& v) { c.seconds = parsePositive("--seconds", v, 600.0); });
    value(sub, "--runs", "N", "timed runs (default 10)",
          [&](const std::string& v) { c.runs = parseCount("--runs", v, 1, 10000); });
    value(sub, "--warmup", "N", "untimed runs first (default 2)",
          [&](const std::string& v) { c.warmup = parseCount("--warmup", v, 0, 10000); });
    sampleRate(sub, c.sampleRate, "the rate the plug-in is told (default 44100)");
    orders.emplace_back(sub, c.settings);
    return sub;
}

CLI::App* declarePlot(CLI::App& app, PlotCommand& c, SettingsOrders& orders) {
    CLI::App* sub = subcommand(app, "plot", kPlotHelp);
    positional(sub, "PLUGIN", c.plugin, "the plug-in library");
    positional(sub, "OUT", c.output, "the SVG picture to write; - for the standard output");
    flag(sub, "--programs", c.everyProgram, "one panel per factory program");
    value(sub, "--channel", "N", "the output drawn, from 1 (default 1)",
          [&](const std::string& v) { c.channel = parseCount("--channel", v, 1, kMostChannels); });
    orders.emplace_back(sub, c.settings);
    sampleRate(sub, c.sampleRate, "the rate the plug-in is told (default 44100)");
    return sub;
}

CLI::App* declareStats(CLI::App& app, StatsCommand& c) {
    CLI::App* sub = subcommand(app, "stats", kStatsHelp);
    positional(sub, "FILE", c.file, "a sound file");
    flag(sub, "--json", c.json, "print JSON instead of text");
    flag(sub, "--strict", c.strict, "treat every warning as an error");
    return sub;
}

CLI::App* declareState(CLI::App& app, StateCommand& c, SettingsOrders& orders) {
    CLI::App* sub = subcommand(app, "state", kStateHelp);
    positional(sub, "PLUGIN", c.plugin, "the plug-in library");
    positional(sub, "OUT", c.output, "the JSON file to write; - for the standard output");
    orders.emplace_back(sub, c.settings);
    sampleRate(sub, c.sampleRate, "the rate the plug-in is told (default 44100)");
    return sub;
}

// The validator declares its own options; the words of its help are plughost's.
CLI::App* declareValidate(CLI::App& app, ValidateCommand& c) {
    // validate::declareValidate adds the subcommand to app itself; only its description and footer
    // are replaced.
    CLI::App* sub = validate::declareValidate(app, c.options);
    sub->description(kValidateHelp.summary);
    sub->footer(kValidateHelp.details);
    return sub;
}

// The Windows build has neither sound files nor plughost's safe output files
// (both built on POSIX): it offers the subcommands that need neither.
#if defined(_WIN32)
constexpr bool kFileCommands = false;
#else
constexpr bool kFileCommands = true;
#endif
// Named so a Windows build can say these are missing rather than unknown.
constexpr const char* kCommandsNeedingFiles[] = {"render", "diff", "plot", "stats", "state"};

// CLI11's own words for a command line it refuses, as one line of ours.
[[noreturn]] void rephrase(const CLI::ParseError& error, CLI::App& app) {
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    // Only the first chosen subcommand names the help to point at: an error under render ends with
    // " (see plughost render --help)".
    const std::string command = chosen.empty() ? "" : chosen.front()->get_name();
    const std::string help = " (see plughost " + (command.empty() ? "" : command + " ") + "--help)";
    const std::string what = error.what();
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        // With no subcommand the RequiredError comes from require_subcommand; a leftover word
        // starting with '-', such as --frob, is reported as "unknown option --frob" with the help
        // hint instead.
        if (command.empty()) {
            for (const std::string& extra : app.remaining())
                if (extra.size() > 1 && extra[0] == '-') bad("unknown option " + extra + help);
            bad("no command given" + help);
        }
        bad(command + ": missing arguments" + help);
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) && !chosen.empty()) {
        const std::vector<std::string> extras = chosen.front()->remaining();
        for (const std::string& extra : extras)
            if (extra.size() > 1 && extra[0] == '-')
                bad(command + ": unknown option " + extra.substr(0, extra.find('=')));
        if (!extras.empty()) bad(command + ": unexpected argument '" + extras.front() + "'");
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        // For an overridden flag the first word of CLI11's message is taken as the flag's name,
        // with "--" put back; otherwise the text before the first ':' names the option.
        if (what.find("flag override") != std::string::npos)
            bad("--" + what.substr(0, what.find(' ')) + " takes no value");
        bad(what.substr(0, what.find(':')) + " needs a value");
    }
    // Anything else keeps CLI11's wording, prefixed with the subcommand when one was chosen.
    bad((command.empty() ? "" : command + ": ") + what + help);
}

}  // namespace

Command parseCommandLine(std::span<const std::string> args) {
    CLI::App app(kToolHelp, "plughost");
    // Exactly one subcommand is required; with none CLI11 raises RequiredError, which rephrase
    // turns into "no command given".
    app.require_subcommand(1);
    app.set_version_flag("--version", kVersionText);
    app.footer(kExitCodesHelp);
    // Set before any subcommand is declared so their options inherit TakeLast: --block 64 --block
    // 128 gives 128.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.get_formatter()->column_width(32);
    // A path such as /tmp/x.dll is a path on Windows too (under Wine, say), not an option.
    app.allow_windows_style_options(false);

    // The declared options write into these by reference, so all of them must outlive app.parse;
    // the chosen one is copied into the Command returned.
    InfoCommand info;
    RenderCommand render;
    DiffCommand diff;
    BenchCommand bench;
    PlotCommand plot;
    StatsCommand stats;
    StateCommand state;
    ValidateCommand validation;
    SettingsOrders orders;
    // Pairs each declared subcommand with how its result is built; finishRender runs only if
    // render was the one parsed.
    std::vector<std::pair<CLI::App*, std::function<Command()>>> subcommands;
    subcommands.emplace_back(declareInfo(app, info, orders), [&] { return Command{info}; });
    if (kFileCommands) {
        subcommands.emplace_back(declareRender(app, render, orders), [&] {
            finishRender(render);
            return Command{render};
        });
        subcommands.emplace_back(declareDiff(app, diff), [&] { return Command{diff}; });
    }
    subcommands.emplace_back(declareBench(app, bench, orders), [&] { return Command{bench}; });
    if (kFileCommands) {
        subcommands.emplace_back(declarePlot(app, plot, orders), [&] { return Command{plot}; });
        subcommands.emplace_back(declareStats(app, stats), [&] { return Command{stats}; });
        subcommands.emplace_back(declareState(app, state, orders), [&] { return Command{state}; });
    }
    subcommands.emplace_back(declareValidate(app, validation), [&] { return Command{validation}; });

    // An empty command line never reaches CLI11.
    if (args.empty()) bad("no command given (see plughost --help)");
    const auto known = [&](const std::string& name) {
        for (const auto& [sub, _] : subcommands)
            if (sub->get_name() == name) return sub;
        return static_cast<CLI::App*>(nullptr);
    };
    // `plughost help [SUBCOMMAND]` as a word, the way git and others take it.
    if (args[0] == "help") {
        // Only args[1] is looked at, any words after it are ignored, and the help text is returned
        // rather than printed.
        if (args.size() == 1) return HelpCommand{app.help()};
        if (CLI::App* sub = known(args[1])) return HelpCommand{sub->help(app.get_name())};
        bad("help: unknown command '" + args[1] + "' (see plughost --help)");
    }
    // Checked before CLI11 so a Windows user hears these commands are missing from the build, not
    // that they are unknown.
    if (!kFileCommands)
        for (const char* name : kCommandsNeedingFiles)
            if (args[0] == name)
                bad(args[0] + " is not in this build of plughost for Windows, which has info, validate and bench");
    // The first word must be a known subcommand or start with '-', as --help or --version do;
    // "plughost rendr" stops here, and so does an empty first word.
    if (args[0].empty() || (args[0][0] != '-' && !known(args[0])))
        bad("unknown command '" + args[0] + "' (see plughost --help)");

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return HelpCommand{app.help()};
    } catch (const CLI::CallForAllHelp&) {
        return HelpCommand{app.help("", CLI::AppFormatMode::All)};
    } catch (const CLI::CallForVersion&) {
        return HelpCommand{std::string(kVersionText) + "\n"};
    } catch (const CLI::ParseError& error) {
        // rephrase always throws, so nothing after the try runs on a refused command line.
        rephrase(error, app);
    }
    // Parameter settings are assembled only now, from the completed parse order.
    for (SettingsOrder& order : orders) order.finish();
    // At most one subcommand is parsed, so the first match is the command.
    for (const auto& [sub, result] : subcommands)
        if (sub->parsed()) return result();
    // Reached when the parse succeeded without selecting any subcommand.
    bad("no command given (see plughost --help)");
}

}  // namespace zandrel::tool
