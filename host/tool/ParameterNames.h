// A parameter as the user names it: by its index, or by its name without
// regard to case or the spaces around it (hosts pad names for their displays).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zandrel::tool {

// The index `given` names among `names` (the plug-in's parameter names, by
// index). Digits alone are an index. Throws ToolError(kBadOption) for an index
// out of range, or a name that matches none or several, listing the names;
// `where` starts the message ("--param", "cuts.json at /Gain").
std::int32_t findParameter(const std::string& where, const std::string& given, const std::vector<std::string>& names,
                           const std::string& plugin);

// The text without the spaces around it.
std::string trimmed(const std::string& text);

}  // namespace zandrel::tool
