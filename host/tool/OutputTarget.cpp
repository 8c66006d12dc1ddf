/*
 * Decides, before any file is opened for writing, where an output goes and how it will be written.
 * resolveOutput handles "-" first and refuses a terminal. Otherwise it refuses an output that
 * names one of the inputs, follows symbolic links at the end of the path, checks the folder and
 * the file with the effective user's rights, and sorts the result into a TargetKind. Every refusal
 * throws ToolError, so the caller learns of it before anything is created. The OutputTarget also
 * carries the existing file's mode, owner and group for a replacement.
 */
#include "OutputTarget.h"

#include "ToolError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace zandrel::tool {
namespace {

// As the kernel's own limit on links followed in one lookup.
constexpr int kMostLinks = 40;

// Every failure to reach or write the output is reported as kAudioFile, with the verb and the name
// as given, e.g. "cannot create out.wav: Permission denied".
[[noreturn]] void cannot(const char* what, const std::string& name, const std::string& why) {
    throw ToolError(ExitCode::kAudioFile, std::string("cannot ") + what + " " + name + ": " + why);
}

// The path after following every symbolic link at its end; the links' own
// folders stay as written, which is all a later open or rename needs.
std::string followLinks(const std::string& name) {
    std::string path = name;
    // Each hop reads one link. A path that does not exist or is not a link ends the walk, so a
    // missing final file still yields its path and the later stat reports it. After kMostLinks
    // hops the name is refused with ELOOP's text.
    for (int hops = 0; hops < kMostLinks; ++hops) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        // st_size gives the length of the link's text; where it reports 0, 4095 bytes are allowed
        // instead, plus one.
        std::vector<char> target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 4095) + 1);
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) cannot("write", name, std::strerror(errno));
        std::string next(target.data(), static_cast<std::size_t>(length));
        // A relative link is taken from the link's own folder: a/out pointing to ../b.wav becomes
        // a/../b.wav, left unnormalised.
        path = next.front() == '/' ? next : folderOf(path) + "/" + next;
    }
    cannot("write", name, std::strerror(ELOOP));
}

// Device and inode together identify a file, so a hard link or another spelling of the same path
// still matches.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

[[noreturn]] void refuse(const std::string& name, const std::string& input) {
    throw ToolError(ExitCode::kBadOption, name + " is the input " + input + "; write the output to another file");
}

void refuseInputs(const std::string& name, const struct stat& output, std::span<const std::string> inputs) {
    for (const std::string& input : inputs) {
        struct stat status {};
        // An input that cannot be stat'ed, such as one that is not there, is skipped rather than
        // reported here.
        if (stat(input.c_str(), &status) == 0 && sameFile(status, output)) refuse(name, input);
    }
}

// 0 when this user may, else the reason as an errno value.
int mayWrite(const std::string& path, int how) {
    // AT_EACCESS checks with the effective user and group, the ones open and rename use, rather
    // than the real ones.
    return faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace

// "a/b/c.wav" gives "a/b", "/c.wav" gives "/", and "c.wav" gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

OutputTarget resolveOutput(const std::string& name, std::span<const std::string> inputs) {
    OutputTarget target;
    target.name = name;
    if (name == "-") {
        target.name = "the standard output";
        target.kind = TargetKind::kStandardOutput;
        if (isatty(STDOUT_FILENO))
            throw ToolError(ExitCode::kBadOption, "the standard output is a terminal; send it to a file or a pipe");
        struct stat status {};
        // Standard output is compared with the inputs by device and inode; if fstat fails, no
        // input check is made.
        if (fstat(STDOUT_FILENO, &status) == 0) refuseInputs(name, status, inputs);
        return target;
    }
    // The textual comparison catches an identical spelling even when the file does not exist yet;
    // other spellings are caught by refuseInputs after stat.
    for (const std::string& input : inputs)
        if (input == name) refuse(name, input);
    target.path = followLinks(name);
    const std::string folder = folderOf(target.path);
    // A new link needs both write and search permission on the folder. The result is kept for an
    // existing file too, because it decides between kReplace and kRewrite.
    const int folderError = mayWrite(folder, W_OK | X_OK);
    target.folderWritable = folderError == 0;

    struct stat status {};
    // Only ENOENT means nothing is there, and creating then needs the writable folder. Any other
    // stat error, such as EACCES on a folder on the way, refuses the name.
    if (stat(target.path.c_str(), &status) != 0) {
        if (errno != ENOENT) cannot("write", name, std::strerror(errno));
        if (!target.folderWritable) cannot("create", name, std::strerror(folderError));
        target.kind = TargetKind::kNewFile;
        return target;
    }
    refuseInputs(name, status, inputs);
    if (S_ISDIR(status.st_mode)) cannot("write", name, "it is a folder");
    if (S_ISBLK(status.st_mode)) cannot("write", name, "it is a block device, which plughost does not write to");
    // Character devices, FIFOs and sockets are streams. A socket is not checked with faccessat,
    // since it is reached by connecting.
    if (!S_ISREG(status.st_mode)) {
        target.kind = TargetKind::kStream;
        target.socket = S_ISSOCK(status.st_mode);
        if (const int error = target.socket ? 0 : mayWrite(target.path, W_OK))
            cannot("write", name, std::strerror(error));
        return target;
    }
    if (const int error = mayWrite(target.path, W_OK))
        cannot("write", name,
               std::string(std::strerror(error)) + (error == EACCES ? " (the file is read-only for this user)" : ""));
    // Only the permission bits, including setuid, setgid and sticky, are kept, not the file type
    // bits.
    target.mode = status.st_mode & 07777;
    target.owner = status.st_uid;
    target.group = status.st_gid;
    const bool ours = geteuid() == 0 || status.st_uid == geteuid();
    // Replacing puts a new inode in place. That happens only when root or the owner runs it (so
    // owner and group can be given back), the folder takes the new link, and no other hard link
    // exists. Otherwise, e.g. with st_nlink 2, the file is kRewrite.
    target.kind = target.folderWritable && ours && status.st_nlink == 1 ? TargetKind::kReplace : TargetKind::kRewrite;
    return target;
}

}  // namespace zandrel::tool
