// Base64 (RFC 4648, with padding) for binary data inside JSON documents.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zandrel::tool {

std::string toBase64(const std::vector<unsigned char>& bytes);
// Nothing for text that is not canonical base64 (wrong length, a foreign
// character, padding in the middle, or stray bits in the last character).
std::optional<std::vector<unsigned char>> fromBase64(const std::string& text);

}  // namespace zandrel::tool
