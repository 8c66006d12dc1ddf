// Windows has no process-wide symbol replacement: instead, the plug-in's own
// import table is pointed at counting wrappers for the C runtime's allocator,
// the heap functions and the lock functions. Allocations and locks made inside
// other libraries the plug-in calls, or through functions it looks up at run
// time, are not seen.
#include "AudioCallWatch.h"

#include <windows.h>

#include <cstring>

namespace zandrel::validate {

// Each wrapper below calls one of these before forwarding; they take no argument, so a wrapper
// passes on nothing about the call except that it happened.
void countAllocation();
void countRelease();
void countLock();

namespace {

using Malloc = void*(__cdecl*)(std::size_t);
using Calloc = void*(__cdecl*)(std::size_t, std::size_t);
using Realloc = void*(__cdecl*)(void*, std::size_t);
using Free = void(__cdecl*)(void*);
using AlignedMalloc = void*(__cdecl*)(std::size_t, std::size_t);
using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapReAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);
using HeapFreeFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
using EnterFn = void(WINAPI*)(LPCRITICAL_SECTION);
using SrwFn = void(WINAPI*)(PSRWLOCK);
using WaitFn = DWORD(WINAPI*)(HANDLE, DWORD);

// Each holds what an import slot pointed to before its first patch, and stays null until
// watchModule finds a matching import. Once set it is never overwritten, so a second module's slot
// forwards to the first value found.
Malloc realMalloc;
Calloc realCalloc;
Realloc realRealloc;
Free realFree;
AlignedMalloc realAlignedMalloc;
Free realAlignedFree;
HeapAllocFn realHeapAlloc;
HeapReAllocFn realHeapReAlloc;
HeapFreeFn realHeapFree;
EnterFn realEnter;
SrwFn realSrwExclusive;
SrwFn realSrwShared;
WaitFn realWait;

// Every wrapper counts first and then forwards its arguments unchanged, returning the real result.
// watchModule stores the real pointer before it writes a wrapper into a slot, so the real pointer
// is set before any wrapper can run.
void* __cdecl countingMalloc(std::size_t size) {
    countAllocation();
    return realMalloc(size);
}
void* __cdecl countingCalloc(std::size_t n, std::size_t size) {
    countAllocation();
    return realCalloc(n, size);
}
void* __cdecl countingRealloc(void* p, std::size_t size) {
    countAllocation();
    return realRealloc(p, size);
}
// Freeing null is not counted, as it releases nothing; realloc above counts as one allocation
// whatever its arguments.
void __cdecl countingFree(void* p) {
    if (p) countRelease();
    realFree(p);
}
void* __cdecl countingAlignedMalloc(std::size_t size, std::size_t alignment) {
    countAllocation();
    return realAlignedMalloc(size, alignment);
}
void __cdecl countingAlignedFree(void* p) {
    if (p) countRelease();
    realAlignedFree(p);
}
LPVOID WINAPI countingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    countAllocation();
    return realHeapAlloc(heap, flags, size);
}
LPVOID WINAPI countingHeapReAlloc(HANDLE heap, DWORD flags, LPVOID p, SIZE_T size) {
    countAllocation();
    return realHeapReAlloc(heap, flags, p, size);
}
// As with free, a null block is forwarded but not counted.
BOOL WINAPI countingHeapFree(HANDLE heap, DWORD flags, LPVOID p) {
    if (p) countRelease();
    return realHeapFree(heap, flags, p);
}
// The lock wrappers count before calling, so an acquisition that blocks, or a wait that times out,
// is still counted once.
void WINAPI countingEnter(LPCRITICAL_SECTION section) {
    countLock();
    realEnter(section);
}
void WINAPI countingSrwExclusive(PSRWLOCK lock) {
    countLock();
    realSrwExclusive(lock);
}
void WINAPI countingSrwShared(PSRWLOCK lock) {
    countLock();
    realSrwShared(lock);
}
DWORD WINAPI countingWait(HANDLE handle, DWORD ms) {
    countLock();
    return realWait(handle, ms);
}

// One import to intercept: its exact name, the wrapper to put in its slot, and the address of the
// variable that receives the slot's previous value.
struct Redirect {
    const char* name;
    void* wrapper;
    void** real;
};

// Taking wrapper and real as the same F makes a wrapper whose signature differs from its
// real-pointer variable fail to compile, before both are erased to void pointers.
template <class F>
Redirect redirect(const char* name, F wrapper, F& real) {
    return {name, reinterpret_cast<void*>(wrapper), reinterpret_cast<void**>(&real)};
}

// A function-local static, built on the first call; count comes out as 13, one per intercepted
// import.
const Redirect* redirects(std::size_t& count) {
    static const Redirect table[] = {
        redirect("malloc", &countingMalloc, realMalloc),
        redirect("calloc", &countingCalloc, realCalloc),
        redirect("realloc", &countingRealloc, realRealloc),
        redirect("free", &countingFree, realFree),
        redirect("_aligned_malloc", &countingAlignedMalloc, realAlignedMalloc),
        redirect("_aligned_free", &countingAlignedFree, realAlignedFree),
        redirect("HeapAlloc", &countingHeapAlloc, realHeapAlloc),
        redirect("HeapReAlloc", &countingHeapReAlloc, realHeapReAlloc),
        redirect("HeapFree", &countingHeapFree, realHeapFree),
        redirect("EnterCriticalSection", &countingEnter, realEnter),
        redirect("AcquireSRWLockExclusive", &countingSrwExclusive, realSrwExclusive),
        redirect("AcquireSRWLockShared", &countingSrwShared, realSrwShared),
        redirect("WaitForSingleObject", &countingWait, realWait),
    };
    count = sizeof table / sizeof table[0];
    return table;
}

// The pointer-sized slot is made writable, written and given back its old protection. If the first
// VirtualProtect fails, the slot keeps its old value and nothing reports it.
void patch(void** slot, void* value) {
    DWORD old = 0;
    if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old)) return;
    *slot = value;
    VirtualProtect(slot, sizeof(void*), old, &old);
}

}  // namespace

// Walks the loaded image: the DOS header, then the NT headers at e_lfanew, then the import
// directory. Each import descriptor is read until one has a zero Name. In each descriptor, the
// name array (OriginalFirstThunk) and the bound-address array (FirstThunk) run in parallel, so
// entry k of one names entry k of the other.
void watchModule(void* moduleHandle) {
    auto* base = static_cast<unsigned char*>(moduleHandle);
    if (!base) return;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return;
    std::size_t count = 0;
    const Redirect* table = redirects(count);
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        if (d->OriginalFirstThunk == 0) continue;  // no names to match by
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        // Both arrays advance together and stop at the zero entry that ends the name array;
        // imports by ordinal carry no name and are passed over.
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const char* name = reinterpret_cast<const char*>(byName->Name);
            for (std::size_t i = 0; i < count; ++i) {
                if (std::strcmp(name, table[i].name) != 0) continue;
                void** slot = reinterpret_cast<void**>(&slots->u1.Function);
                // A slot that already holds the wrapper is left alone. Without this, watching a
                // module twice would store the wrapper as its own real function, and each call
                // would recurse.
                if (*slot == table[i].wrapper) break;
                if (!*table[i].real) *table[i].real = *slot;
                patch(slot, table[i].wrapper);
                break;
            }
        }
    }
}

// Both kinds are watched on this platform; watchLimits states what stays out of view.
bool watchesAllocations() { return true; }
bool watchesLocks() { return true; }
std::string watchLimits() {
    return "only the plug-in library's own imports of the C runtime's allocator, the heap functions, critical "
           "sections, slim reader/writer locks and WaitForSingleObject are watched";
}

}  // namespace zandrel::validate
