// A count with its noun, as the host's messages print them.
#pragma once

#include <concepts>
#include <string>

namespace zandrel::host {

// "1 channel", "2 channels", "0 inputs"; `plural` for nouns that do not take an s.
inline std::string count(std::integral auto n, const std::string& singular, const std::string& plural = "") {
    return std::to_string(n) + " " + (n == 1 ? singular : plural.empty() ? singular + "s" : plural);
}

}  // namespace zandrel::host
