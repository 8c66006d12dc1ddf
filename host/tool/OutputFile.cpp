#include "OutputFile.h"

#include "ToolError.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace zandrel::tool {
namespace {

// Hidden beside the destination, so that a rename into place stays on one file system.
std::string stagingName(const std::string& path) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    const auto slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%012llx", static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
    return folderOf(path) + "/." + base + ".plughost-" + suffix;
}

mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Names an unnamed file. /proc does it for any user; AT_EMPTY_PATH needs a privilege.
bool linkUnnamed(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
           linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// All of `from`, from its start, onto `to`, synced; false with errno set otherwise.
bool copyContent(int from, int to) {
    if (lseek(from, 0, SEEK_SET) != 0) return false;
    std::vector<char> buffer(1 << 16);
    while (true) {
        const ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return fsync(to) == 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

void syncFolder(const std::string& path) {
    const int folder = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    fsync(folder);
    close(folder);
}

}  // namespace

OutputFile::OutputFile(OutputTarget target) : target_(std::move(target)) {
    try {
        if (target_.kind == TargetKind::kStandardOutput || target_.kind == TargetKind::kStream)
            openStream();
        else
            openStaging();
    } catch (...) {
        discard();
        throw;
    }
}

OutputFile::~OutputFile() {
    if (!committed_) discard();
}

void OutputFile::fail(const char* what, int error) const {
    throw ToolError(ExitCode::kAudioFile,
                    std::string("cannot ") + what + " " + target_.name + ": " + std::strerror(error));
}

void OutputFile::openStream() {
    if (target_.kind == TargetKind::kStandardOutput) {
        fd_ = STDOUT_FILENO;
    } else if (target_.socket) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (target_.path.size() >= sizeof address.sun_path) fail("connect to", ENAMETOOLONG);
        std::memcpy(address.sun_path, target_.path.c_str(), target_.path.size() + 1);
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) fail("connect to", errno);
        if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) fail("connect to", errno);
    } else {
        // No O_CREAT and no O_TRUNC: a device or FIFO is written as it is, never replaced.
        fd_ = open(target_.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) fail("write", errno);
    }
    // Only a stream still at its start can take a header that is finished later.
    seekable_ = lseek(fd_, 0, SEEK_CUR) == 0;
}

void OutputFile::openStaging() {
    // A file this user may only rewrite, in a folder closed to them, is staged in the temporary folder.
    std::string folder = folderOf(target_.path);
    if (!target_.folderWritable) {
        const char* temporary = std::getenv("TMPDIR");
        folder = temporary && *temporary ? temporary : "/tmp";
    }
    fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail("create", errno);
    // No unnamed files on this file system: a hidden named one, removed on any failure or signal.
    std::string pattern = stagingName(folder + "/" + target_.path.substr(target_.path.find_last_of('/') + 1));
    pattern.replace(pattern.size() - 12, 12, "XXXXXX");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    {
        const SignalsBlocked blocked;
        fd_ = mkostemp(buffer.data(), O_CLOEXEC);
        if (fd_ >= 0) pending_.arm(buffer.data());
    }
    if (fd_ < 0) fail("create", errno);
    named_ = buffer.data();
}

void OutputFile::write(std::span<const char> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("write", n < 0 ? errno : EIO);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void OutputFile::commit() {
    if (target_.kind == TargetKind::kStandardOutput || target_.kind == TargetKind::kStream) {
        // Pipes and most devices cannot be synced; one that reports a real error says so here.
        if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) fail("write", errno);
        if (target_.kind == TargetKind::kStream && close(fd_) != 0) fail("write", errno);
        fd_ = -1;
        committed_ = true;
        return;
    }
    if (fsync(fd_) != 0) fail("write", errno);
    if (target_.kind == TargetKind::kNewFile) {
        if (fchmod(fd_, newFileMode()) != 0) fail("write", errno);
        putInPlace();
    } else if (target_.kind == TargetKind::kReplace && fchmod(fd_, target_.mode) == 0 &&
               fchown(fd_, geteuid() == 0 ? target_.owner : static_cast<uid_t>(-1), target_.group) == 0) {
        putInPlace();
    } else {
        // The owner or group could not be kept: the file keeps them by being rewritten.
        rewriteInPlace();
    }
    close(fd_);
    fd_ = -1;
    if (!named_.empty()) unlink(named_.c_str());
    named_.clear();
    pending_.disarm();
    committed_ = true;
}

void OutputFile::putInPlace() {
    // A new file is linked straight to its name; a replacement first gets a hidden name beside it.
    if (named_.empty() && target_.kind == TargetKind::kNewFile && linkUnnamed(fd_, target_.path)) {
        syncFolder(target_.path);
        return;
    }
    if (named_.empty()) {
        const std::string temporary = stagingName(target_.path);
        const SignalsBlocked blocked;
        if (linkUnnamed(fd_, temporary)) {
            pending_.arm(temporary);
            named_ = temporary;
        }
    }
    if (named_.empty()) {
        // Unnamed files cannot be named here (no /proc, no privilege): copy into a named one.
        const std::string temporary = stagingName(target_.path);
        int copy = -1;
        {
            const SignalsBlocked blocked;
            copy = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (copy >= 0) pending_.arm(temporary);
        }
        if (copy < 0) fail("create", errno);
        named_ = temporary;
        struct stat status {};
        const bool copied = copyContent(fd_, copy) && fstat(fd_, &status) == 0 &&
                            fchmod(copy, status.st_mode & 07777) == 0 &&
                            (target_.kind == TargetKind::kNewFile ||
                             fchown(copy, geteuid() == 0 ? target_.owner : static_cast<uid_t>(-1), target_.group) == 0);
        const int error = errno;
        if (close(copy) != 0 || !copied) fail("write", error);
    }
    if (std::rename(named_.c_str(), target_.path.c_str()) != 0) fail("write", errno);
    named_.clear();
    pending_.disarm();
    syncFolder(target_.path);
}

void OutputFile::rewriteInPlace() {
    const int destination = open(target_.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (destination < 0) fail("write", errno);
    const bool ok = ftruncate(destination, 0) == 0 && copyContent(fd_, destination);
    const int error = errno;
    if (close(destination) != 0 || !ok) fail("write", error);
}

void OutputFile::discard() {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) close(fd_);
    fd_ = -1;
    if (!named_.empty()) unlink(named_.c_str());
    named_.clear();
    pending_.disarm();
}

void writeTextFile(OutputTarget target, const std::string& text) {
    OutputFile output(std::move(target));
    output.write(text);
    output.commit();
}

}  // namespace zandrel::tool
