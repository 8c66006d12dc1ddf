// Real-time safety: after a warm-up, the audio calls allocate nothing, free
// nothing and take no lock.
#include "AudioCallWatch.h"
#include "Counted.h"
#include "Harness.h"
#include "Workload.h"

#include <map>

namespace zandrel::validate {
namespace {

// Allocation, release and lock totals for one entry, summed over the measured blocks.
struct Tally {
    AudioCallCounts counts;
    std::string example;  // the first call that did it
};

// Runs the audio calls a host makes per block and counts what each entry did.
std::map<std::string, Tally> measure(CheckContext& c) {
    auto instance = c.createStarted();
    Audio audio(instance->numInputs(), instance->numOutputs(), c.largestBlock());
    const bool replacing = usesReplacing(*instance);
    const std::int32_t params = instance->numParams();
    std::map<std::string, Tally> tallies;
    // Counts what one call did as the difference of the global counters around it, adding it to
    // that entry's tally.
    auto counted = [&](const char* entry, auto&& call) {
        const AudioCallCounts before = audioCallCounts();
        call();
        const AudioCallCounts d = audioCallCounts() - before;
        Tally& t = tallies[entry];
        if ((d.allocations || d.releases || d.locks) && t.example.empty()) t.example = c.lastCall();
        t.counts.allocations += d.allocations;
        t.counts.releases += d.releases;
        t.counts.locks += d.locks;
    };
    // The first 4 blocks warm up. At block 4 the tallies are cleared, so only later calls count.
    // Example: 64 measured blocks make 68 iterations, of which the last 64 are counted.
    const int warmUp = 4, blocks = c.scaled(16, 64, 256);
    for (int b = 0; b < warmUp + blocks; ++b) {
        if (b == warmUp) tallies.clear();
        // Every third block is full size; the others have a random 1 to largest frames.
        const std::int32_t frames = b % 3 == 0 ? c.largestBlock() : 1 + c.below(c.largestBlock());
        audio.fillInputs(c.random(), frames);
        if (params > 0) {
            // One random parameter is set and read back each block.
            const auto p = c.below(params);
            const float value = c.uniform();
            counted("setParameter", [&] { instance->setParameter(p, value); });
            counted("getParameter", [&] { instance->getParameter(p); });
        }
        if (replacing)
            counted("processReplacing", [&] { instance->processReplacing(audio.inputs(), audio.outputs(), frames); });
        if (offersAccumulating(*instance))
            counted("process", [&] { instance->process(audio.inputs(), audio.outputs(), frames); });
    }
    return tallies;
}

// Without allocation watching, the check is skipped with watchLimits' text as the reason. Any
// limits it reports are noted, and each entry that allocated or freed fails once.
void allocation(CheckContext& c) {
    if (!watchesAllocations()) c.skip(watchLimits());
    if (!watchLimits().empty()) c.note(watchLimits());
    for (const auto& [entry, t] : measure(c))
        if (t.counts.allocations || t.counts.releases)
            c.fail(entry + " allocated " + host::count(t.counts.allocations, "time") + " and freed " +
                   host::count(t.counts.releases, "time") + " after the warm-up, first in " + t.example);
}

void locks(CheckContext& c) {
    // Without lock watching, the check is skipped with watchLimits' text as the reason. Each entry
    // that took a lock fails once, naming its first such call.
    if (!watchesLocks()) c.skip(watchLimits());
    if (!watchLimits().empty()) c.note(watchLimits());
    for (const auto& [entry, t] : measure(c))
        if (t.counts.locks)
            c.fail(entry + " took a lock " + host::count(t.counts.locks, "time") + " after the warm-up, first in " +
                   t.example);
}

}  // namespace

std::vector<Check> realTimeChecks() {
    return {
        {"realtime.allocation",
         "after a warm-up, processReplacing, process, setParameter and getParameter allocate and free nothing", 1,
         nullptr, false, allocation},
        {"realtime.locks", "after a warm-up, processReplacing, process, setParameter and getParameter take no mutex", 1,
         nullptr, false, locks},
    };
}

}  // namespace zandrel::validate
