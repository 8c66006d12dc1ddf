// Telling a Windows DLL, a library for another word size or no library at all
// from the first bytes of a file, for the message a failed load gives.
#include "BinaryKind.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace zandrel::host {
namespace {

std::string headerOf(std::initializer_list<unsigned char> start, std::size_t size = 64) {
    std::string bytes(size, '\0');
    std::copy(start.begin(), start.end(), bytes.begin());
    return bytes;
}

// MZ, the PE header's place at 0x3C, and at 0x40 the PE header with its optional header's magic.
std::string portableExecutable(unsigned char magicLow, unsigned char magicHigh) {
    std::string bytes = headerOf({'M', 'Z'}, 0x40 + 26);
    bytes[0x3C] = 0x40;
    bytes.replace(0x40, 4, std::string("PE\0\0", 4));
    bytes[0x40 + 24] = static_cast<char>(magicLow);
    bytes[0x40 + 25] = static_cast<char>(magicHigh);
    return bytes;
}

TEST(BinaryKind, NamesLibrariesOfOtherSystemsAndWordSizes) {
    const std::string elf32 = headerOf({0x7F, 'E', 'L', 'F', 1});
    const std::string elf64 = headerOf({0x7F, 'E', 'L', 'F', 2});
    const struct {
        const char* what;
        std::string bytes;
        BinaryFormat format;
        int bits;
        const char* foreign;  // on a 64-bit Linux build
    } cases[] = {
        {"a 64-bit ELF", elf64, BinaryFormat::kElf, 64, ""},
        {"a 32-bit ELF", elf32, BinaryFormat::kElf, 32,
         "a 32-bit Linux library; this plughost is 64-bit and loads 64-bit Linux plug-ins (.so)"},
        {"a PE32 DLL", portableExecutable(0x0B, 0x01), BinaryFormat::kPe, 32,
         "a Windows DLL; this plughost loads Linux plug-ins (.so)"},
        {"a PE32+ DLL", portableExecutable(0x0B, 0x02), BinaryFormat::kPe, 64,
         "a Windows DLL; this plughost loads Linux plug-ins (.so)"},
        {"MZ alone", headerOf({'M', 'Z'}, 2), BinaryFormat::kPe, 0, "a Windows DLL"},
        {"a Mach-O library", headerOf({0xCF, 0xFA, 0xED, 0xFE}), BinaryFormat::kMachO, 64, "a macOS library"},
        {"text", "not a library at all\n", BinaryFormat::kUnknown, 0, ""},
        {"an empty file", "", BinaryFormat::kUnknown, 0, ""},
    };
    const auto path = std::filesystem::temp_directory_path() / "zandrel-binary-kind-test";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary) << c.bytes;
        const BinaryKind kind = sniffBinary(path.string());
        EXPECT_EQ(kind.format, c.format);
        EXPECT_EQ(kind.bits, c.bits);
#if defined(__linux__) && INTPTR_MAX == INT64_MAX
        EXPECT_EQ(foreignDescription(kind).rfind(c.foreign, 0), 0u) << foreignDescription(kind);
#endif
    }
    std::filesystem::remove(path);
    EXPECT_EQ(sniffBinary(path.string()).format, BinaryFormat::kUnknown) << "a missing file";
}

}  // namespace
}  // namespace zandrel::host
