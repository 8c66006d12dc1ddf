/*
 * Declares the validate subcommand on a CLI11 app and binds each option straight to a field of the
 * given ValidateOptions. Those options must outlive the parse, because the callbacks capture them
 * by reference. Ranges are enforced by CLI11 validators with their own descriptions blanked.
 * Comma-separated number lists are split and checked by parseList, which throws the validation
 * error CLI11 reports.
 */
#include "ValidateCli.h"

#include <string>

namespace zandrel::validate {
namespace {

// Large enough for any host's block, small enough to allocate per channel.
constexpr std::int64_t kLargestBlock = 1 << 20;

template <class T>
std::vector<T> parseList(const std::string& option, const std::string& text, T low, T high) {
    // Splits on commas and range-checks every item: "64,128" gives {64, 128}, while "64,,128", a
    // trailing comma or an empty text fails on the empty item.
    std::vector<T> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // When no comma is left, comma is npos and substr takes the rest of the text.
        const std::string item = text.substr(start, comma - start);
        T value{};
        // The negated test also rejects NaN for floating types, since NaN compares false with both
        // bounds.
        if (!CLI::detail::lexical_cast(item, value) || !(value >= low && value <= high))
            throw CLI::ValidationError(
                option, "'" + item + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high));
        values.push_back(value);
        if (comma == std::string::npos) return values;
        start = comma + 1;
    }
}

// The help states each range in words.
template <class T>
CLI::Validator inRange(T low, T high) {
    CLI::Validator range = CLI::Range(low, high);
    // The blank description keeps CLI11 from appending its own range text to help that already
    // states the range.
    range.description("");
    return range;
}

}  // namespace

CLI::App* declareValidate(CLI::App& parent, ValidateOptions& o) {
    CLI::App* v = parent.add_subcommand("validate");
    // A Linux path such as /tmp/x.dll under Wine is a path, not a Windows-style option.
    v->allow_windows_style_options(false);
    v->add_option("PLUGIN", o.plugin, "the plug-in library (.so, or .dll on Windows)")->type_name("");
    v->add_option("--strictness", o.strictness, "1 to 10: which checks run and how hard (default 5)")
        ->type_name("N")
        ->check(inRange(1, 10));
    // Set through a function so o.seed stays empty unless --seed is given, leaving validate() to
    // draw a random seed.
    v->add_option_function<std::uint64_t>(
         "--seed", [&o](const std::uint64_t& seed) { o.seed = seed; }, "seed of every random choice (printed)")
        ->type_name("N");
    v->add_option("--repeat", o.repeat, "runs of each check (default 1)")->type_name("N")->check(inRange(1, 1000));
    v->add_option("--timeout-ms", o.timeoutMs, "time each check may take (default 30000)")
        ->type_name("MS")
        ->check(inRange(std::int64_t{1}, std::int64_t{24} * 3600 * 1000));
    // Likewise, o.jsonPath is set only when --json is given; the path "-" sends the report to
    // stdout.
    v->add_option_function<std::string>(
         "--json", [&o](const std::string& path) { o.jsonPath = path; }, "write the report as JSON to FILE")
        ->type_name("FILE");
    v->add_flag("--list", o.list, "name and describe every check, run nothing");
    v->add_flag("-v,--verbose", o.verbose, "every detail, crash trace and host request");
    // Each occurrence takes one value split at commas, and TakeAll keeps every occurrence: --only
    // texts,threads --only load gives three patterns.
    v->add_option("--only", o.only, "run only these checks or groups (NAME,NAME or repeated)")
        ->type_name("NAME,...")
        ->delimiter(',')
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    v->add_option("--skip", o.skip, "leave out these checks or groups")
        ->type_name("NAME,...")
        ->delimiter(',')
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // The parsed list replaces the default rates instead of adding to them.
    v->add_option_function<std::string>(
         "--sample-rates",
         [&o](const std::string& text) { o.sampleRates = parseList<double>("--sample-rates", text, 1.0, 1.0e7); },
         "sample rates to run at (default 44100,48000,96000)")
        ->type_name("LIST");
    v->add_option_function<std::string>(
         "--block-sizes",
         [&o](const std::string& text) {
             // Block sizes run from 1 to kLargestBlock, 1048576.
             o.blockSizes = parseList<std::int32_t>("--block-sizes", text, 1, static_cast<std::int32_t>(kLargestBlock));
         },
         "block sizes to announce and process (default 64,128,256,512,1024)")
        ->type_name("LIST");
    return v;
}

}  // namespace zandrel::validate
