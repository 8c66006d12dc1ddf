// The command line: what each subcommand accepts, and the one-line reason it gives otherwise.
#include "Options.h"
#include "ToolError.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <set>
#include <utility>

#include <string>
#include <vector>

namespace zandrel::tool {
namespace {

// Checks parseCommandLine, which turns the argument list into a Command variant with one
// alternative per subcommand, or a HelpCommand carrying ready-made text. The wrapper takes its
// vector by value so each test can pass a brace list directly. std::get on the expected
// alternative throws if the parser picked another, which fails the test. A rejected command line
// surfaces as a ToolError with the bad-option exit code and a single-line message naming the
// offending option or argument.
Command parse(std::vector<std::string> args) { return parseCommandLine(args); }

// Options are interleaved with the three positional arguments, which must still fill plugin, input
// and output in the order they appear. Values come both as the next argument and after '=', and in
// --param=6=1 only the first '=' ends the option name.
TEST(Options, RenderTakesEveryOptionInAnyOrderAndBothSpellingsOfAValue) {
    const auto c = std::get<RenderCommand>(parse({"render",
                                                  "--program",
                                                  "3",
                                                  "p.so",
                                                  "--param",
                                                  "0=0.25",
                                                  "in.wav",
                                                  "--param=6=1",
                                                  "--block=64",
                                                  "--random-blocks",
                                                  "42",
                                                  "out.flac",
                                                  "--sample-rate",
                                                  "48000",
                                                  "--accumulate",
                                                  "--in-place",
                                                  "--type",
                                                  "flac",
                                                  "--encoding",
                                                  "pcm24",
                                                  "--quiet"}));
    EXPECT_EQ(c.plugin, "p.so");
    EXPECT_EQ(c.input, "in.wav");
    EXPECT_EQ(c.output, "out.flac");
    EXPECT_EQ(c.settings.program, 3);
    ASSERT_EQ(c.settings.parameters.size(), 2u);
    EXPECT_EQ(c.settings.parameters[0].parameter, "0");
    // 0.25 and 1 are exact in float, so exact equality is a fair test of the parsed value.
    EXPECT_EQ(c.settings.parameters[0].value, 0.25f);
    EXPECT_EQ(c.settings.parameters[1].parameter, "6");
    EXPECT_EQ(c.settings.parameters[1].value, 1.0f);
    EXPECT_EQ(c.block, 64);
    // The number after --random-blocks lands in randomSeed; a negative one is refused further down
    // as not a number.
    EXPECT_EQ(c.randomSeed, 42u);
    EXPECT_EQ(c.sampleRate, 48000.0);
    EXPECT_TRUE(c.accumulate && c.inPlace && c.quiet);
    EXPECT_EQ(c.type, "flac");
    EXPECT_EQ(c.encoding, "pcm24");
}

// --param-text and --param append to one list in command-line order; a text entry leaves value
// empty and a numeric one leaves text empty.
TEST(Options, ParameterSettingsKeepTheirOrderAcrossBothOptions) {
    const auto c =
        std::get<RenderCommand>(parse({"render", "p", "i", "o", "--param-text", "Gain=-6 dB", "--param", "master=0.5",
                                       "--state", "s.json", "--param-text", "3=XOR", "--param", " Dry Mix =1"}));
    EXPECT_EQ(c.settings.state, "s.json");
    const struct {
        const char* parameter;
        std::optional<float> value;
        const char* text;
    } expected[] = {
        {"Gain", std::nullopt, "-6 dB"}, {"master", 0.5f, ""}, {"3", std::nullopt, "XOR"}, {" Dry Mix ", 1.0f, ""}};
    ASSERT_EQ(c.settings.parameters.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.settings.parameters[i].parameter, expected[i].parameter);
        EXPECT_EQ(c.settings.parameters[i].value, expected[i].value);
        EXPECT_EQ(c.settings.parameters[i].text, expected[i].text);
    }
}

// --tail takes either the word auto, which sets the automatic flag, or a number of seconds;
// --input-channels is a comma-separated list.
TEST(Options, RenderTakesTheRoutingTailAutomationAndBatchOptions) {
    const auto c =
        std::get<RenderCommand>(parse({"render", "p", "in.wav", "out.wav", "--input-channels", "2,1,1", "--sidechain",
                                       "key.wav", "--no-latency-compensation", "--tail", "auto", "--automation",
                                       "a.json", "--automation-step", "8", "--stats"}));
    EXPECT_EQ((std::pair{c.input, c.output}), (std::pair<std::string, std::string>{"in.wav", "out.wav"}));
    EXPECT_EQ(c.inputChannels, (std::vector<std::int32_t>{2, 1, 1}));
    EXPECT_EQ(c.sidechain, "key.wav");
    EXPECT_FALSE(c.latencyCompensation);
    ASSERT_TRUE(c.tail);
    EXPECT_TRUE(c.tail->automatic);
    EXPECT_EQ(c.automation, "a.json");
    EXPECT_EQ(c.automationStep, 8);
    EXPECT_TRUE(c.stats);
    EXPECT_EQ(std::get<RenderCommand>(parse({"render", "p", "i", "o", "--tail", "2.5"})).tail->seconds, 2.5);

    // Several files after the plug-in, together with --output-dir, make a batch: every file lands
    // in batch, none is taken as the output, and input stays empty.
    const auto batch =
        std::get<RenderCommand>(parse({"render", "p", "a.wav", "b.wav", "c.wav", "--output-dir", "d", "--jobs", "3"}));
    EXPECT_EQ(batch.batch, (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
    EXPECT_EQ(batch.outputDir, "d");
    EXPECT_EQ(batch.jobs, 3);
    EXPECT_TRUE(batch.input.empty());
}

// Defaults checked: 512-frame blocks, a 32-frame automation step, latency compensation on, plot
// channel 1, and a bench sweep of four block sizes with 10 runs after 2 warm-up runs.
TEST(Options, DefaultsAreThoseTheHelpPromises) {
    const auto r = std::get<RenderCommand>(parse({"render", "p", "i", "o"}));
    EXPECT_EQ(r.block, 512);
    // Each field is tested by its truth value, so an unset optional and a false or zero value both
    // pass.
    EXPECT_FALSE(r.randomSeed || r.sampleRate || r.type || r.encoding || r.settings.program);
    EXPECT_FALSE(r.accumulate || r.inPlace || r.stats || r.tail || r.inputChannels || r.sidechain || r.automation);
    EXPECT_TRUE(r.latencyCompensation);
    EXPECT_EQ(r.automationStep, 32);
    // Plot channels count from 1; --channel 0 is refused further down.
    EXPECT_EQ(std::get<PlotCommand>(parse({"plot", "p", "o.svg"})).channel, 1);
    const auto b = std::get<BenchCommand>(parse({"bench", "p"}));
    EXPECT_EQ(b.blocks, (std::vector<std::int32_t>{32, 64, 512, 4096}));
    EXPECT_EQ(b.runs, 10);
    EXPECT_EQ(b.warmup, 2);
}

TEST(Options, EachSubcommandReadsItsOwnOptions) {
    // --json may come before the positional plug-in path.
    EXPECT_TRUE(std::get<InfoCommand>(parse({"info", "--json", "p.so"})).json);
    EXPECT_EQ(std::get<DiffCommand>(parse({"diff", "a", "b", "--tolerance", "1e-6"})).tolerance, 1e-6);
    EXPECT_EQ(std::get<BenchCommand>(parse({"bench", "p", "--blocks", "1,7,4096"})).blocks,
              (std::vector<std::int32_t>{1, 7, 4096}));
    EXPECT_TRUE(std::get<StatsCommand>(parse({"stats", "f.wav", "--json"})).json);
    // state reads the same --program setting as render, stored in its settings.
    EXPECT_EQ(std::get<StateCommand>(parse({"state", "p", "s.json", "--program", "2"})).settings.program, 2);
    const auto plot = std::get<PlotCommand>(parse({"plot", "p", "o.svg", "--programs"}));
    EXPECT_TRUE(plot.everyProgram);
    EXPECT_EQ(plot.output, "o.svg");
    // Repeated options behave differently: the later --strictness (7) replaces the earlier 10,
    // while each --only adds its comma-separated names. The names are compared as a set, so their
    // order does not matter.
    const auto validate = std::get<ValidateCommand>(
        parse({"validate", "p.so", "--strictness", "10", "--only", "texts,process", "--json", "r.json", "--only",
               "load.entry", "--strictness", "7", "--sample-rates", "44123.45"}));
    EXPECT_EQ(validate.options.plugin, "p.so");
    EXPECT_EQ(validate.options.strictness, 7);
    EXPECT_EQ(std::set<std::string>(validate.options.only.begin(), validate.options.only.end()),
              (std::set<std::string>{"texts", "process", "load.entry"}));
    EXPECT_EQ(validate.options.jsonPath, "r.json");
    // A fractional rate such as 44123.45 is kept as given.
    EXPECT_EQ(validate.options.sampleRates, std::vector<double>{44123.45});
    // After "--" a name that starts with a dash is a file.
    EXPECT_EQ(std::get<InfoCommand>(parse({"info", "--", "-odd.so"})).plugin, "-odd.so");
}

// Help is reached through the help subcommand, through --help or -h anywhere after a subcommand
// (even after positional arguments), or through help followed by a subcommand name; --version also
// yields a HelpCommand. A subcommand's help must leave out the other subcommands' options, and
// every text ends in a newline.
TEST(Options, HelpIsAvailableEverywhereAndASubcommandsHelpTellsOfItAlone) {
    const struct {
        std::vector<std::string> args;
        const char* shows;     // a line only this help has
        const char* notShown;  // one it must not have
    } cases[] = {
        {{"help"}, "exit codes:", "--tolerance"},
        {{"--help"}, "render ", "--random-blocks"},
        {{"-h"}, "bench ", "--warmup"},
        {{"render", "--help"}, "--random-blocks", "--tolerance"},
        {{"render", "p", "--help"}, "Usage: plughost render", "--programs"},
        {{"info", "p", "-h"}, "--json", "--block"},
        {{"diff", "--help"}, "--tolerance", "--json"},
        {{"bench", "--help"}, "--warmup", "--json"},
        {{"plot", "--help"}, "--programs", "--warmup"},
        {{"stats", "--help"}, "EBU R128", "--param"},
        {{"state", "--help"}, "base64", "--tail"},
        {{"help", "plot"}, "Usage: plughost plot", "--warmup"},
        {{"validate", "--help"}, "--strictness N", "--tolerance"},
        {{"--version"}, "plughost ", "Usage"},
    };
    for (const auto& c : cases) {
        // The trace names the first and last argument, enough to tell the rows apart.
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const auto command = parse(c.args);
        // ASSERT rather than EXPECT, because std::get below would throw on any other alternative.
        ASSERT_TRUE(std::holds_alternative<HelpCommand>(command));
        const std::string& text = std::get<HelpCommand>(command).text;
        EXPECT_NE(text.find(c.shows), std::string::npos) << text;
        EXPECT_EQ(text.find(c.notShown), std::string::npos) << text;
        EXPECT_EQ(text.back(), '\n');
    }
}

// Every row must throw; reaching ADD_FAILURE means the line was accepted. Ranges shown here:
// --block takes 1 to 1048576, so 0 and 1048577 fail. Parameter values must lie in 0..1, with NaN
// refused. A sample rate of 0 or infinity is refused, and so is --jobs without --output-dir.
TEST(Options, RejectsBadValuesNamingTheOption) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "no command"},
        {{"play", "p"}, "unknown command 'play'"},
        {{"info"}, "missing arguments"},
        {{"info", "p", "extra"}, "unexpected argument 'extra'"},
        {{"info", "p", "--colour"}, "unknown option --colour"},
        {{"info", "p", "--json=yes"}, "--json takes no value"},
        {{"info", "p", "-j"}, "unknown option -j"},
        {{"help", "play"}, "help: unknown command 'play'"},
        {{"--colour"}, "--colour"},
        {{"render", "p", "i", "o", "--block"}, "--block needs a value"},
        {{"render", "p", "i", "o", "--block", "0"}, "--block: 0 is outside 1..1048576"},
        {{"render", "p", "i", "o", "--block", "1048577"}, "outside"},
        {{"render", "p", "i", "o", "--block", "12k"}, "--block: not a number: '12k'"},
        {{"render", "p", "i", "o", "--block", ""}, "not a number"},
        {{"render", "p", "i", "o", "--program", "-1"}, "--program: -1 is outside"},
        {{"render", "p", "i", "o", "--param", "3"}, "expected INDEX=VALUE"},
        {{"render", "p", "i", "o", "--param", "=0.5"}, "expected INDEX=VALUE or NAME=VALUE"},
        {{"render", "p", "i", "o", "--param", "x=high"}, "--param: not a number: 'high'"},
        {{"render", "p", "i", "o", "--param-text", "3"}, "--param-text: expected INDEX=TEXT or NAME=TEXT"},
        {{"render", "p", "i", "o", "--tail", "long"}, "--tail: not a number"},
        {{"render", "p", "i", "o", "--tail", "-1"}, "must be auto or 0 to 3600 seconds"},
        {{"render", "p", "i", "o", "--input-channels", "1,,2"}, "--input-channels: not a number"},
        {{"render", "p", "i", "o", "--automation-step", "0"}, "--automation-step: 0 is outside"},
        {{"render", "p", "i", "o", "--jobs", "2"}, "--jobs needs --output-dir"},
        {{"render", "p", "i"}, "render: missing arguments"},
        {{"render", "p", "a", "b", "c"}, "more than one IN needs --output-dir"},
        {{"render", "p", "--output-dir", "d", "a", "--jobs", "0"}, "--jobs: 0 is outside"},
        {{"plot", "p", "o", "--channel", "0"}, "--channel: 0 is outside"},
        {{"stats"}, "stats: missing arguments"},
        {{"validate", "p", "--strictness", "11"}, "validate: --strictness: Value 11 not in range 1 to 10"},
        {{"validate", "p", "--block-sizes", "64,0"}, "--block-sizes: '0' is not a number from 1"},
        {{"state", "p"}, "state: missing arguments"},
        {{"render", "p", "i", "o", "--param", "1=1.5"}, "must be from 0 to 1"},
        {{"render", "p", "i", "o", "--param", "1=-0.1"}, "must be from 0 to 1"},
        {{"render", "p", "i", "o", "--param", "1=nan"}, "must be from 0 to 1"},
        {{"render", "p", "i", "o", "--random-blocks", "-5"}, "not a number"},
        {{"render", "p", "i", "o", "--sample-rate", "0"}, "must be above 0"},
        {{"render", "p", "i", "o", "--sample-rate", "inf"}, "must be above 0"},
        {{"diff", "a", "b", "--tolerance", "-1"}, "--tolerance: must be 0 or more"},
        {{"bench", "p", "--blocks", "32,,64"}, "--blocks: not a number"},
        {{"bench", "p", "--runs", "0"}, "--runs: 0 is outside"},
        {{"bench", "p", "--seconds", "601"}, "--seconds"},
        {{"plot", "p", "o", "--program", "two"}, "--program: not a number"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        // Only ToolError is caught, so any other exception escapes and fails the test.
        try {
            parse(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.code(), ExitCode::kBadOption);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos) << "one line";
        }
    }
}

}  // namespace
}  // namespace zandrel::tool
