// Counts allocations, releases and mutex locks that happen on a thread while
// it is inside one of the plug-in's audio calls (processing and the parameter
// entries). The counting replaces malloc, free and pthread_mutex_lock in the
// validator's process where the platform allows it.
#pragma once

#include <cstdint>
#include <string>

namespace zandrel::validate {

struct AudioCallCounts {
    std::uint64_t allocations = 0;  // malloc, calloc, realloc, aligned allocations (operator new included)
    std::uint64_t releases = 0;     // free (operator delete included)
    std::uint64_t locks = 0;        // pthread_mutex_lock, pthread_rwlock_rdlock and _wrlock

    friend AudioCallCounts operator-(const AudioCallCounts& a, const AudioCallCounts& b) {
        return {a.allocations - b.allocations, a.releases - b.releases, a.locks - b.locks};
    }
};

// Totals since the process started, counted only inside audio calls.
AudioCallCounts audioCallCounts();

// What this build can see; the reason for what it cannot.
bool watchesAllocations();
bool watchesLocks();
std::string watchLimits();

// On Windows, where nothing can be replaced process-wide, the plug-in's own
// imports of the C runtime's allocator and the lock functions are redirected.
void watchModule(void* moduleHandle);

// Marks the calling thread as inside an audio call for the scope's life.
class AudioCallScope {
public:
    AudioCallScope();
    ~AudioCallScope();
    AudioCallScope(const AudioCallScope&) = delete;
    AudioCallScope& operator=(const AudioCallScope&) = delete;
};

// The host callback and the validator's own work inside an audio call are not
// the plug-in's: they pause the counting.
class PauseWatch {
public:
    PauseWatch();
    ~PauseWatch();
    PauseWatch(const PauseWatch&) = delete;
    PauseWatch& operator=(const PauseWatch&) = delete;

private:
    bool was_;
};

// Whether the calling thread is inside an audio call (and not paused).
bool insideAudioCall();

}  // namespace zandrel::validate
