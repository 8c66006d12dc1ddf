// What kind of program file a path holds, read from its first bytes: enough to
// tell a user why a library cannot load here (a Windows DLL on Linux, a 32-bit
// library in a 64-bit host) where the loader's own words do not.
#pragma once

#include <string>

namespace zandrel::host {

enum class BinaryFormat { kUnknown, kElf, kPe, kMachO };

struct BinaryKind {
    BinaryFormat format = BinaryFormat::kUnknown;
    int bits = 0;  // 32 or 64 where the header says, else 0
};

// Never throws; an unreadable or short file is kUnknown.
BinaryKind sniffBinary(const std::string& path);

// Why `kind` cannot load in this build, as "a Windows DLL; this plughost loads
// Linux plug-ins (.so)" and the like; empty when it could (or nothing is known).
std::string foreignDescription(const BinaryKind& kind);

}  // namespace zandrel::host
