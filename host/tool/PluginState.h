// plughost's own state files: what a freshly opened instance holds after some
// settings, as a JSON document that a later run loads before anything else.
#pragma once

#include <string>

namespace zandrel::tool {

class Session;

// The unique ID and version, the program's number and name, every parameter
// (name, value as a number and as the float's bits) and, for a plug-in flagged
// as keeping its programs as chunks, the chunk from effGetChunk in base64.
std::string captureState(Session& session);

// Loads a state file: the chunk through effSetChunk when there is one, else
// the program, its name and every parameter. Throws ToolError(kFileMissing)
// for a file it cannot read and ToolError(kBadOption), naming the place, for
// one that is no state, is damaged or belongs to another plug-in (unique ID).
void loadState(Session& session, const std::string& path);

}  // namespace zandrel::tool
