// Every file plughost writes goes through here. A regular file appears complete
// or not at all: the content is written into an unnamed file in the same folder
// and linked into place when complete, so nothing is left behind even after
// SIGKILL (where the file system has no unnamed files, a hidden named one is
// used instead, and SIGKILL can leave that behind). A replaced file keeps its
// mode, owner and group; a device, FIFO, socket or "-" is written in place.
#pragma once

#include "FatalSignals.h"
#include "OutputTarget.h"

#include <cstddef>
#include <span>
#include <string>

namespace zandrel::tool {

class OutputFile {
public:
    // Opens where the content goes: the target resolved beforehand, so that
    // refusals come before anything else (see resolveOutput). Throws ToolError(kAudioFile).
    explicit OutputFile(OutputTarget target);
    OutputFile(const std::string& name, std::span<const std::string> inputs)
        : OutputFile(resolveOutput(name, inputs)) {}
    // Without commit(), a regular file is left as it was.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return fd_; }
    // False for pipes, FIFOs, sockets and terminals: what is written cannot be revisited.
    bool seekable() const { return seekable_; }
    const std::string& name() const { return target_.name; }
    const OutputTarget& target() const { return target_; }

    // All of `bytes`, or ToolError(kAudioFile).
    void write(std::span<const char> bytes);
    // Puts a regular file in place; for the others, checks that all was delivered.
    void commit();
    [[noreturn]] void fail(const char* what, int error) const;

private:
    void openStream();
    void openStaging();
    void putInPlace();
    void rewriteInPlace();
    void discard();

    OutputTarget target_;
    int fd_ = -1;
    bool seekable_ = true;
    bool committed_ = false;
    std::string named_;  // the staging file's name when it has one
    PendingFile pending_;
};

// Writes a whole text file (a picture, a report) to a target resolved beforehand.
void writeTextFile(OutputTarget target, const std::string& text);

}  // namespace zandrel::tool
