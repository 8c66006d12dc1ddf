// A value formatter's text, written into a guarded buffer of the nine bytes a
// caller must provide; the test fails when the text is not terminated inside
// the buffer or the guards change.
#pragma once

#include "core/numeric/ValueText.h"
#include "tests/support/GuardedBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zandrel::test {

template <class Format>
std::string formatted(Format format) {
    GuardedBuffer<char> text(valueText::kValueTextBytes, '#', '\x5A');
    format(text.data());
    EXPECT_TRUE(text.guardsIntact()) << "wrote outside the nine bytes";
    const void* end = std::memchr(text.data(), '\0', text.size());
    EXPECT_NE(end, nullptr) << "no terminator within the nine bytes";
    return end ? std::string(text.data()) : std::string(text.data(), text.size());
}

}  // namespace zandrel::test
