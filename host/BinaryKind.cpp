/*
 * Reads the first 64 bytes of a file, and for a PE file 26 more at its header offset, to name the
 * file's executable format and word size. foreignDescription then compares that result with the
 * format and width fixed for the platform this file is compiled for, and turns any mismatch into a
 * sentence for the user. sniffBinary tests ELF first, then Mach-O, then the MZ stub that starts a
 * PE file.
 */
#include "BinaryKind.h"

#include <array>
#include <cstdint>
#include <fstream>

namespace zandrel::host {
namespace {

// Assembles the four bytes at p least significant first, whatever the byte order of the machine
// running it.
std::uint32_t little32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t little16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

#if defined(_WIN32)
constexpr BinaryFormat kNativeFormat = BinaryFormat::kPe;
constexpr const char* kNativePlugins = "Windows plug-ins (.dll)";
#elif defined(__APPLE__)
constexpr BinaryFormat kNativeFormat = BinaryFormat::kMachO;
constexpr const char* kNativePlugins = "macOS plug-ins";
#else
constexpr BinaryFormat kNativeFormat = BinaryFormat::kElf;
constexpr const char* kNativePlugins = "Linux plug-ins (.so)";
#endif
// This is 64 in a 64-bit build and 32 in a 32-bit one, and it is compared with the width read from
// a library's header.
constexpr int kNativeBits = sizeof(void*) * 8;

const char* systemName(BinaryFormat format) {
    switch (format) {
        case BinaryFormat::kElf: return "Linux library";
        case BinaryFormat::kPe: return "Windows DLL";
        case BinaryFormat::kMachO: return "macOS library";
        case BinaryFormat::kUnknown: break;
    }
    return "library";
}

}  // namespace

BinaryKind sniffBinary(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<unsigned char, 64> head{};
    file.read(reinterpret_cast<char*>(head.data()), head.size());
    // A file that cannot be opened or is empty reads nothing, so got is 0 and every test below
    // falls through to the empty kind.
    const auto got = static_cast<std::size_t>(file.gcount());
    // Byte 4 of an ELF header is its class: 1 gives 32 bits, 2 gives 64, and any other value
    // leaves bits at 0.
    if (got >= 5 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
        return {BinaryFormat::kElf, head[4] == 1 ? 32 : head[4] == 2 ? 64 : 0};
    if (got >= 4) {
        const std::uint32_t magic = little32(head.data());
        if (magic == 0xFEEDFACEu || magic == 0xCEFAEDFEu) return {BinaryFormat::kMachO, 32};
        if (magic == 0xFEEDFACFu || magic == 0xCFFAEDFEu) return {BinaryFormat::kMachO, 64};
        if (magic == 0xBEBAFECAu) return {BinaryFormat::kMachO, 0};  // a universal binary
    }
    if (got < 2 || head[0] != 'M' || head[1] != 'Z') return {};
    // The PE header's place is at 0x3C; its optional header's magic tells PE32 from PE32+.
    BinaryKind kind{BinaryFormat::kPe, 0};
    // The PE header offset sits in bytes 0x3C to 0x3F, so a read shorter than 0x40 bytes leaves
    // the format known but the width 0.
    if (got < 0x40) return kind;
    std::array<unsigned char, 26> pe{};
    // Resetting the stream flags left by the first read lets seekg and the second read still be
    // tried; an offset past the end reads short and leaves bits at 0.
    file.clear();
    file.seekg(little32(head.data() + 0x3C));
    file.read(reinterpret_cast<char*>(pe.data()), pe.size());
    if (file.gcount() == static_cast<std::streamsize>(pe.size()) && pe[0] == 'P' && pe[1] == 'E' && pe[2] == 0 &&
        pe[3] == 0) {
        // Offset 24 lies past the 4-byte signature and the 20-byte file header, where the optional
        // header's magic begins.
        const std::uint16_t optionalMagic = little16(pe.data() + 24);
        kind.bits = optionalMagic == 0x10B ? 32 : optionalMagic == 0x20B ? 64 : 0;
    }
    return kind;
}

std::string foreignDescription(const BinaryKind& kind) {
    if (kind.format == BinaryFormat::kUnknown) return "";
    // A format mismatch is reported before any width check, so a 32-bit DLL on Linux gets only the
    // format sentence.
    if (kind.format != kNativeFormat)
        return std::string("a ") + systemName(kind.format) + "; this plughost loads " + kNativePlugins;
    // When bits is 0, as for a universal binary, no width complaint is made. For example, a 64-bit
    // Linux build given {kElf, 32} returns "a 32-bit Linux library; this plughost is 64-bit and
    // loads 64-bit Linux plug-ins (.so)".
    if (kind.bits != 0 && kind.bits != kNativeBits)
        return "a " + std::to_string(kind.bits) + "-bit " + systemName(kind.format) + "; this plughost is " +
               std::to_string(kNativeBits) + "-bit and loads " + std::to_string(kNativeBits) + "-bit " + kNativePlugins;
    return "";
}

}  // namespace zandrel::host
