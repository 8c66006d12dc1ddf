/*
 * Maps a Windows exception code to a short English name by a linear search of a fixed table, with
 * no allocation and no other calls, so a crash report can print it.
 */
#include "WindowsExceptions.h"

namespace zandrel::host {
namespace {

struct NamedException {
    std::uint32_t code;
    const char* name;
};

// The codes as Windows defines them (EXCEPTION_ACCESS_VIOLATION and so on).
constexpr NamedException kExceptions[] = {
    {0xC0000005u, "access violation"},
    {0xC00000FDu, "stack overflow"},
    {0xC000001Du, "illegal instruction"},
    {0xC0000094u, "integer division by zero"},
    {0xC0000096u, "privileged instruction"},
    {0xC0000006u, "page error"},
    {0x80000003u, "breakpoint"},
    {0xC0000409u, "stack buffer overrun"},
};

}  // namespace

const char* windowsExceptionName(std::uint32_t code) {
    for (const NamedException& e : kExceptions)
        if (e.code == code) return e.name;
    // A code missing from the table gives null, so a caller must check before printing.
    return nullptr;
}

}  // namespace zandrel::host
