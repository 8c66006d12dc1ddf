// Programs and state: selecting and renaming programs, and restoring a saved
// chunk into a fresh instance.
#include "Counted.h"
#include "Harness.h"
#include "Workload.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zandrel::validate {
namespace {

// Programs are selected in shuffled order, so each is reached after varied predecessors. Each must
// then be what effGetProgram answers, have a name that reads, and give finite output for one
// block. The first failure ends the check.
void select(CheckContext& c) {
    auto instance = c.createStarted();
    if (instance->numPrograms() <= 0) c.skip("the plug-in has no programs");
    Audio audio(instance->numInputs(), instance->numOutputs(), c.largestBlock());
    // Below strictness 8, at most 128 programs are tried.
    const std::int32_t programs =
        c.strictness() >= 8 ? instance->numPrograms() : std::min(instance->numPrograms(), 128);
    std::vector<std::int32_t> order(static_cast<std::size_t>(programs));
    for (std::int32_t p = 0; p < programs; ++p) order[static_cast<std::size_t>(p)] = p;
    std::shuffle(order.begin(), order.end(), c.random());
    for (std::int32_t p : order) {
        instance->dispatch(effSetProgram, 0, p);
        const VstIntPtr current = instance->dispatch(effGetProgram);
        if (current != p) {
            c.fail("effSetProgram " + std::to_string(p) + " then effGetProgram answered " +
                   std::to_string(static_cast<long long>(current)));
            return;
        }
        instance->text(effGetProgramName);
        if (auto bad = processRandomBlocks(c, *instance, audio, 1, usesReplacing(*instance)); !bad.empty()) {
            c.fail("with program " + std::to_string(p) + ": " + bad);
            return;
        }
    }
    c.note(host::count(programs, "program") + " selected in random order");
}

void renameCheck(CheckContext& c) {
    auto instance = c.createStarted();
    if (instance->numPrograms() <= 0) c.skip("the plug-in has no programs");
    // All programs up to 128 at strictness 10, otherwise only program 0.
    const std::int32_t programs = c.strictness() >= 10 ? std::min(instance->numPrograms(), 128) : 1;
    for (std::int32_t p = 0; p < programs; ++p) {
        instance->dispatch(effSetProgram, 0, p);
        // The random number keeps a name that was stored earlier from matching by chance. The
        // longest is "Check 127 99999", 15 characters.
        const std::string name = "Check " + std::to_string(p) + " " + std::to_string(c.below(100000));
        // The buffer is zero-filled, so the copy needs no terminator of its own and the name stays
        // well inside 64 bytes.
        char text[64] = {};
        name.copy(text, name.size());
        instance->dispatch(effSetProgramName, 0, 0, text);
        const std::string back = instance->text(effGetProgramName);
        if (back != name) {
            c.strictWarn("effSetProgramName '" + name + "' on program " + std::to_string(p) +
                         ", then effGetProgramName gave '" + back + "'");
            return;
        }
    }
}

struct Chunk {
    std::vector<unsigned char> bytes;
};

// effGetChunk's index is 1 for the current program's chunk and 0 for the bank, and the plug-in
// sets `data`. A size of zero or less, null data, or more than 256 << 20 = 268,435,456 bytes
// aborts the check as a failure. The bytes are copied so the check holds its own chunk.
Chunk save(Instance& instance, bool preset) {
    void* data = nullptr;
    const VstIntPtr size = instance.dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    const std::string call = std::string("effGetChunk(") + (preset ? "program" : "bank") + ")";
    if (size <= 0 || !data)
        throw CheckAbort(Status::kFail, call + " answered " + std::to_string(static_cast<long long>(size)) +
                                            (data ? "" : " and no data"));
    if (size > (256 << 20))
        throw CheckAbort(Status::kFail, call + " answered " + std::to_string(static_cast<long long>(size)) + " bytes");
    Chunk chunk;
    chunk.bytes.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    return chunk;
}

// The chunk is taken by value, so the plug-in gets a pointer into a copy. Whatever it does to that
// buffer leaves the saved chunk intact for later restores.
void restoreInto(Instance& instance, Chunk chunk, bool preset) {
    instance.dispatch(effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(chunk.bytes.size()), chunk.bytes.data());
}

std::vector<float> parameters(Instance& instance) {
    std::vector<float> values;
    for (std::int32_t p = 0; p < instance.numParams(); ++p) values.push_back(instance.getParameter(p));
    return values;
}

std::vector<std::string> displays(Instance& instance) {
    std::vector<std::string> texts;
    for (std::int32_t p = 0; p < instance.numParams(); ++p) texts.push_back(instance.text(effGetParamDisplay, p));
    return texts;
}

void restore(CheckContext& c) {
    {
        auto probe = c.create();
        if (!(probe->record().flags & effFlagsProgramChunks))
            c.skip("the plug-in keeps no chunks (effFlagsProgramChunks is clear)");
    }
    const int cycles = c.scaled(1, 3, 20);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // At strictness 7 and above, odd cycles save the program chunk; every other cycle saves
        // the bank.
        const bool preset = c.strictness() >= 7 && cycle % 2 == 1;
        auto original = c.create();
        original->start(c.sampleRate(), c.largestBlock());
        const std::int32_t program = original->numPrograms() > 0 ? c.below(original->numPrograms()) : -1;
        const std::vector<float> settings = randomSettings(c, original->numParams());
        const Prepare asSaved = [&](Instance& i) {
            if (program >= 0) i.dispatch(effSetProgram, 0, program);
            applySettings(i, settings);
        };
        asSaved(*original);
        const Chunk chunk = save(*original, preset);
        // Values and display texts are read after saving, as the state the chunk must reproduce.
        const std::vector<float> expected = parameters(*original);
        const std::vector<std::string> shown = displays(*original);

        // Into a fresh instance, and back into the original after randomising it.
        auto fresh = c.create();
        fresh->start(c.sampleRate(), c.largestBlock());
        restoreInto(*fresh, chunk, preset);
        // Randomising the original first means its restore must actually change the parameters
        // back.
        applySettings(*original, randomSettings(c, original->numParams()));
        restoreInto(*original, chunk, preset);
        for (Instance* target : {fresh.get(), original.get()}) {
            const std::vector<float> got = parameters(*target);
            const std::vector<std::string> gotShown = displays(*target);
            for (std::size_t p = 0; p < got.size(); ++p) {
                // A stepped parameter may come back as its step: what it shows must be the same.
                if (std::fabs(got[p] - expected[p]) <= 1.0e-6f || gotShown[p] == shown[p]) continue;
                c.fail(std::string(target == fresh.get() ? "a fresh instance" : "the randomised instance") +
                       " given the " + std::to_string(chunk.bytes.size()) + "-byte chunk reads parameter " +
                       std::to_string(p) + " as " + describeFloat(got[p]) + " ('" + gotShown[p] + "'), saved as " +
                       describeFloat(expected[p]) + " ('" + shown[p] + "')");
                return;
            }
        }
        // The same sound: a fresh instance set up as the saved one was, and one given the chunk.
        const std::uint64_t seed = c.random()();
        // Four blocks of the largest size, capped at 512 frames.
        const std::vector<std::int32_t> blocks(4, std::min(c.largestBlock(), 512));
        const auto reference = renderFresh(c, asSaved, seed, blocks);
        // A plug-in that renders differently each time skips the sound comparison for this cycle
        // only; its parameters were already compared.
        if (compare(reference, renderFresh(c, asSaved, seed, blocks)).largest > 0.0) continue;  // not reproducible
        // The restored instance gets only the chunk, with no program selection or settings, so the
        // sound must come from the chunk alone.
        const auto restored = renderFresh(
            c, [&](Instance& i) { restoreInto(i, chunk, preset); }, seed, blocks);
        if (const Difference d = compare(reference, restored); d.largest > 0.0) {
            c.fail("a fresh instance given the chunk renders sample " + std::to_string(d.at) + " as " +
                   describeFloat(restored[d.at]) + " where the saved settings give " + describeFloat(reference[d.at]));
            return;
        }
    }
    c.note(std::to_string(cycles) + " save, randomise and restore cycles");
}

}  // namespace

// The three program and state checks, each pairing a name and description with the function above.
std::vector<Check> programChecks() {
    return {
        {"programs.select",
         "every program selected in random order: effGetProgram answers it, its name reads, the output stays "
         "finite",
         1, nullptr, false, select},
        {"programs.rename", "effSetProgramName then effGetProgramName gives the new name (every program at 10)", 1,
         "a name that does not round-trip", false, renameCheck},
        {"state.restore",
         "for a plug-in that keeps chunks: effGetChunk, then effSetChunk into a fresh instance and into the "
         "randomised original, gives the saved parameters, and the fresh one renders what the saved settings render "
         "(program chunks too from strictness 7)",
         1, nullptr, false, restore},
    };
}

}  // namespace zandrel::validate
