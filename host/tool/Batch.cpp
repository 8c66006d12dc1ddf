/*
 * Renders many files, each in a forked child process, with at most a fixed number of children
 * running at once. renderBatch checks the output names with batchOutputs and prepares the folder.
 * It then loops: it forks children up to the limit, polls the pipes carrying their stderr, relays
 * each complete line with the input's name, and reaps a child once its pipe reaches end of file.
 * Children write their progress into slots of SharedProgress, an anonymous shared mapping that the
 * parent reads to draw BatchBar. After every job ends, any failures are gathered into one
 * ToolError.
 */
#include "Batch.h"

#include "ErrorReport.h"
#include "Render.h"
#include "Text.h"
#include "ToolError.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <system_error>
#include <utility>

namespace zandrel::tool {
namespace {

namespace fs = std::filesystem;

// The poll timeout: even when no child writes anything, the bar is redrawn at least this often, so
// progress read from shared memory keeps moving.
constexpr int kPollMilliseconds = 100;
constexpr int kBarWidth = 30;

// The progress slots live in memory shared with the children that fill them.
class SharedProgress {
public:
    // The mapping holds at least one slot because a zero-length mmap fails, so an empty batch
    // still maps memory; only the first `count` slots are constructed in place. MAP_SHARED is what
    // lets writes made by forked children reach the parent.
    explicit SharedProgress(std::size_t count) {
        bytes_ = std::max<std::size_t>(1, count) * sizeof(RenderProgress);
        void* memory = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
        slots_ = static_cast<RenderProgress*>(memory);
        for (std::size_t i = 0; i < count; ++i) new (&slots_[i]) RenderProgress();
    }
    ~SharedProgress() { munmap(slots_, bytes_); }
    SharedProgress(const SharedProgress&) = delete;
    SharedProgress& operator=(const SharedProgress&) = delete;

    RenderProgress& operator[](std::size_t i) { return slots_[i]; }

private:
    std::size_t bytes_ = 0;
    RenderProgress* slots_ = nullptr;
};

// One input file's run. pid and messages are set when the child is forked; status stays -1 while
// it runs and takes exitCodeOf's value once reaped, and renderBatch treats any status of 0 or more
// as finished.
struct Job {
    std::string input;
    std::string output;
    pid_t pid = -1;
    int messages = -1;    // the read end of the child's stderr
    std::string partial;  // a message line not yet complete
    int status = -1;      // the exit code once finished
};

// One line for the whole batch, on a terminal only; cleared before any message.
class BatchBar {
public:
    explicit BatchBar(bool shown) : shown_(shown) {}
    ~BatchBar() { clear(); }
    BatchBar(const BatchBar&) = delete;
    BatchBar& operator=(const BatchBar&) = delete;

    // Overwrites the last drawn line with as many spaces as it had and returns the cursor, so a
    // message printed next starts on an empty line.
    void clear() {
        if (!drawn_.empty()) std::fprintf(stderr, "\r%*s\r", static_cast<int>(drawn_.size()), "");
        drawn_.clear();
    }

    void draw(double fraction, std::size_t finished, std::size_t total, std::size_t failed) {
        if (!shown_) return;
        // Example: a fraction of 0.375 gives int(11.25) = 11 of the 30 cells as '#' and 19 as '.'.
        const int filled = static_cast<int>(fraction * kBarWidth);
        std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
        line += std::to_string(finished) + " of " + count(static_cast<std::int64_t>(total), "file") + " done";
        if (failed) line += ", " + std::to_string(failed) + " failed";
        // An unchanged line is not written again, so the loop ticking every 100 ms does not flood
        // the terminal.
        if (line == drawn_) return;
        clear();
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        drawn_ = line;
    }

private:
    bool shown_;
    std::string drawn_;
};

// A child's stderr line, with the file it is about: "plughost: in.wav: ...".
void relay(const Job& job, const std::string& line, BatchBar& bar) {
    // The bar is cleared first so the message does not land on the progress line. Only lines that
    // begin with the prefix get the input's name inserted after it; other lines pass through
    // unchanged.
    bar.clear();
    static const std::string prefix = "plughost: ";
    if (line.compare(0, prefix.size(), prefix) == 0)
        std::fprintf(stderr, "%s%s: %s\n", prefix.c_str(), job.input.c_str(), line.c_str() + prefix.size());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

// Reads what the child has written; false at the end of its stderr.
bool drain(Job& job, BatchBar& bar) {
    char buffer[4096];
    // One read per call, since poll reported the pipe ready. The bytes join `partial`, every
    // complete line is relayed, and any unfinished tail waits for the next call; e.g. reading
    // "a\nb" relays "a" and keeps "b".
    const ssize_t got = read(job.messages, buffer, sizeof buffer);
    // An interrupted read is not the end: the job stays running and poll reports it again.
    if (got < 0 && errno == EINTR) return true;
    // End of file or a read error means the child's stderr is closed, so a last line without a
    // newline is relayed before the job is reaped.
    if (got <= 0) {
        if (!job.partial.empty()) relay(job, job.partial, bar);
        job.partial.clear();
        return false;
    }
    job.partial.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = job.partial.find('\n')) != std::string::npos;) {
        relay(job, job.partial.substr(0, end), bar);
        job.partial.erase(0, end + 1);
    }
    return true;
}

// Runs in the forked child and never returns to the batch loop; _exit skips the atexit handlers
// and static destructors inherited from the parent, which is why stderr is flushed by hand first.
[[noreturn]] void runChild(const RenderCommand& command, const Job& job, RenderProgress& progress, pid_t parent,
                           int messages) {
    // A batch stopped as a whole stops every file in it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before prctl took effect; then getppid no longer matches, and the
    // child exits as if SIGTERM had arrived (128 + 15 = 143).
    if (getppid() != parent) _exit(128 + SIGTERM);
    // The child's stderr becomes the pipe's write end, so every message it prints reaches the
    // parent's drain.
    dup2(messages, STDERR_FILENO);
    close(messages);
    // The copy names only this job's input and output, with the folder and batch list emptied, and
    // is quiet; progress goes to renderFile through the shared slot instead.
    RenderCommand single = command;
    single.input = job.input;
    single.output = job.output;
    single.outputDir.reset();
    single.batch.clear();
    single.quiet = true;
    // A failure is printed by reportFailures on the redirected stderr and becomes the exit status,
    // which the parent reads through waitpid.
    const int status = reportFailures([&] {
        renderFile(single, &progress);
        return 0;
    });
    std::fflush(stderr);
    _exit(status);
}

// Turns a wait status into a shell-style exit code: a normal exit keeps its code, a signal gives
// 128 plus its number (SIGSEGV, 11, gives 139), and anything else gives kInternal.
int exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return static_cast<int>(ExitCode::kInternal);
}

std::size_t processors() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 when the count is unknown; one job at a time is used then.
    return online > 0 ? static_cast<std::size_t>(online) : 1;
}

// An existing folder is used as it is, and a path that exists as something else is an option
// error. Otherwise the folder and its parents are created; a false result with no error code means
// the folder already existed, which is accepted.
void prepareFolder(const std::string& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return;
    if (fs::exists(folder, error)) throw ToolError(ExitCode::kBadOption, "--output-dir " + folder + " is not a folder");
    if (!fs::create_directories(folder, error) && error)
        throw ToolError(ExitCode::kAudioFile, "cannot create the folder " + folder + ": " + error.message());
}

}  // namespace

// Each output is the folder joined with the input's last path element, its extension replaced when
// `type` is set. The map from output to first input finds collisions: a/x.wav and b/x.wav with
// folder out both become out/x.wav, so the second throws. A path ending in a separator, ".", or
// ".." has no file name to use.
std::vector<std::string> batchOutputs(const std::vector<std::string>& inputs, const std::string& folder,
                                      const std::optional<std::string>& type) {
    std::vector<std::string> outputs;
    std::map<std::string, std::string> taken;
    for (const std::string& input : inputs) {
        fs::path name = fs::path(input).filename();
        if (name.empty() || name == "." || name == "..")
            throw ToolError(ExitCode::kBadOption, "--output-dir: " + input + " names no file");
        if (type) name.replace_extension(*type);
        const std::string output = (fs::path(folder) / name).string();
        const auto [it, fresh] = taken.emplace(output, input);
        if (!fresh)
            throw ToolError(ExitCode::kBadOption,
                            "--output-dir: " + it->second + " and " + input + " would both be written to " + output);
        outputs.push_back(output);
    }
    return outputs;
}

void renderBatch(const RenderCommand& command) {
    // Names are checked before the folder is created, so a collision leaves nothing on disk;
    // outputDir must already be set.
    const std::vector<std::string> outputs = batchOutputs(command.batch, *command.outputDir, command.type);
    prepareFolder(*command.outputDir);
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        Job job;
        job.input = command.batch[i];
        job.output = outputs[i];
        jobs.push_back(std::move(job));
    }
    // The limit is never above the number of jobs: --jobs when positive, otherwise one child per
    // online processor.
    const std::size_t parallel =
        std::min(jobs.size(), command.jobs > 0 ? static_cast<std::size_t>(command.jobs) : processors());
    // Mapped before any fork so that every child inherits the same slots; the child for job `next`
    // writes only into slot `next`.
    SharedProgress progress(jobs.size());
    BatchBar bar(!command.quiet && isatty(STDERR_FILENO));
    // The parent's pid, passed to each child so it can spot a parent that died before
    // PR_SET_PDEATHSIG was armed.
    const pid_t self = getpid();
    std::size_t next = 0, finished = 0, failed = 0;
    std::vector<std::size_t> running;
    std::fflush(nullptr);  // nothing buffered may be written twice by the children
    // Each pass starts children up to the limit, waits up to 100 ms for output, reaps the children
    // whose pipes ended, and redraws the bar.
    while (finished < jobs.size()) {
        while (running.size() < parallel && next < jobs.size()) {
            Job& job = jobs[next];
            int pipeEnds[2];
            if (pipe(pipeEnds) != 0) throw ToolError(ExitCode::kInternal, std::string("pipe: ") + std::strerror(errno));
            const pid_t pid = fork();
            if (pid < 0) throw ToolError(ExitCode::kInternal, std::string("fork: ") + std::strerror(errno));
            if (pid == 0) {
                close(pipeEnds[0]);
                // The child closes the read ends of its running siblings' pipes, which it
                // inherited from the parent.
                for (const std::size_t other : running) close(jobs[other].messages);
                runChild(command, job, progress[next], self, pipeEnds[1]);
            }
            // The parent closes the write end before the next fork, so only this child holds it;
            // when the child exits, the read end returns end of file.
            close(pipeEnds[1]);
            job.pid = pid;
            job.messages = pipeEnds[0];
            running.push_back(next++);
        }
        std::vector<pollfd> watched;
        for (const std::size_t i : running) watched.push_back({jobs[i].messages, POLLIN, 0});
        // An interrupted poll is not an error; the loop simply goes round again.
        if (poll(watched.data(), watched.size(), kPollMilliseconds) < 0 && errno != EINTR)
            throw ToolError(ExitCode::kInternal, std::string("poll: ") + std::strerror(errno));
        // watched[k] matches running[k] because `running` is not changed until after this loop.
        for (std::size_t k = 0; k < watched.size(); ++k) {
            Job& job = jobs[running[k]];
            // POLLHUP and POLLERR count as ready, so a closed pipe is read through to its end of
            // file even when no data is left.
            if (!(watched[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (drain(job, bar)) continue;
            // The stderr closes when the child ends: collect its exit.
            int status = 0;
            // A blocking wait: end of file on the pipe means the child's stderr is closed, which
            // happens at its exit.
            while (waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
            }
            close(job.messages);
            job.messages = -1;
            job.status = exitCodeOf(status);
            ++finished;
            if (job.status != 0) ++failed;
        }
        // Finished jobs leave the running list only after every watched pipe has been handled.
        running.erase(
            std::remove_if(running.begin(), running.end(), [&](std::size_t i) { return jobs[i].status >= 0; }),
            running.end());
        // A finished file counts as 1 and a running one as done/total from its slot; e.g. with 4
        // files, 1 finished and one running at 50 of 100, the bar shows (1 + 0.5) / 4 = 0.375. A
        // slot whose total is still 0 adds nothing, and done is capped at total.
        double fraction = static_cast<double>(finished);
        for (const std::size_t i : running) {
            const std::int64_t total = progress[i].total, done = progress[i].done;
            if (total > 0) fraction += static_cast<double>(std::min(done, total)) / static_cast<double>(total);
        }
        bar.draw(fraction / static_cast<double>(jobs.size()), finished, jobs.size(), failed);
    }
    bar.clear();
    // On any failure, the exit code is that of the first failed file in input order, and the
    // message lists every failed input with its code.
    if (failed == 0) return;
    std::string list;
    int first = 0;
    for (const Job& job : jobs) {
        if (job.status == 0) continue;
        if (first == 0) first = job.status;
        list += (list.empty() ? "" : ", ") + job.input + " (exit " + std::to_string(job.status) + ")";
    }
    throw ToolError(
        static_cast<ExitCode>(first),
        std::to_string(failed) + " of " + count(static_cast<std::int64_t>(jobs.size()), "file") + " failed: " + list);
}

}  // namespace zandrel::tool
