// Small pieces of the tool's English: counts with their nouns.
#pragma once

#include <cstdint>
#include <string>

namespace zandrel::tool {

// "1 channel", "2 channels", "0 inputs"; `plural` for nouns that do not take an s.
std::string count(std::int64_t n, const std::string& singular, const std::string& plural = "");

}  // namespace zandrel::tool
