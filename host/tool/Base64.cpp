/*
 * Encodes bytes as standard Base64 with '=' padding and decodes such text back, refusing anything
 * malformed. kValues is the reverse of kAlphabet, built at compile time, with -1 for every byte
 * outside the alphabet.
 */
#include "Base64.h"

#include <array>
#include <cstdint>

namespace zandrel::tool {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> kValues = [] {
    std::array<int, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = i;
    return values;
}();

}  // namespace

std::string toBase64(const std::vector<unsigned char>& bytes) {
    std::string text;
    // Every 3 bytes, rounded up, become 4 characters, so 4 bytes reserve 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (n > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
        if (n > 2) group |= bytes[i + 2];
        // A group of n bytes yields n+1 alphabet characters, then '=' up to 4: one byte gives 2
        // characters and "==".
        for (std::size_t k = 0; k < 4; ++k) text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return text;
}

std::optional<std::vector<unsigned char>> fromBase64(const std::string& text) {
    // Only whole 4-character groups pass, so unpadded text is refused; empty text gives an empty
    // vector.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::size_t padding = 0;
        // Padding counts only in the last group; a '=' anywhere else maps to -1 in kValues and
        // fails.
        if (last) padding = text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            if (k >= 4 - padding) continue;
            const int value = kValues[static_cast<unsigned char>(text[i + k])];
            if (value < 0) return std::nullopt;
            group |= static_cast<std::uint32_t>(value) << (18 - 6 * k);
        }
        // The bits the padding leaves over must be zero: one text per byte string.
        if ((padding == 1 && (group & 0xFF)) || (padding == 2 && (group & 0xFFFF))) return std::nullopt;
        bytes.push_back(static_cast<unsigned char>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<unsigned char>(group >> 8));
        if (padding < 1) bytes.push_back(static_cast<unsigned char>(group));
    }
    return bytes;
}

}  // namespace zandrel::tool
