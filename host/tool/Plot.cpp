/*
 * Draws a plug-in's transfer curve as an SVG picture. plot resolves the output before loading the
 * plug-in. panelsFor builds one Panel per program, or one for the given settings: each applies the
 * settings while suspended, records which parameters changed and measures the curve, and each
 * curve is replayed downwards to warn of memory. drawPanels lays the panels out three to a row.
 * drawPanel maps input -1..1 and output -range..range onto a square of pixels, with grid, labels,
 * a dashed unity line, and the curve split at non-finite outputs.
 */
#include "Plot.h"

#include "OutputFile.h"
#include "ParameterNames.h"
#include "Session.h"
#include "Text.h"
#include "ToolError.h"
#include "Warnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace zandrel::tool {
namespace {

constexpr double kPanelWidth = 300, kMargin = 40, kTitleHeight = 34, kAxisHeight = 40;
constexpr double kPlotSize = kPanelWidth - 2 * kMargin;  // square plotting area, in pixels
// The plot square is 300 - 2*40 = 220 pixels, and a panel is 34 + 220 + 40 = 294 pixels high.
constexpr double kPanelHeight = kTitleHeight + kPlotSize + kAxisHeight;
constexpr std::size_t kPanelsPerRow = 3;
// Finer than a pixel, so the simplified line looks exactly like the full one.
constexpr double kTolerance = 0.15;
// A settings line longer than this does not fit under the title.
constexpr std::size_t kLongestSettings = 56;
// Steps between labelled ticks, the first that gives at most kMostTicks intervals.
constexpr double kTickSteps[] = {0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
constexpr double kMostTicks = 8;

// One decimal is enough for pixel positions. "-0.0" is written as "0.0" so that equal positions
// print alike.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return std::strcmp(text, "-0.0") == 0 ? "0.0" : text;
}

// A tick's label: the value itself, as short as it reads ("-1", "0.5", "1.5").
std::string label(double v) {
    char text[32];
    // v == 0.0 also holds for -0.0, so negative zero prints "0" and not "-0".
    std::snprintf(text, sizeof text, "%g", v == 0.0 ? 0.0 : v);
    return text;
}

// The axis spans -range..range, that is 2*range/step intervals. Range 1 gives step 0.5 (4
// intervals), and range 2.5 gives step 1 (5 intervals; 0.5 would give 10). Past 1000, the step
// divides 2*range into exactly kMostTicks.
double tickStep(double range) {
    for (const double step : kTickSteps)
        if (2.0 * range / step <= kMostTicks) return step;
    return 2.0 * range / kMostTicks;
}

// Besides the XML specials, any byte outside printable ASCII becomes "?", including every byte of
// a UTF-8 character.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
            out += c;
        else
            out += '?';
    }
    return out;
}

// The smallest half-unit range that holds every finite output, and at least -1..1.
double outputRange(const std::vector<Point>& curve) {
    double largest = 1.0;
    for (const Point& p : curve)
        if (std::isfinite(p.y)) largest = std::max(largest, std::fabs(p.y));
    // A largest output of 1.2 gives ceil(2.4)/2 = 1.5, and 0.3 gives 1 because the start is 1. NaN
    // and infinities are skipped so they cannot stretch the axis.
    return std::ceil(largest * 2.0) / 2.0;
}

std::string drawPanel(const Panel& panel, double left, double top) {
    const double range = outputRange(panel.curve);
    const double x0 = left + kMargin, y0 = top + kTitleHeight, size = kPlotSize;
    const auto px = [&](double x) { return x0 + (x + 1.0) / 2.0 * size; };
    // px maps -1..1 onto x0..x0+size. py puts +range at the top y0 and -range at the bottom, since
    // SVG's y grows downwards; with range 1, y = 0 lands at y0 + 110.
    const auto py = [&](double y) { return y0 + (range - y) / (2.0 * range) * size; };
    std::string svg = "<text x=\"" + number(left + kPanelWidth / 2) + "\" y=\"" + number(top + 15) +
                      "\" text-anchor=\"middle\" font-weight=\"bold\">" + escaped(panel.title) + "</text>\n";
    if (!panel.settings.empty()) {
        std::string settings = panel.settings;
        // A line of 57 or more characters is cut to 53 and given "...", so it stays at 56.
        if (settings.size() > kLongestSettings) settings = settings.substr(0, kLongestSettings - 3) + "...";
        svg += "<text class=\"settings\" x=\"" + number(left + kPanelWidth / 2) + "\" y=\"" + number(top + 28) +
               "\" text-anchor=\"middle\" fill=\"#555\" font-size=\"9\">" + escaped(settings) + "</text>\n";
    }
    svg += "<rect x=\"" + number(x0) + "\" y=\"" + number(y0) + "\" width=\"" + number(size) + "\" height=\"" +
           number(size) + "\" fill=\"#fff\" stroke=\"#888\"/>\n";
    // Every label sits at its own tick. The corner labels keep clear of each other:
    // the lowest output label stands above its line, the first input label starts at its tick.
    for (int k = -2; k <= 2; ++k) {
        // The input axis is always -1..1, so there are five ticks: -1, -0.5, 0, 0.5, 1.
        const double v = k * 0.5;
        const char* anchor = k == -2 ? "start" : k == 2 ? "end" : "middle";
        svg += "<line class=\"grid\" x1=\"" + number(px(v)) + "\" y1=\"" + number(y0) + "\" x2=\"" + number(px(v)) +
               "\" y2=\"" + number(y0 + size) + "\"/>\n";
        svg += "<text x=\"" + number(px(v)) + "\" y=\"" + number(y0 + size + 13) + "\" text-anchor=\"" + anchor +
               "\">" + label(v) + "</text>\n";
    }
    const double step = tickStep(range);
    // Ticks run symmetrically from lowest to -lowest, only inside the frame: range 2.5 with step 1
    // gives -2..2. The 1e-9 keeps a ratio that rounds to a hair under 3 in size from losing its
    // outer tick.
    const int lowest = static_cast<int>(std::ceil(-range / step - 1e-9)), highest = -lowest;
    for (int k = lowest; k <= highest; ++k) {
        const double v = k * step;
        // The lowest label stands above its line and the highest below its line, so neither runs
        // past the frame. The others drop 4 pixels to centre on their line.
        const double baseline = k == lowest ? py(v) - 2 : k == highest ? py(v) + 10 : py(v) + 4;
        svg += "<line class=\"grid\" x1=\"" + number(x0) + "\" y1=\"" + number(py(v)) + "\" x2=\"" + number(x0 + size) +
               "\" y2=\"" + number(py(v)) + "\"/>\n";
        svg += "<text x=\"" + number(x0 - 4) + "\" y=\"" + number(baseline) + "\" text-anchor=\"end\">" + label(v) +
               "</text>\n";
    }
    svg += "<text x=\"" + number(x0 + size / 2) + "\" y=\"" + number(y0 + size + 27) +
           "\" text-anchor=\"middle\" fill=\"#555\">input</text>\n";
    svg += "<text transform=\"translate(" + number(left + 10) + "," + number(y0 + size / 2) +
           ") rotate(-90)\" text-anchor=\"middle\" fill=\"#555\">output</text>\n";
    // The unity line runs from (-1,-1) to (1,1), so with a range above 1 it stops short of the
    // frame's corners.
    svg += "<line class=\"unity\" x1=\"" + number(px(-1)) + "\" y1=\"" + number(py(-1)) + "\" x2=\"" + number(px(1)) +
           "\" y2=\"" + number(py(1)) + "\"/>\n";
    // The legend of the dashed line, right of the axis name.
    const double legendY = y0 + size + 34;
    svg += "<line class=\"unity\" x1=\"" + number(x0 + size - 88) + "\" y1=\"" + number(legendY - 3) + "\" x2=\"" +
           number(x0 + size - 70) + "\" y2=\"" + number(legendY - 3) + "\"/>\n";
    svg += "<text class=\"legend\" x=\"" + number(x0 + size - 66) + "\" y=\"" + number(legendY) +
           "\" fill=\"#555\" font-size=\"9\">output = input</text>\n";
    // One polyline per run of finite outputs: a NaN or an infinity breaks the line.
    std::vector<Point> run;
    const auto flush = [&] {
        if (!run.empty()) {
            svg += "<polyline class=\"curve\" points=\"";
            // run already holds pixel coordinates, so kTolerance is in pixels.
            for (const Point& p : simplify(run, kTolerance)) svg += number(p.x) + "," + number(p.y) + " ";
            // The trailing space after the last point becomes the closing quote.
            svg.back() = '"';
            svg += "/>\n";
        }
        run.clear();
    };
    for (const Point& p : panel.curve) {
        if (std::isfinite(p.y))
            run.push_back({px(p.x), py(p.y)});
        else
            flush();
    }
    flush();
    return svg;
}

// "Operator Shift Left, Wet Mix 0.0 dB": every parameter whose value differs from `before`.
std::string changedSettings(Session& session, const std::vector<float>& before) {
    host::PluginInstance& plugin = session.plugin();
    std::string text;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(before.size()); ++i) {
        const float value = plugin.getParameter(i);
        // Values are compared by bits rather than ==, so a NaN with the same bits counts as
        // unchanged, and 0 turned to -0 counts as a change.
        if (std::memcmp(&value, &before[static_cast<std::size_t>(i)], sizeof value) == 0) continue;
        std::string shown = trimmed(plugin.parameterDisplay(i));
        const std::string unit = trimmed(plugin.parameterLabel(i));
        if (!unit.empty()) shown += " " + unit;
        // Name "Wet Mix", display "0.0" and label "dB" give "Wet Mix 0.0 dB".
        text += (text.empty() ? "" : ", ") + trimmed(plugin.parameterName(i)) + " " + shown;
    }
    return text;
}

std::vector<float> parameterValues(Session& session) {
    std::vector<float> values;
    for (std::int32_t i = 0; i < session.record().numParams; ++i) values.push_back(session.plugin().getParameter(i));
    return values;
}

// The state and program first, then the parameters; the panel names what they changed.
Panel panelFor(Session& session, const PluginSettings& settings, std::int32_t channel) {
    // Program changes and parameters are set while suspended, as a host does between songs.
    session.suspend();
    // The state and program go in first and the snapshot `before` is taken. Then the parameters go
    // in, so the subtitle names only what they changed from the program.
    PluginSettings base = settings;
    base.parameters.clear();
    session.apply(base);
    const std::vector<float> before = parameterValues(session);
    PluginSettings rest;
    rest.parameters = settings.parameters;
    session.apply(rest);
    Panel panel;
    panel.settings = changedSettings(session, before);
    const bool programs = session.record().numPrograms > 0;
    panel.title = programs ? session.plugin().programName() : "";
    // A chosen program prefixes its number, e.g. "2: Warm". On a plug-in without programs this
    // leaves "2: ", and "current settings" is used only when nothing was set.
    if (settings.program) panel.title = std::to_string(*settings.program) + ": " + panel.title;
    if (panel.title.empty()) panel.title = "current settings";
    // Resumed before measuring, because the curve comes from processing.
    session.resume();
    panel.curve = transferCurve(session, channel);
    return panel;
}

// A plug-in with memory answers the same input differently after other inputs:
// the ramp played downwards then gives another curve than upwards.
bool hasMemory(Session& session, std::int32_t channel, const std::vector<Point>& upwards) {
    const std::vector<Point> downwards = transferCurve(session, channel, true);
    // Points are compared by index, two NaNs counting as equal; any other difference at any point
    // means memory.
    for (std::size_t i = 0; i < upwards.size(); ++i) {
        const double a = upwards[i].y, b = downwards[i].y;
        if (!(a == b || (std::isnan(a) && std::isnan(b)))) return true;
    }
    return false;
}

std::vector<Panel> panelsFor(Session& session, const PlotCommand& command) {
    const AEffect& record = session.record();
    const std::int32_t channel = command.channel - 1;
    // command.channel counts from 1, so channel 2 on a plug-in with two outputs is index 1.
    if (channel >= record.numOutputs)
        throw ToolError(ExitCode::kBadOption, "--channel " + std::to_string(command.channel) + ": " + session.path() +
                                                  " has " + count(record.numOutputs, "output"));
    std::vector<Panel> panels;
    if (command.everyProgram && record.numPrograms <= 0)
        throw ToolError(ExitCode::kBadOption, "--programs: " + session.path() + " has no programs");
    // Without --programs a single panel is drawn with the settings as given.
    const std::int32_t programs = command.everyProgram ? record.numPrograms : 1;
    bool memory = false;
    for (std::int32_t program = 0; program < programs; ++program) {
        PluginSettings settings = command.settings;
        if (command.everyProgram) settings.program = program;
        panels.push_back(panelFor(session, settings, channel));
        // Once memory is found, || skips hasMemory for the later programs.
        memory = memory || hasMemory(session, channel, panels.back().curve);
    }
    if (memory)
        Warnings::warn(session.path() +
                       " has memory: the same sweep played downwards gives another curve, so "
                       "the picture shows one upward sweep and little of how it sounds");
    return panels;
}

}  // namespace

std::string drawPanels(const std::vector<Panel>& panels) {
    // Four panels give 3 columns and 2 rows, 900 by 588 pixels. With no panels the picture keeps
    // one panel's size.
    const std::size_t columns = std::min(panels.size(), kPanelsPerRow);
    const std::size_t rows = (panels.size() + kPanelsPerRow - 1) / kPanelsPerRow;
    const double width = static_cast<double>(std::max<std::size_t>(columns, 1)) * kPanelWidth;
    const double height = static_cast<double>(std::max<std::size_t>(rows, 1)) * kPanelHeight;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
                      number(height) + "\" viewBox=\"0 0 " + number(width) + " " + number(height) +
                      "\" font-family=\"sans-serif\" font-size=\"11\">\n"
                      "<style>.grid{stroke:#ddd}.unity{stroke:#999;stroke-dasharray:4 3}"
                      ".curve{fill:none;stroke:#c0392b;stroke-width:1.2;stroke-linejoin:round}</style>\n"
                      "<rect width=\"100%\" height=\"100%\" fill=\"#f8f8f8\"/>\n";
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const std::size_t row = i / kPanelsPerRow, column = i % kPanelsPerRow;
        svg += drawPanel(panels[i], static_cast<double>(column) * kPanelWidth, static_cast<double>(row) * kPanelHeight);
    }
    return svg + "</svg>\n";
}

void plot(const PlotCommand& command) {
    const std::string inputs[] = {command.plugin};
    // The output is resolved before the plug-in is loaded, so writing over the plug-in or to an
    // unwritable path is refused before any plug-in code runs.
    OutputTarget target = resolveOutput(command.output, inputs);
    Session session(command.plugin, processingSettings(command.sampleRate, kTransferBlock));
    session.requireEffect();
    session.configure();
    // The whole picture is built in memory before writeTextFile opens the target.
    writeTextFile(std::move(target), drawPanels(panelsFor(session, command)));
}

}  // namespace zandrel::tool
