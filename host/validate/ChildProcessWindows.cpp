/*
 * Runs one check in a fresh start of this program on Windows and passes the job through an
 * environment variable and an inherited file mapping that holds the SharedBlock. The parent
 * creates the mapping and writes the handle, repetition, seed and check name into the variable. It
 * then starts itself with the same command line and waits up to the timeout. The child calls
 * childJob, which parses the variable and keeps the handle, then runChild, which maps the block,
 * installs an unhandled-exception filter and runs the body. A crash ends the child with the
 * exception code as its exit code, and the parent turns that code back into a name.
 */
#include "ChildProcess.h"

#include "WindowsExceptions.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace zandrel::validate {
namespace {

// The child finds its job here: mapping handle, repetition, seed and check name.
constexpr const char* kJobVariable = "ZANDREL_VALIDATE_CHILD";

SharedBlock* dying = nullptr;

// A named code prints as "name (0x...)"; an unnamed code such as 0x12345678 prints as "exception
// 0x12345678".
std::string exceptionName(DWORD code) {
    char text[64];
    if (const char* name = host::windowsExceptionName(code))
        std::snprintf(text, sizeof text, "%s (0x%08lX)", name, static_cast<unsigned long>(code));
    else
        std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
    return text;
}

// "Zandrel.dll+0x1a2b": the module an address lies in and the offset in it.
std::string where(void* address) {
    // If the address lies in no module, the name stays "?" and the module is null, so the printed
    // offset is the raw address.
    HMODULE module = nullptr;
    char file[MAX_PATH] = "?";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(address), &module))
        GetModuleFileNameA(module, file, MAX_PATH);
    const char* base = std::strrchr(file, '\\');
    char text[MAX_PATH + 32];
    std::snprintf(text, sizeof text, "%s+0x%lx", base ? base + 1 : file,
                  static_cast<unsigned long>(static_cast<char*>(address) - reinterpret_cast<char*>(module)));
    return text;
}

// This unhandled-exception filter writes the report, which snprintf cuts to kCrashText bytes. It
// then ends the process with the exception code as its exit status, so the parent classifies the
// ending as a crash. The return statement is not reached.
LONG WINAPI onCrash(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (dying) {
        std::string report = exceptionName(code) + " at " + where(info->ExceptionRecord->ExceptionAddress) + "\n";
        // The filter runs on the faulting stack: the frames below it lead back through the plug-in.
        void* frames[32];
        // Skips one frame, the filter itself.
        const USHORT count = RtlCaptureStackBackTrace(1, 32, frames, nullptr);
        for (USHORT i = 0; i < count; ++i) report += "  #" + std::to_string(i) + " " + where(frames[i]) + "\n";
        std::snprintf(dying->crash, SharedBlock::kCrashText, "%s", report.c_str());
    }
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

SharedBlock* mapped(HANDLE mapping) {
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedBlock));
    return static_cast<SharedBlock*>(view);
}

// Set by childJob and read by runChild. If childJob has not succeeded first, runChild exits with
// status 9.
HANDLE jobMapping = nullptr;

}  // namespace

std::optional<ChildJob> childJob() {
    const char* text = std::getenv(kJobVariable);
    if (!text || !*text) return std::nullopt;
    unsigned long long handle = 0, seed = 0;
    int repetition = 0, used = 0;
    // The format is "handle,repetition,seed,name". %n stores the position after the third comma
    // and stays 0 when that comma is missing, which rejects the text. The name is everything that
    // follows, commas included.
    if (std::sscanf(text, "%llu,%d,%llu,%n", &handle, &repetition, &seed, &used) < 3 || used == 0) return std::nullopt;
    jobMapping = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(handle));
    ChildJob job;
    job.check = text + used;
    job.repetition = repetition;
    job.seed = seed;
    return job;
}

void runChild(const std::function<void(SharedBlock&)>& body) {
    // Suppresses system error dialogs, which would otherwise keep a crashed child open until the
    // timeout.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SharedBlock* block = jobMapping ? mapped(jobMapping) : nullptr;
    if (!block) ExitProcess(9);
    dying = block;
    SetUnhandledExceptionFilter(onCrash);
    body(*block);
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), 0);  // no plug-in code at exit
    ExitProcess(0);
}

ChildOutcome runInChild(const ChildJob& job, const std::function<void(SharedBlock&)>&) {
    ChildOutcome outcome;
    // Because the handle is inheritable and CreateProcessW enables inheritance, the child gets the
    // same handle value, and that value is what the variable carries.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto size = static_cast<unsigned long long>(sizeof(SharedBlock));
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, static_cast<DWORD>(size >> 32),
                                        static_cast<DWORD>(size), nullptr);
    if (!mapping) {
        outcome.how = "no shared memory for the child";
        return outcome;
    }
    SharedBlock* block = mapped(mapping);
    if (!block) {
        CloseHandle(mapping);
        outcome.how = "no shared memory for the child";
        return outcome;
    }
    new (block) SharedBlock;
    block->clear();

    const std::string value = std::to_string(reinterpret_cast<std::uintptr_t>(mapping)) + "," +
                              std::to_string(job.repetition) + "," + std::to_string(job.seed) + "," + job.check;
    // The child inherits this environment because no environment block is passed. The variable is
    // removed right after the start, so the parent and later starts do not carry it.
    SetEnvironmentVariableA(kJobVariable, value.c_str());
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring commandLine = GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_ERROR_HANDLE);  // the plug-in's chatter stays off the report
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    std::fflush(stdout);
    std::fflush(stderr);
    const auto start = std::chrono::steady_clock::now();
    const BOOL started =
        CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA(kJobVariable, nullptr);
    if (!started) {
        outcome.how = "the child process did not start (error " + std::to_string(GetLastError()) + ")";
        UnmapViewOfFile(block);
        CloseHandle(mapping);
        return outcome;
    }
    const DWORD waited = WaitForSingleObject(process.hProcess, static_cast<DWORD>(job.timeoutMs));
    DWORD code = 0;
    // On a timeout or a failed wait, the child is terminated and waited for, and code stays 0.
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    } else {
        GetExitCodeProcess(process.hProcess, &code);
    }
    outcome.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    block->lastCall[SharedBlock::kCallText - 1] = '\0';
    block->crash[SharedBlock::kCrashText - 1] = '\0';
    outcome.lastCall = block->lastCall;
    outcome.crashTrace = block->crash;
    const std::uint32_t resultSize = block->resultSize.load(std::memory_order_acquire);
    if (waited != WAIT_OBJECT_0) {
        outcome.kind = ChildOutcome::Kind::kTimedOut;
        outcome.how = "no answer within " + std::to_string(job.timeoutMs) + " ms";
    } else if (code >= 0xC0000000u || code == 0x80000003u) {
        outcome.kind = ChildOutcome::Kind::kCrashed;
        outcome.how = exceptionName(code);
    } else if (code == 0 && resultSize > 0) {
        outcome.kind = ChildOutcome::Kind::kFinished;
        outcome.result.assign(block->result, resultSize);
    } else {
        outcome.kind = ChildOutcome::Kind::kExited;
        outcome.how = code == 3 ? "the process aborted (exit status 3)"
                                : "the process ended by itself with exit status " + std::to_string(code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    UnmapViewOfFile(block);
    CloseHandle(mapping);
    return outcome;
}

}  // namespace zandrel::validate
