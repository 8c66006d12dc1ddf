// Where an output goes and how it may be written, decided before anything is
// opened for writing: the file behind any symbolic links, what kind of thing
// it is, and whether this user may write it.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>

namespace zandrel::tool {

enum class TargetKind {
    kStandardOutput,  // "-"
    kStream,          // an existing character device, FIFO or socket: written in place
    kNewFile,         // nothing there yet: the complete file is linked into place
    kReplace,         // a regular file replaced whole, keeping its mode, owner and group
    kRewrite,         // a regular file this user may write but not replace as it is (another
                      // owner, other hard links, a folder closed to them): its content is
                      // rewritten in place once the new content is complete
};

struct OutputTarget {
    std::string name;  // as given, for messages
    std::string path;  // with symbolic links followed
    TargetKind kind = TargetKind::kNewFile;
    bool socket = false;  // a stream reached by connecting, not opening
    bool folderWritable = false;
    mode_t mode = 0;  // of the existing file
    uid_t owner = 0;
    gid_t group = 0;
};

// Throws ToolError(kBadOption) when the output is one of `inputs` (by path,
// link or hard link) or "-" is a terminal, and ToolError(kAudioFile) when this
// user may not write it.
OutputTarget resolveOutput(const std::string& name, std::span<const std::string> inputs);

// The folder part of a path, "." for a bare name.
std::string folderOf(const std::string& path);

}  // namespace zandrel::tool
