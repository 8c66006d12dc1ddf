// Threads: parameter calls from a second thread while the first processes.
#include "Counted.h"
#include "Harness.h"
#include "Workload.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace zandrel::validate {
namespace {

// Runs processing on this thread against random parameter calls from a second thread for a fixed
// time, then fails if any block came back bad.
void parameterRace(CheckContext& c) {
    auto instance = c.createStarted();
    if (instance->numParams() == 0) c.skip("the plug-in has no parameters");
    // 50 ms, 250 ms or 1 s, as scaled chooses by strictness.
    const auto duration = std::chrono::milliseconds(c.scaled(50, 250, 1000));
    std::atomic<bool> stop{false};
    std::atomic<long> changes{0};
    // The second thread's generator is seeded from the check's own stream, so a replay draws the
    // same parameter sequence, though its interleaving with processing can differ.
    const std::uint64_t seed = c.random()();
    const std::int32_t params = instance->numParams();
    AEffect* record = &instance->record();
    // The second thread calls the record directly: the trace belongs to the audio thread.
    std::thread other([&] {
        std::mt19937_64 random(seed);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        char text[512];
        // Relaxed loads suffice because stop only ends the loop and carries no other data.
        while (!stop.load(std::memory_order_relaxed)) {
            const auto p = static_cast<std::int32_t>(random() % static_cast<std::uint64_t>(params));
            record->setParameter(record, p, value(random));
            record->getParameter(record, p);
            record->dispatcher(record, effGetParamDisplay, p, 0, text, 0.0f);
            changes.fetch_add(1, std::memory_order_relaxed);
        }
    });
    Audio audio(instance->numInputs(), instance->numOutputs(), c.largestBlock());
    const auto end = std::chrono::steady_clock::now() + duration;
    long blocks = 0;
    std::string bad;
    // One block at a time, so both the deadline and the first bad block are noticed promptly.
    while (std::chrono::steady_clock::now() < end && bad.empty()) {
        bad = processRandomBlocks(c, *instance, audio, 1, usesReplacing(*instance));
        ++blocks;
    }
    stop = true;
    // The thread is joined before anything else because it uses this function's locals by
    // reference, and a joinable std::thread destroyed on leaving would terminate the process.
    other.join();
    if (!bad.empty()) c.fail("while another thread changed parameters: " + bad);
    c.note(host::count(blocks, "block") + " against " + host::count(changes.load(), "parameter change") + " in " +
           std::to_string(duration.count()) + " ms");
}

}  // namespace

std::vector<Check> threadChecks() {
    return {
        {"threads.parameter-race",
         "setParameter, getParameter and effGetParamDisplay from a second thread while the first processes "
         "(50 ms at strictness 1 to 1 s at 10): no crash, no deadlock, finite output",
         2, nullptr, false, parameterRace},
    };
}

}  // namespace zandrel::validate
