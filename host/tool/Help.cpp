/*
 * Holds the fixed wording of plughost's help: the one-line description of the tool, a summary and
 * a detail text for each subcommand, and the table of exit codes. Text that depends on the
 * platform is chosen at compile time with _WIN32, so a build names only its own library form and
 * its own way of dying. Each detail text is a raw string literal whose closing delimiter sits on a
 * new line, so it keeps its hand-made line breaks and always ends with a newline. Several texts
 * describe behaviour coded elsewhere, so changing that behaviour means changing these words too.
 */
#include "Help.h"

namespace zandrel::tool {

#if defined(_WIN32)
// Only the library form in parentheses differs between the two definitions.
const char* const kToolHelp = "plughost: a command-line host and validator for VST 2 plug-ins (Windows .dll)";
#else
const char* const kToolHelp = "plughost: a command-line host and validator for VST 2 plug-ins (Linux .so)";
#endif

// The latency sentence describes the probe in Info.cpp, which resumes, processes one silent block
// and reads the delay again. A change to that probe has to be reflected here.
const SubcommandHelp kInfoHelp = {"what a plug-in says about itself",
                                  R"(The record (magic, unique ID, version, channels, flags), category, VST version,
canDo answers, every parameter (after the settings given) and every program name.
The latency is the record's at open and, when it changes, after a resume and one
processed block, as many plug-ins announce it only then.
)"};

// The raw literal lets the automation example keep its JSON braces and quotes without escapes. The
// order of settings, the channel rules and the list of container extensions are promises to users.
// Each must stay in step with the code that renders.
const SubcommandHelp kRenderHelp = {"a sound file through the plug-in",
                                    R"(A mono IN feeds every plug-in input; otherwise IN has as many channels as the
plug-in has inputs, and OUT gets one channel per output. --input-channels picks
and orders IN's channels for the first inputs, --sidechain feeds the inputs after
them from another file; inputs left over get silence, with a warning.

Settings apply in this order: --state, --program, then every --param and
--param-text as given. A parameter is named by its index or its name (case and
surrounding spaces ignored).

OUT lines up with IN sample for sample and keeps its length: the plug-in's
latency is taken off the start and made up at the end (--no-latency-compensation
keeps it). --tail adds processed silence after IN: SECONDS of it, or with auto
until the output stays below -120 dBFS for 100 ms (at most 60 s).

--automation FILE.json moves parameters over time: {"Master": [{"time": 0,
"value": 0}, {"time": 2.5, "value": 1}], "3": [{"sample": 44100, "value": 0.2}]}.
Values move linearly between keyframes, each keyframe exact to its sample.

With --output-dir, every IN is rendered to DIR/<its name> (extension from --type),
each in its own instance, --jobs at a time; the exit code is the first failure's. A regular OUT appears
only once it is complete, and an existing one keeps its permissions; a device,
FIFO or socket is written in place; - is the standard output (not a terminal).
OUT may not be IN or the plug-in, by any name.

OUT's extension chooses the container unless --type names one: wav, aif, aiff,
flac, ogg, oga, opus, mp3, w64, rf64, caf, au, snd, raw, and the others libsndfile
writes (avr, htk, iff, svx, mat, mpc, paf, pvf, sd2, sds, sf, sph, voc, wve, xi,
wavex). Without an extension OUT keeps IN's container; - is WAV. The encoding is
IN's where the container holds it, else the nearest one it does; a WAV that would
pass 4 GiB is written as RF64. A pipe takes wav, au, ogg or raw.
)"};

// Diff's exit codes 0 and 1 are repeated in the non-Windows lines of kExitCodesHelp below. Change
// both together.
const SubcommandHelp kDiffHelp = {"two sound files compared sample by sample",
                                  R"(Bit-identical or not, the first differing sample, the largest absolute and the
RMS difference. They match when bit-identical, or with --tolerance when no
difference exceeds X. Exit 0 when they match, 1 when they differ.
)"};

// A channel sample is one sample of one output channel, so the ns figure does not depend on how
// many outputs the plug-in has.
const SubcommandHelp kBenchHelp = {"the plug-in's processing time per block size",
                                   R"(Repeated runs over a swept sine after a warm-up: the median and the fastest run,
in ms per run and in ns per channel sample (one sample of one output channel),
and the real-time factor of the median.
)"};

// Like render's text, this names - as the standard output for OUT.
const SubcommandHelp kPlotHelp = {"the transfer curve as an SVG picture",
                                  R"(Output against input over -1..1 at every 16-bit step, for the current settings
or one panel per factory program. OUT may be - for the standard output.
)"};

// The text names which samples count as clipped, |x| >= 1, and how each channel's loudness is
// measured. Both are stated rules that users may check figures against.
const SubcommandHelp kStatsHelp = {"peak, true peak, RMS, DC and loudness of a sound file",
                                   R"(Per channel and overall: sample peak (dBFS), true peak (dBTP), RMS (dBFS), DC
offset, integrated loudness (LUFS) and loudness range (LU) per EBU R128, and the
counts of clipped (|x| >= 1), NaN and infinite samples. A channel's loudness is
that of the channel alone on both speakers; a mono file counts as on both.
)"};

// The list of subcommands that accept --state lives only in this text, so it has to grow when
// another subcommand accepts the option. The refusal of a state from another unique ID is also
// promised here.
const SubcommandHelp kStateHelp = {"the plug-in's state after the settings given, as JSON",
                                   R"(Unique ID and version, program number and name, every parameter's value (as a
number and as the float's bits) and, for a plug-in that keeps its programs as
chunks, its chunk in base64. --state FILE loads it into render, info, bench,
plot and state; a state of another plug-in (another unique ID) is refused.
)"};

// The exit codes named here (0, 1, 3 to 6, and 8) must agree with kExitCodesHelp below. The same
// goes for the rule that report lines move to stderr when --json writes to the standard output.
const SubcommandHelp kValidateHelp = {"checks a plug-in the way hosts use and misuse it",
                                      R"(Each check runs in a process of its own, bounded by --timeout-ms: a crash or a
hang fails that check, naming the signal (or the timeout) and the last call made
into the plug-in, and the run goes on. One line per check (PASS, WARN, FAIL or
SKIP) and a summary line; --list names and describes every check.

--strictness chooses which checks run and how hard: 5 is the usual bar for host
compatibility; at 10 everything runs and the warnings marked in --list fail.
--only and --skip take check names or groups (texts, process, ...). The seed of
every random choice is printed; --seed replays a run.

--json FILE writes the report as JSON as well (- for the standard output, and
then the lines go to stderr). Exit 0 when no check failed, 1 when one did; a
plug-in that cannot be loaded at all ends as with any subcommand (3 to 6), and a
report that cannot be written is 8.
)"};

// The Windows build reads no sound files and writes only validate's report.
const char* const kExitCodesHelp =
    "exit codes:\n"
#if defined(_WIN32)
    "  0  success; validate: no check failed\n"
    "  1  validate: a check failed\n"
#else
    "  0  success; diff: the files match; validate: no check failed\n"
    "  1  diff: the files differ; validate: a check failed\n"
#endif
    "  2  bad command line or option value\n"
    "  3  a file is missing or unreadable\n"
    "  4  not a plug-in for this plughost: the library cannot be loaded or exports no entry\n"
    "  5  the plug-in's entry returned no instance\n"
    "  6  the entry returned a record with the wrong magic\n"
#if defined(_WIN32)
    "  7  the plug-in's channels do not fit (an instrument)\n"
    "  8  validate's report cannot be written\n"
    "  9  anything else (out of memory, say)\n"
    "  an exception's code (0xC0000005, say): a crash; one inside the plug-in says which call\n"
#else
    "  7  the plug-in's channels do not fit (an instrument; a file with more channels than inputs)\n"
    "  8  not a sound file we can read, the output cannot be written, or a warning under --strict\n"
    "  9  anything else (out of memory, say)\n"
    "  128+N  stopped by signal N (a crash inside the plug-in says which call); no output file is left behind\n"
#endif
    "\n"
    "'plughost SUBCOMMAND --help' tells about one subcommand.\n";

}  // namespace zandrel::tool
