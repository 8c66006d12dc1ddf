// plughost: parses the command line, runs one subcommand, and turns any
// failure into one line on stderr and its exit code.
#include "AudioStats.h"
#include "Bench.h"
#include "Diff.h"
#include "ErrorReport.h"
#include "FatalSignals.h"
#include "Info.h"
#include "Options.h"
#include "OutputFile.h"
#include "Plot.h"
#include "PluginState.h"
#include "Render.h"
#include "Session.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace zandrel::tool;

namespace {

// What `state` announces as the largest block; it processes nothing.
constexpr std::int32_t kStateBlock = 1024;

int run(const Command& command) {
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
    } else if (const auto* r = std::get_if<RenderCommand>(&command)) {
        render(*r);
    } else if (const auto* d = std::get_if<DiffCommand>(&command)) {
        return diff(*d);
    } else if (const auto* b = std::get_if<BenchCommand>(&command)) {
        bench(*b);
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
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    installFatalSignalHandlers();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return reportFailures([&] { return run(parseCommandLine(args)); });
}
