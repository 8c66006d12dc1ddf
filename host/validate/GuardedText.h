// A text buffer for the plug-in to write into (or read from) that ends at an
// unreadable page: guard bytes show a write past the nominal capacity, and a
// write or read past the whole buffer stops at the page.
#pragma once

#include <cstddef>
#include <string>

namespace zandrel::validate {

class GuardedText {
public:
    static constexpr unsigned char kPattern = 0xA5;
    // `size` bytes usable in front of the unreadable page.
    explicit GuardedText(std::size_t size = 256);
    ~GuardedText();
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    char* data() { return start_; }
    std::size_t size() const { return size_; }
    // Every byte back to the pattern.
    void reset();
    // The text with its terminator as the last byte before the page; returns its start.
    char* placeAtEnd(const std::string& text);

    // One past the last byte that no longer holds the pattern; 0 when untouched.
    std::size_t writtenExtent() const;
    // Whether a terminator lies within the written bytes.
    bool terminated() const;
    // The text up to its terminator (or the written bytes), printable.
    std::string text() const;

private:
    char* mapping_ = nullptr;
    std::size_t mapped_ = 0;
    char* start_ = nullptr;
    std::size_t size_;
};

}  // namespace zandrel::validate
