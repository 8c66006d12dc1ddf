/*
 * Formats codes as hexadecimal text and reads files whole, turning a failure to open or read into
 * ToolError(kFileMissing).
 */
#include "Text.h"

#include "ToolError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zandrel::tool {

std::string hexCode(std::int32_t value) {
    char text[16];
    // The cast to unsigned makes a negative code print as its 32-bit pattern, e.g. -1 as
    // 0xFFFFFFFF; the 16 bytes hold those ten characters and the null.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string readWholeFile(const std::string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw ToolError(ExitCode::kFileMissing, "cannot read " + path + ": " + std::strerror(errno));
    std::string content;
    char buffer[1 << 14];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get())) content.append(buffer, got);
    // fread returns 0 both at the end and on an error; ferror tells the two apart.
    if (std::ferror(file.get())) throw ToolError(ExitCode::kFileMissing, "cannot read " + path);
    return content;
}

}  // namespace zandrel::tool
