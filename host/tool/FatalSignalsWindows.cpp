// Windows has no signals to take over: an unhandled exception is a crash. Its
// report uses no allocation, since the heap may be what the plug-in broke.
#include "FatalSignals.h"

#include "PluginCall.h"
#include "WindowsExceptions.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace zandrel::tool {
namespace {

void append(char* line, std::size_t& length, std::size_t capacity, const char* text) {
    while (*text && length + 1 < capacity) line[length++] = *text++;
}

// "exception 0xC0000409" for a code without a name.
const char* describe(DWORD code, char (&unnamed)[24]) {
    if (const char* name = host::windowsExceptionName(code)) return name;
    const char* const digits = "0123456789ABCDEF";
    std::size_t length = 0;
    append(unnamed, length, sizeof unnamed, "exception 0x");
    for (int shift = 28; shift >= 0; shift -= 4) unnamed[length++] = digits[(code >> shift) & 0xFu];
    unnamed[length] = '\0';
    return unnamed;
}

LONG WINAPI onCrash(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    char unnamed[24];
    const char* what = describe(code, unnamed);
    char line[256];
    std::size_t length = 0;
    if (const char* call = host::currentCallName()) {
        append(line, length, sizeof line, "plughost: the plug-in crashed (");
        append(line, length, sizeof line, what);
        append(line, length, sizeof line, ") during ");
        append(line, length, sizeof line, call);
    } else {
        append(line, length, sizeof line, "plughost: stopped by ");
        append(line, length, sizeof line, what);
        append(line, length, sizeof line, " outside any call into the plug-in");
    }
    line[length++] = '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
    // The exit status is the exception's code, as without this report.
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void installFatalSignalHandlers() {
    // No dialog box waiting for a click: a command-line tool ends and says why.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(onCrash);
}

}  // namespace zandrel::tool
