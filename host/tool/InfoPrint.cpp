// The two forms of `plughost info`: aligned text for people, JSON for scripts.
#include "Info.h"
#include "Json.h"
#include "ParameterNames.h"
#include "Text.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace zandrel::tool {
namespace {

// An empty text shows as "(none)" so the aligned column is not blank.
std::string orNone(const std::string& text) { return text.empty() ? "(none)" : text; }

// Any positive answer is yes and any negative one is no, not only 1 and -1.
const char* answerName(VstIntPtr answer) { return answer > 0 ? "yes" : answer < 0 ? "no" : "?"; }

}  // namespace

void printText(const PluginInfo& info, std::FILE* out) {
    std::fprintf(out, "%s\n", info.path.c_str());
    std::fprintf(out, "  magic         %s (%s)\n", fourCharacters(info.magic).c_str(), hexCode(info.magic).c_str());
    std::fprintf(out, "  unique ID     %s (%s)\n", fourCharacters(info.uniqueID).c_str(),
                 hexCode(info.uniqueID).c_str());
    std::fprintf(out, "  version       %d\n", info.version);
    std::fprintf(out, "  name          %s\n", orNone(info.effectName).c_str());
    std::fprintf(out, "  vendor        %s, version %lld\n", orNone(info.vendor).c_str(),
                 static_cast<long long>(info.vendorVersion));
    std::fprintf(out, "  product       %s\n", orNone(info.product).c_str());
    std::fprintf(out, "  VST version   %lld\n", static_cast<long long>(info.vstVersion));
    std::fprintf(out, "  category      %s (%lld)\n", categoryName(info.category).c_str(),
                 static_cast<long long>(info.category));
    std::fprintf(out, "  channels      %d in, %d out\n", info.numInputs, info.numOutputs);
    // A single value prints when the probe saw no change, including when it was skipped for
    // implausible channel counts.
    if (info.processingDelay == info.initialDelay)
        std::fprintf(out, "  latency       %s\n", count(info.initialDelay, "sample").c_str());
    else
        std::fprintf(out, "  latency       %s at open, %d after a resume and one processed block\n",
                     count(info.initialDelay, "sample").c_str(), info.processingDelay);
    // A tail size of zero or below prints as "not reported".
    std::fprintf(out, "  tail size     %s\n",
                 info.tailSize > 0 ? count(info.tailSize, "sample").c_str() : "not reported");
    std::string flags;
    // Each name is followed by a space, so the hex of the whole flag word comes right after the
    // last name in parentheses.
    for (const std::string& name : flagNames(info.flags)) flags += name + " ";
    std::fprintf(out, "  flags         %s(0x%X)\n", flags.c_str(), static_cast<unsigned>(info.flags));
    std::fprintf(out, "  can do        ");
    // All answers go on one line in kCapabilities order, two spaces apart.
    for (const auto& [capability, answer] : info.canDo)
        std::fprintf(out, "%s %s  ", capability.c_str(), answerName(answer));
    // The header count is the record's numParams, while the rows come from the vector, which is
    // empty when numParams is negative.
    std::fprintf(out, "\n\nparameters (%d)\n", info.numParams);
    std::fprintf(out, "  %5s  %-16s %-16s %-8s %s\n", "index", "name", "value", "label", "normalised");
    for (const ParameterInfo& p : info.parameters)
        std::fprintf(out, "  %5d  %-16s %-16s %-8s %.6g\n", p.index, trimmed(p.name).c_str(),
                     trimmed(p.display).c_str(), trimmed(p.label).c_str(), static_cast<double>(p.value));
    std::fprintf(out, "\nprograms (%d, current %d)\n", info.numPrograms, info.currentProgram);
    for (std::size_t i = 0; i < info.programs.size(); ++i)
        std::fprintf(out, "  %5zu  %s\n", i, info.programs[i].c_str());
}

void printJson(const PluginInfo& info, std::FILE* out) {
    using Json = nlohmann::ordered_json;
    // Each identifier appears three ways: its four characters, its hex, and the raw signed value.
    const auto code = [](std::int32_t value) {
        return Json{{"text", fourCharacters(value)}, {"hex", hexCode(value)}, {"value", value}};
    };
    Json document;
    // Every text from the plug-in goes through utf8Text, because nlohmann's dump throws on invalid
    // UTF-8 by default. Bytes that are not UTF-8 are taken as Latin-1.
    document["path"] = utf8Text(info.path);
    document["magic"] = code(info.magic);
    document["uniqueID"] = code(info.uniqueID);
    document["version"] = info.version;
    document["effectName"] = utf8Text(info.effectName);
    document["vendor"] = utf8Text(info.vendor);
    document["vendorVersion"] = info.vendorVersion;
    document["product"] = utf8Text(info.product);
    document["vstVersion"] = info.vstVersion;
    document["category"] = {{"value", info.category}, {"name", categoryName(info.category)}};
    document["numPrograms"] = info.numPrograms;
    document["numParams"] = info.numParams;
    document["numInputs"] = info.numInputs;
    document["numOutputs"] = info.numOutputs;
    document["initialDelay"] = info.initialDelay;
    // initialDelay is also kept at the top level beside this pair.
    document["latency"] = {{"atOpen", info.initialDelay}, {"afterProcessing", info.processingDelay}};
    document["tailSize"] = info.tailSize;
    document["flags"] = {{"value", info.flags}, {"names", flagNames(info.flags)}};
    // An explicit object, like the explicit arrays below, so an empty list dumps as {} or []
    // rather than null.
    Json canDo = Json::object();
    for (const auto& [capability, answer] : info.canDo) canDo[capability] = answer;
    document["canDo"] = canDo;
    document["currentProgram"] = info.currentProgram;
    Json parameters = Json::array();
    for (const ParameterInfo& p : info.parameters)
        parameters.push_back({{"index", p.index},
                              {"name", utf8Text(p.name)},
                              {"display", utf8Text(p.display)},
                              {"label", utf8Text(p.label)},
                              {"value", shortestFloat(p.value)}});
    document["parameters"] = parameters;
    Json programs = Json::array();
    for (std::size_t i = 0; i < info.programs.size(); ++i)
        programs.push_back({{"index", i}, {"name", utf8Text(info.programs[i])}});
    document["programs"] = programs;
    // ordered_json keeps the keys in the order set above, indented by two spaces.
    std::fprintf(out, "%s\n", document.dump(2).c_str());
}

}  // namespace zandrel::tool
