/*
 * Allocates a text buffer whose last usable byte lies right before a no-access page and fills it
 * with kPattern. It measures how far a plug-in wrote by finding the last byte that differs from
 * the pattern. The constructor rounds the size up to whole pages, maps one extra page and protects
 * it, and places start_ so that exactly size bytes precede that page.
 */
#include "GuardedText.h"

#include <cstdio>
#include <cstring>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zandrel::validate {
namespace {

std::size_t pageSize() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

}  // namespace

GuardedText::GuardedText(std::size_t size) : size_(size) {
    const std::size_t page = pageSize();
    // Example: with a page of 4096 and a size of 256, usable is 4096, mapped_ is 8192, and start_
    // is mapping_ + 3840.
    const std::size_t usable = (size + page - 1) / page * page;
    mapped_ = usable + page;
#if defined(_WIN32)
    mapping_ = static_cast<char*>(VirtualAlloc(nullptr, mapped_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!mapping_) throw std::bad_alloc();
    DWORD old = 0;
    VirtualProtect(mapping_ + usable, page, PAGE_NOACCESS, &old);
#else
    void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    mapping_ = static_cast<char*>(p);
    mprotect(mapping_ + usable, page, PROT_NONE);
#endif
    start_ = mapping_ + usable - size_;
    reset();
}

GuardedText::~GuardedText() {
#if defined(_WIN32)
    VirtualFree(mapping_, 0, MEM_RELEASE);
#else
    munmap(mapping_, mapped_);
#endif
}

void GuardedText::reset() { std::memset(start_, kPattern, size_); }

char* GuardedText::placeAtEnd(const std::string& text) {
    reset();
    // The text must be shorter than size(); its terminator lands on the last byte before the page.
    char* at = start_ + size_ - text.size() - 1;
    std::memcpy(at, text.c_str(), text.size() + 1);
    return at;
}

std::size_t GuardedText::writtenExtent() const {
    // A written byte equal to kPattern cannot be told apart from an untouched one.
    for (std::size_t i = size_; i > 0; --i)
        if (static_cast<unsigned char>(start_[i - 1]) != kPattern) return i;
    return 0;
}

bool GuardedText::terminated() const {
    const std::size_t extent = writtenExtent();
    return std::memchr(start_, 0, extent) != nullptr;
}

std::string GuardedText::text() const {
    const std::size_t extent = writtenExtent();
    const void* zero = std::memchr(start_, 0, extent);
    const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - start_) : extent;
    std::string out;
    // Printable ASCII is kept and other bytes become \xNN. Output stops once it holds 80
    // characters, and "..." marks that bytes were left out.
    for (std::size_t i = 0; i < n && out.size() < 80; ++i) {
        const auto ch = static_cast<unsigned char>(start_[i]);
        if (ch >= 32 && ch < 127) {
            out += static_cast<char>(ch);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", ch);
            out += hex;
        }
    }
    if (n > out.size() && out.size() >= 80) out += "...";
    return out;
}

}  // namespace zandrel::validate
