// The words of plughost's help: what each subcommand does and the exit codes.
// The options' own lines come from their declaration (Options.cpp).
#pragma once

namespace zandrel::tool {

struct SubcommandHelp {
    const char* summary;  // one line, for the list of subcommands
    const char* details;  // after the options in the subcommand's own help
};

extern const char* const kToolHelp;
extern const SubcommandHelp kInfoHelp;
extern const SubcommandHelp kRenderHelp;
extern const SubcommandHelp kDiffHelp;
extern const SubcommandHelp kBenchHelp;
extern const SubcommandHelp kPlotHelp;
extern const SubcommandHelp kStatsHelp;
extern const SubcommandHelp kStateHelp;
extern const SubcommandHelp kValidateHelp;
extern const char* const kExitCodesHelp;

}  // namespace zandrel::tool
