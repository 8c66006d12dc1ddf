// plughost: parses the command line, runs one subcommand, and turns any
// failure into one line on stderr and its exit code.
#include "Bench.h"
#include "ErrorReport.h"
#include "FatalSignals.h"
#include "Info.h"
#include "Options.h"
#include "Session.h"

// The subcommands that read sound files or write files of their own are built
// on POSIX only (see Options.cpp).
#if !defined(_WIN32)
#include "AudioStats.h"
#include "Diff.h"
#include "OutputFile.h"
#include "Plot.h"
#include "PluginState.h"
#include "Render.h"
#endif

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace zandrel::tool;

namespace {

#if !defined(_WIN32)
// What `state` announces as the largest block; it processes nothing.
constexpr std::int32_t kStateBlock = 1024;
#endif

int runValidate(zandrel::validate::ValidateOptions& options) {
    if (!options.list && !options.plugin.empty()) checkedPluginPath(options.plugin);
#if !defined(_WIN32)
    // The report is written as every file plughost writes, and refused (as the
    // plug-in itself, say) before any check runs.
    if (options.jsonPath && !options.list) {
        const std::string inputs[] = {options.plugin};
        OutputTarget target = resolveOutput(*options.jsonPath, inputs);
        options.writeReport = [target](const std::string&, const std::string& text) { writeTextFile(target, text); };
    }
#endif
    return zandrel::validate::validate(options);
}

int run(Command& command) {
    if (const auto* help = std::get_if<HelpCommand>(&command)) {
        std::fputs(help->text.c_str(), stdout);
    } else if (const auto* info = std::get_if<InfoCommand>(&command)) {
        zandrel::host::HostSettings settings;
        settings.recordCalls = false;
        Session session(info->plugin, settings);
        session.apply(info->settings);
        const PluginInfo gathered = inspect(session);
        if (info->json)
            printJson(gathered, stdout);
        else
            printText(gathered, stdout);
    } else if (const auto* b = std::get_if<BenchCommand>(&command)) {
        bench(*b);
    } else if (auto* v = std::get_if<ValidateCommand>(&command)) {
        return runValidate(v->options);
#if !defined(_WIN32)
    } else if (const auto* r = std::get_if<RenderCommand>(&command)) {
        render(*r);
    } else if (const auto* d = std::get_if<DiffCommand>(&command)) {
        return diff(*d);
    } else if (const auto* p = std::get_if<PlotCommand>(&command)) {
        plot(*p);
    } else if (const auto* s = std::get_if<StatsCommand>(&command)) {
        stats(*s);
    } else if (const auto* state = std::get_if<StateCommand>(&command)) {
        const std::string inputs[] = {state->plugin, state->settings.state.value_or("")};
        OutputTarget target = resolveOutput(state->output, inputs);
        Session session(state->plugin, processingSettings(state->sampleRate, kStateBlock));
        session.configure();
        session.apply(state->settings);
        writeTextFile(std::move(target), captureState(session));
#endif
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    installFatalSignalHandlers();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return reportFailures([&] {
        Command command = parseCommandLine(args);
        return run(command);
    });
}
