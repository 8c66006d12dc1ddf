// Seeds of the randomised tests. Each test draws its seed here and traces it,
// so a failure prints the seed, and ZANDREL_SEED=<seed> replays it: the
// variable replaces every seed, fixed or fresh.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

namespace zandrel::test {

// ZANDREL_SEED as a number (decimal, or hexadecimal with 0x), if it is set.
inline std::optional<std::uint32_t> seedFromEnvironment() {
    const char* text = std::getenv("ZANDREL_SEED");
    if (text == nullptr || *text == '\0') return std::nullopt;
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0));
}

// The test's own fixed seed, unless ZANDREL_SEED replaces it.
inline std::uint32_t fixedSeed(std::uint32_t seed) { return seedFromEnvironment().value_or(seed); }

// A new seed on every run, unless ZANDREL_SEED replaces it.
inline std::uint32_t freshSeed() { return seedFromEnvironment().value_or(std::random_device{}()); }

// The line a failing assertion prints with its message.
inline std::string seedTrace(std::uint32_t seed) { return "replay with ZANDREL_SEED=" + std::to_string(seed); }

}  // namespace zandrel::test

// Traces the seed for every assertion that fails in the rest of the scope.
#define ZANDREL_TRACE_SEED(seed) SCOPED_TRACE(::zandrel::test::seedTrace(seed))
