// What plughost's JSON documents need beyond nlohmann-json: plug-in texts made
// valid UTF-8, and floats printed as the shortest decimal that reads back the same.
#pragma once

#include <string>

namespace zandrel::tool {

// Plug-in texts are bytes: valid UTF-8 passes through, any other byte is read
// as Latin-1, so the document stays valid JSON whatever the plug-in wrote.
std::string utf8Text(const std::string& bytes);

// The double nearest the shortest decimal that gives back `value` when read as
// a double and rounded to float; NaN and infinities pass through (nlohmann-json
// writes them as null).
double shortestFloat(float value);

}  // namespace zandrel::tool
