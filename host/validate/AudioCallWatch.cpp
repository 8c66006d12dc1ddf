#include "AudioCallWatch.h"
#include "SanitizerBuild.h"

#include <atomic>
#include <cstddef>

#if !defined(ZANDREL_SANITIZED) && defined(__GLIBC__)
#define ZANDREL_REPLACE_LIBC 1
#include <dlfcn.h>
#include <pthread.h>
#endif

namespace zandrel::validate {
namespace {

std::atomic<std::uint64_t> allocations{0}, releases{0}, locks{0};

// Plain thread-locals with constant initialisers: readable from inside malloc
// without any allocation of their own.
thread_local bool watching = false;
thread_local bool paused = false;

}  // namespace

// Shared with the Windows import redirection.
void countAllocation() {
    if (watching && !paused) allocations.fetch_add(1, std::memory_order_relaxed);
}
void countRelease() {
    if (watching && !paused) releases.fetch_add(1, std::memory_order_relaxed);
}
void countLock() {
    if (watching && !paused) locks.fetch_add(1, std::memory_order_relaxed);
}

AudioCallCounts audioCallCounts() {
    return {allocations.load(std::memory_order_relaxed), releases.load(std::memory_order_relaxed),
            locks.load(std::memory_order_relaxed)};
}

AudioCallScope::AudioCallScope() { watching = true; }
AudioCallScope::~AudioCallScope() { watching = false; }

PauseWatch::PauseWatch() : was_(paused) { paused = true; }
PauseWatch::~PauseWatch() { paused = was_; }

bool insideAudioCall() { return watching && !paused; }

}  // namespace zandrel::validate

#if defined(ZANDREL_SANITIZED)
// The sanitizer owns malloc and the mutex functions; its allocation hooks see
// every allocation, operator new's included, but nothing shows a lock.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
namespace zandrel::validate {
namespace {
void onMalloc(const volatile void*, std::size_t) { countAllocation(); }
void onFree(const volatile void*) { countRelease(); }
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
}  // namespace

bool watchesAllocations() { return hooksInstalled; }
bool watchesLocks() { return false; }
std::string watchLimits() {
    return "built with a sanitizer, which owns malloc and the mutex functions: allocations are seen through its "
           "hooks, locks are not checked";
}
void watchModule(void*) {}
}  // namespace zandrel::validate

#elif defined(ZANDREL_REPLACE_LIBC)
// The program's own definitions come first in symbol lookup, so a plug-in's
// malloc, and the malloc under its operator new, reach these. glibc keeps its
// allocator reachable under the __libc_ names, reserved names being the C
// library's own. The parameters are named as the C library names them.
extern "C" {
// NOLINTBEGIN(bugprone-reserved-identifier)
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t nmemb, std::size_t size);
void* __libc_realloc(void* ptr, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* ptr);
// NOLINTEND(bugprone-reserved-identifier)

void* malloc(std::size_t size) noexcept {
    zandrel::validate::countAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t nmemb, std::size_t size) noexcept {
    zandrel::validate::countAllocation();
    return __libc_calloc(nmemb, size);
}
void* realloc(void* ptr, std::size_t size) noexcept {
    zandrel::validate::countAllocation();
    return __libc_realloc(ptr, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    zandrel::validate::countAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    zandrel::validate::countAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** memptr, std::size_t alignment, std::size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    zandrel::validate::countAllocation();
    void* p = __libc_memalign(alignment, size);
    if (!p) return 12;  // ENOMEM
    *memptr = p;
    return 0;
}
void free(void* ptr) noexcept {
    if (ptr) zandrel::validate::countRelease();
    __libc_free(ptr);
}
}

namespace {

template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Looked up at the first call: locks happen before static initialisers run.
template <class Function>
Function cached(std::atomic<Function>& slot, const char* name) {
    Function f = slot.load(std::memory_order_relaxed);
    if (!f) {
        f = next<Function>(name);
        slot.store(f, std::memory_order_relaxed);
    }
    return f;
}

}  // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    using Lock = int (*)(pthread_mutex_t*);
    static std::atomic<Lock> real{nullptr};
    zandrel::validate::countLock();
    return cached(real, "pthread_mutex_lock")(mutex);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept {
    using Lock = int (*)(pthread_rwlock_t*);
    static std::atomic<Lock> real{nullptr};
    zandrel::validate::countLock();
    return cached(real, "pthread_rwlock_rdlock")(lock);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept {
    using Lock = int (*)(pthread_rwlock_t*);
    static std::atomic<Lock> real{nullptr};
    zandrel::validate::countLock();
    return cached(real, "pthread_rwlock_wrlock")(lock);
}
}

namespace zandrel::validate {
bool watchesAllocations() { return true; }
bool watchesLocks() { return true; }
std::string watchLimits() { return ""; }
void watchModule(void*) {}
}  // namespace zandrel::validate

#elif !defined(_WIN32)
namespace zandrel::validate {
bool watchesAllocations() { return false; }
bool watchesLocks() { return false; }
std::string watchLimits() { return "this C library's malloc and mutex functions cannot be replaced"; }
void watchModule(void*) {}
}  // namespace zandrel::validate
#endif
