// The replacement functions and hooks behind AllocationCounter.h. Each one
// counts and forwards, so the program behaves as it would without them.
#include "tests/support/AllocationCounter.h"
#include "host/SanitizerBuild.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// A sanitizer owns malloc and the mutex functions; it reports allocations
// through its own hooks. Plain glibc builds replace the functions themselves.
#if !defined(ZANDREL_SANITIZED) && defined(__GLIBC__)
#define ZANDREL_GLIBC_HOOKS 1
#include <dlfcn.h>
#include <pthread.h>
#endif

namespace {

// Relaxed increments are enough here, because only the totals are read and nothing else is ordered
// by them.
std::atomic<std::uint64_t> newCount{0}, deleteCount{0}, mallocCount{0}, freeCount{0}, lockCount{0};

void count(std::atomic<std::uint64_t>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }

// A zero size is turned into 1. malloc(0) may return null, which would read as failure and throw,
// while new(0) must give a distinct pointer.
void* allocate(std::size_t size) noexcept {
    count(newCount);
    // Because this goes through std::malloc, in the glibc build each new also counts once in
    // mallocCount.
    return std::malloc(size != 0 ? size : 1);
}

void* allocateOrThrow(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}

// Over-allocates and keeps malloc's own address just below the aligned block.
void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    count(newCount);
    const auto align = static_cast<std::size_t>(alignment);
    // The extra align + sizeof(void*) bytes leave room to round up and store malloc's address. For
    // example, raw 0x1008 with 8-byte pointers and alignment 64 gives (0x1008 + 8 + 63) & ~63 =
    // 0x1040. The raw address is then stored at 0x1038, which is still inside the allocation.
    void* raw = std::malloc(size + align + sizeof(void*));
    if (!raw) return nullptr;
    const std::uintptr_t address = (reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*) + align - 1) & ~(align - 1);
    void** block = reinterpret_cast<void**>(address);
    block[-1] = raw;
    return block;
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
    if (void* p = allocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}

// Deleting null is neither counted nor forwarded.
void release(void* p) noexcept {
    if (!p) return;
    count(deleteCount);
    std::free(p);
}

void releaseAligned(void* p) noexcept {
    if (!p) return;
    count(deleteCount);
    // This reads the address stored just below the block, so it must only get pointers from
    // allocateAligned.
    std::free(static_cast<void**>(p)[-1]);
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}

// The sized and nothrow forms ignore their extra argument; only the alignment decides which
// release is used.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }

#if defined(ZANDREL_SANITIZED)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace {

void onMalloc(const volatile void*, std::size_t) { count(mallocCount); }
void onFree(const volatile void*) { count(freeCount); }

// Installed while static objects are initialised, so allocations made earlier are not counted. A
// zero return leaves observesMalloc false.
const bool mallocHooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

}  // namespace
#elif defined(ZANDREL_GLIBC_HOOKS)
// glibc's own entry points stay reachable under these names, so the
// replacements can forward without looking anything up.
// NOLINTBEGIN(bugprone-reserved-identifier): the names are glibc's.
extern "C" {
// glibc's own allocator entries: the replacements below reach them directly instead of through
// dlsym.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) noexcept {
    count(mallocCount);
    return __libc_malloc(size);
}

void* calloc(std::size_t nmemb, std::size_t size) noexcept {
    count(mallocCount);
    return __libc_calloc(nmemb, size);
}

void* realloc(void* ptr, std::size_t size) noexcept {
    count(mallocCount);
    return __libc_realloc(ptr, size);
}

void free(void* ptr) noexcept {
    // As with release, freeing null is forwarded but not counted.
    if (ptr) count(freeCount);
    __libc_free(ptr);
}
// NOLINTEND(bugprone-reserved-identifier)

// Looked up at the first lock rather than at start-up: locks happen before
// this file's initializers run.
int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    using LockFunction = int (*)(pthread_mutex_t*);
    // If two threads race on the first lock, both look the function up and store the same address.
    static std::atomic<LockFunction> next{nullptr};
    LockFunction lock = next.load(std::memory_order_relaxed);
    if (!lock) {
        lock = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        next.store(lock, std::memory_order_relaxed);
    }
    // The lock is counted before it is taken, so a call that blocks is still counted.
    count(lockCount);
    return lock(mutex);
}
}
#endif

namespace zandrel::test {

// Each counter is loaded on its own, so with other threads running the five values need not come
// from one instant.
ResourceCounts resourceCounts() {
    return {newCount.load(std::memory_order_relaxed), deleteCount.load(std::memory_order_relaxed),
            mallocCount.load(std::memory_order_relaxed), freeCount.load(std::memory_order_relaxed),
            lockCount.load(std::memory_order_relaxed)};
}

bool observesMalloc() {
#if defined(ZANDREL_SANITIZED)
    return mallocHooksInstalled;
#elif defined(ZANDREL_GLIBC_HOOKS)
    return true;
#else
    return false;
#endif
}

// Locks are seen only in the glibc build; a sanitizer build answers false here even when its
// malloc hooks are installed.
bool observesLocks() {
#if defined(ZANDREL_GLIBC_HOOKS)
    return true;
#else
    return false;
#endif
}

}  // namespace zandrel::test
