// The names of the exceptions that end a Windows process when code crashes,
// for a crash report that says what happened in words.
#pragma once

#include <cstdint>

namespace zandrel::host {

// "access violation" for 0xC0000005 and the like; null for a code without a
// name here. A plain table: safe to call while the process is dying.
const char* windowsExceptionName(std::uint32_t code);

}  // namespace zandrel::host
