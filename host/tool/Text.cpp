#include "Text.h"

namespace zandrel::tool {

std::string count(std::int64_t n, const std::string& singular, const std::string& plural) {
    const std::string& noun = n == 1 ? singular : plural.empty() ? singular + "s" : plural;
    return std::to_string(n) + " " + noun;
}

}  // namespace zandrel::tool
