// Factory programs, program numbers and names, and what each program sounds
// like through the built library against the reference kernel.
#include "tests/support/EffectProbe.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/InputPool.h"
#include "tests/support/KernelChecks.h"
#include "tests/support/ReferenceKernel.h"
#include "tests/support/Seed.h"
#include "tests/support/TestPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zandrel::test {
namespace {

// A readable page followed by one that faults on any access, so that text
// ending at the boundary shows a read past its last byte as a crash.
class PageEdge {
public:
    // Checks what the factory programs write, how program numbers and names are kept, and what
    // each program sounds like. EffectProbe gives a linked effect with its fields readable, and
    // observed() snapshots them as an EffectState. expectedAfter derives the state a program
    // should leave from kPrograms and the prior snapshot, and kBefores supply prior states that
    // differ from what the programs write. PageEdge puts host text against a page that faults on
    // access, proving the name reading stays bounded. The loaded library is compared against the
    // same expectations, and its processReplacing output is compared bit for bit with
    // referenceSample.
    PageEdge() {
#ifdef _WIN32
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        // Two pages are reserved and committed read-write; the second is then made inaccessible.
        base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD previous = 0;
        // ok_ is true only if both the allocation and the protection change succeeded.
        ok_ = base_ != nullptr && VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &previous);
#else
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* mapped = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // mmap reports failure with MAP_FAILED, not null, so it is mapped to null here to match
        // the Windows branch.
        base_ = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
        ok_ = base_ != nullptr && mprotect(base_ + page_, page_, PROT_NONE) == 0;
#endif
    }
    ~PageEdge() {
#ifdef _WIN32
        // MEM_RELEASE with size 0 frees the whole region VirtualAlloc returned.
        if (base_) VirtualFree(base_, 0, MEM_RELEASE);
#else
        // Unmaps both pages, the inaccessible one included.
        if (base_) munmap(base_, 2 * page_);
#endif
    }
    // Copying would release the same mapping twice.
    PageEdge(const PageEdge&) = delete;
    PageEdge& operator=(const PageEdge&) = delete;

    // Callers must check this before placeAtEnd, which uses base_ unchecked.
    bool ok() const { return ok_; }
    // Copies bytes so that the last one is the last readable byte.
    char* placeAtEnd(const char* bytes, std::size_t count) {
        // The copy ends at the last readable byte; count must not exceed one page. "Hi" with its
        // terminator takes the last three bytes.
        char* start = base_ + page_ - count;
        std::memcpy(start, bytes, count);
        return start;
    }

private:
    // The system page size.
    std::size_t page_ = 0;
    // Start of the two-page mapping, or null when allocation failed.
    char* base_ = nullptr;
    bool ok_ = false;
};

// A name that fills the program name buffer with its terminator.
constexpr char kLongestName[] = "abcdefghijklmnopqrstuvwxyz01234";
// 31 letters and digits plus the terminator make 32 bytes, so this holds only if the program name
// buffer is 32 bytes.
static_assert(sizeof kLongestName == kVstMaxProgNameLen);
// The same 31 characters without the terminator.
const std::string kThirtyOne = kLongestName;

// Fields a factory program leaves as they were.
enum Kept : unsigned { kKeepsMask = 1, kKeepsBitCount = 2, kKeepsStream = 4, kKeepsGate = 8 };

// What a factory program writes; kept marks the fields it leaves as they were. Gains are in the
// order wet, dry, master.
struct ProgramRow {
    const char* name;
    std::int32_t operation;
    std::uint16_t mask;
    std::int8_t bitCount;
    std::int32_t streamMode;
    std::uint8_t zeroCorrect;
    float wet, dry, master;
    unsigned kept;
};

// Indexed by program number. For example, program 4 writes shift operation 4 and a bit count of 1,
// but keeps the mask, stream mode and gate.
const ProgramRow kPrograms[] = {
    {"Zandrel", 0, 0x0000, 0, 0, 1, 0.0f, 1.0f, 1.0f, kKeepsBitCount},
    {"Inverter", 0, 0xFFFF, 0, 0, 1, 1.0f, 0.0f, 1.0f, kKeepsBitCount},
    {"+ve Rectifier", 1, 0x7FFF, 0, 0, 0, 1.0f, 0.0f, 1.0f, kKeepsBitCount | kKeepsStream | kKeepsGate},
    {"-ve Rectifier", 2, 0x8000, 0, 0, 0, 1.0f, 0.0f, 1.0f, kKeepsBitCount | kKeepsGate},
    {"-6 dB", 4, 0x0000, 1, 0, 0, 1.0f, 0.0f, 1.0f, kKeepsMask | kKeepsStream | kKeepsGate},
};

// Starts from the prior snapshot and always overwrites the name, number, operation and gains. The
// other four fields are written only when the row does not mark them kept. Program 3, for example,
// writes mask 0x8000 and stream mode 0 but keeps the bit count and gate. The program number must
// lie in 0..4, since it indexes kPrograms unchecked.
EffectState expectedAfter(const EffectState& before, std::int32_t program) {
    const ProgramRow& row = kPrograms[program];
    EffectState s = before;
    s.programName = row.name;
    s.curProgram = program;
    s.operation = row.operation;
    s.wet = row.wet;
    s.dry = row.dry;
    s.master = row.master;
    // The cast keeps the 16-bit pattern in the signed field, as setting the mask does.
    if (!(row.kept & kKeepsMask)) s.mask = static_cast<std::int16_t>(row.mask);
    if (!(row.kept & kKeepsBitCount)) s.bitCount = row.bitCount;
    if (!(row.kept & kKeepsStream)) s.streamMode = row.streamMode;
    if (!(row.kept & kKeepsGate)) s.zeroCorrect = row.zeroCorrect;
    return s;
}

// Earlier settings, each field away from what any program writes where it can be.
struct Before {
    const char* name;
    // Brings a fresh EffectProbe into the prior state.
    void (*apply)(EffectProbe&);
};

const Before kBefores[] = {
    {"constructed", [](EffectProbe&) {}},
    {"stream from left, OR, 12 bits, gate off, renamed",
     [](EffectProbe& e) {
         // Stream 0.5 * 2.4 gives mode 1, operator 0.4 * 5.2 gives 2, and bits 0.75 * 16 gives 12.
         e.setParameter(kParamStream, 0.5f);
         e.setParameter(kParamOperator, 0.4f);
         e.setParameter(kParamBits, 0.75f);
         e.setParameter(kParamZeroCorrect, 0.0f);
         e.setParameter(kParamWet, 0.25f);
         e.setParameter(kParamDry, 0.5f);
         e.setParameter(kParamMaster, 0.75f);
         // A writable array, because setProgramName takes a non-const pointer.
         char name[] = "Before";
         e.setProgramName(name);
     }},
    {"stream from right, rotation, 16 bits, program 3 before",
     [](EffectProbe& e) {
         // Program 3 first, so its writes sit under the parameter changes that follow. Stream 1.0
         // gives mode 2, operator 1.0 gives 5 and bits 1.0 gives 16.
         e.setProgram(3);
         e.setParameter(kParamStream, 1.0f);
         e.setParameter(kParamOperator, 1.0f);
         e.setParameter(kParamBits, 1.0f);
         e.setParameter(kParamWet, 0.125f);
         e.setParameter(kParamMaster, 0.0f);
     }},
};

TEST(FactoryPrograms, WriteTheirRowAndKeepWhatTheRowLeavesOut) {
    for (const Before& before : kBefores) {
        for (std::int32_t program = 0; program < kNumPrograms; ++program) {
            SCOPED_TRACE(std::string(before.name) + ", program " + std::to_string(program));
            EffectProbe effect;
            before.apply(effect);
            // The snapshot is taken after the prior state is reached, so kept fields are compared
            // with their real prior values.
            const EffectState prior = effect.observed();
            effect.setProgram(program);
            EXPECT_EQ(effect.observed(), expectedAfter(prior, program));
            EXPECT_EQ(effect.getProgram(), program);
            // The program number reads the same through the method and through the dispatcher.
            EXPECT_EQ(effect.dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), program);
        }
    }
}

TEST(FactoryPrograms, ProgramZeroIsTheConstructedState) {
    EffectProbe constructed;
    EffectProbe selected;
    selected.setProgram(0);
    // Constructing and then selecting program 0 must leave identical fields.
    EXPECT_EQ(selected.observed(), constructed.observed());
}

TEST(FactoryPrograms, ReadingsFollowTheFieldsTheProgramKept) {
    EffectProbe effect;
    effect.setProgram(4);
    EXPECT_EQ(bitsOf(effect.getParameter(kParamBits)), 0x3D80D1B7u) << "one bit, read as 1 x 0.0629";
    EXPECT_EQ(bitsOf(effect.getParameter(kParamOperator)), bitsOf(0.8f));

    // Program 2 leaves the stream mode: AND with 0x7FFF, yet parameter 0 reads a count.
    effect.setProgram(0);
    // Stream mode 1 from program 0's 0, and bits 0.25 * 16 = 4.
    effect.setParameter(kParamStream, 0.5f);
    effect.setParameter(kParamBits, 0.25f);
    effect.setProgram(2);
    EXPECT_EQ(effect.fields().operation, kOpAnd);
    EXPECT_EQ(static_cast<std::uint16_t>(effect.fields().mask.load()), 0x7FFF);
    // Program 2 kept stream mode 1 and bit count 4, so the bits parameter reads the count even
    // under AND.
    EXPECT_EQ(bitsOf(effect.getParameter(kParamBits)), 0x3E80D1B7u) << "four bits, read as 4 x 0.0629";
    effect.setProgram(3);
    EXPECT_EQ(bitsOf(effect.getParameter(kParamBits)), bitsOf(0.0f)) << "program 3 clears the stream mode: 0x8000";
}

TEST(ProgramNames, RenameStaysUntilAProgramIsSelected) {
    for (std::int32_t program = 0; program < kNumPrograms; ++program) {
        SCOPED_TRACE("program " + std::to_string(program));
        EffectProbe effect;
        effect.setProgram(program);
        const EffectState selected = effect.observed();
        // Renaming after selection must change only the name.
        char name[] = "Crunch";
        effect.setProgramName(name);
        EffectState renamed = selected;
        renamed.programName = "Crunch";
        EXPECT_EQ(effect.observed(), renamed) << "renaming touches nothing else";

        // Sized to the name buffer, terminator included.
        char text[kVstMaxProgNameLen] = "";
        effect.getProgramName(text);
        EXPECT_STREQ(text, "Crunch");

        // Numbers outside the table passed straight to setProgram load nothing, so the rename
        // survives.
        for (const std::int32_t other : {-1, kNumPrograms, 1000}) {
            effect.setProgram(other);
            effect.getProgramName(text);
            EXPECT_STREQ(text, "Crunch") << "number " << other << " loads nothing";
        }
        // Selecting the same program or the next one, with 4 wrapping to 0, restores that
        // program's factory name.
        for (const std::int32_t again : {program, (program + 1) % kNumPrograms}) {
            effect.setProgramName(name);
            effect.setProgram(again);
            effect.getProgramName(text);
            EXPECT_STREQ(text, kPrograms[again].name) << "selecting " << again << " brings its factory name back";
        }
    }
}

// Lengths 0, 1, 30, 31, 32 and 231: the longer ones keep their first 31 characters.
TEST(ProgramNames, KeepTheFirstThirtyOneCharacters) {
    const struct {
        std::string name;
        std::string kept;
    } rows[] = {
        {"", ""},
        {"x", "x"},
        {kThirtyOne.substr(0, 30), kThirtyOne.substr(0, 30)},
        {kThirtyOne, kThirtyOne},
        {kThirtyOne + "5", kThirtyOne},
        {kThirtyOne + std::string(200, '#'), kThirtyOne},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("a name of " + std::to_string(row.name.size()) + " characters");
        EffectProbe effect;
        // The host's text is passed as a terminated copy.
        std::vector<char> source(row.name.begin(), row.name.end());
        source.push_back('\0');
        effect.setProgramName(source.data());
        EXPECT_EQ(storedName(effect.fields()), row.kept);

        // Fill '?' and guard '!' catch a write past the 32 bytes.
        GuardedBuffer<char> text(kVstMaxProgNameLen, '?', '!');
        effect.getProgramName(text.data());
        EXPECT_EQ(std::string(text.data()), row.kept);
        EXPECT_TRUE(text.guardsIntact()) << "the name buffer holds the name and its terminator";
    }
}

TEST(ProgramNames, ReadNoFurtherThanThirtyOneCharactersOfTheHostsText) {
    PageEdge edge;
    // Without the guard page, the test would prove nothing, so it stops here.
    ASSERT_TRUE(edge.ok());
    // Thirty-one characters, then memory that faults: no terminator within reach.
    char* name = edge.placeAtEnd(kThirtyOne.data(), kThirtyOne.size());
    EffectProbe effect;
    effect.setProgramName(name);
    EXPECT_EQ(storedName(effect.fields()), kThirtyOne);
    // The stored name ends with its terminator in the last slot.
    EXPECT_EQ(effect.fields().programName[kVstMaxProgNameLen - 1], '\0');

    // The same through the shipped library's dispatcher.
    auto plugin = newPluginInstance();
    ASSERT_EQ(plugin->error(), host::CreateError::kNone);
    // The loaded library receives the same unterminated text through its dispatcher.
    plugin->dispatch(effSetProgramName, 0, 0, name);
    GuardedBuffer<char> text(kVstMaxProgNameLen, '?', '!');
    plugin->dispatch(effGetProgramName, 0, 0, text.data());
    EXPECT_EQ(std::string(text.data()), kThirtyOne);
    EXPECT_TRUE(text.guardsIntact());

    // A short name ending at the boundary is read up to its terminator only.
    char* shortName = edge.placeAtEnd("Hi", 3);
    // The stored name stops at the terminator, not at the page end.
    effect.setProgramName(shortName);
    EXPECT_EQ(storedName(effect.fields()), "Hi");
}

// effSetProgram passes values below the program count, negative ones included;
// setProgram records any number and loads only 0..4.
TEST(ProgramNumbers, OutsideTheTableAreRecordedOrDroppedButLoadNothing) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const struct {
        std::int32_t number;
        bool throughDispatcher;
        // The guess for an out-of-range number: at or above the count, the dispatcher drops it and
        // the 2 set below stays.
        std::int32_t recorded;  // the program number afterwards, from 2
    } rows[] = {
        {-1, true, -1},
        {-5, true, -5},
        {kMin, true, kMin},
        {kNumPrograms, true, 2},
        {kNumPrograms + 1, true, 2},
        {kMax, true, 2},
        {-1, false, -1},
        {kNumPrograms, false, kNumPrograms},
        {99, false, 99},
        {kMax, false, kMax},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.number) + (row.throughDispatcher ? " through effSetProgram" : " directly"));
        EffectProbe effect;
        // Program 2 with changed parameters and a custom name, so any loading would show.
        effect.setProgram(2);
        effect.setParameter(kParamWet, 0.6f);
        effect.setParameter(kParamBits, 0.6f);
        char name[] = "Mine";
        effect.setProgramName(name);
        EffectState expected = effect.observed();
        // Only the recorded number may differ from the state before.
        expected.curProgram = row.recorded;
        if (row.throughDispatcher)
            EXPECT_EQ(effect.dispatcher(effSetProgram, 0, row.number, nullptr, 0.0f), 0);
        else
            effect.setProgram(row.number);
        EXPECT_EQ(effect.observed(), expected);
        EXPECT_EQ(effect.dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), row.recorded);
    }
}

TEST(ProgramNumbers, MinusOneThroughTheLoadedLibraryChangesOnlyTheNumber) {
    auto plugin = newPluginInstance();
    ASSERT_EQ(plugin->error(), host::CreateError::kNone);
    plugin->dispatch(effSetProgram, 0, 1);
    std::vector<float> readings;
    // Readings under program 1, compared bit for bit after -1 is recorded.
    for (std::int32_t i = 0; i < kNumParams; ++i) readings.push_back(plugin->getParameter(i));

    plugin->dispatch(effSetProgram, 0, -1);
    EXPECT_EQ(plugin->dispatch(effGetProgram), -1);
    // The name of the program last loaded stays.
    EXPECT_EQ(plugin->programName(), "Inverter");
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        SCOPED_TRACE("parameter " + std::to_string(i));
        EXPECT_EQ(bitsOf(plugin->getParameter(i)), bitsOf(readings[static_cast<std::size_t>(i)]));
    }
    plugin->dispatch(effSetProgram, 0, kNumPrograms);
    EXPECT_EQ(plugin->dispatch(effGetProgram), -1) << "the program count is dropped before it reaches the effect";
}

// Leaves the fresh instance as it is.
void leaveAsConstructed(host::PluginInstance&) {}
// Parameter value 0 turns zero correction off before a program is selected.
void turnTheGateOff(host::PluginInstance& plugin) { plugin.setParameter(kParamZeroCorrect, 0.0f); }

TEST(FactoryPrograms, SoundThroughTheLoadedLibraryAsTheReferenceKernelGives) {
    // A fixed seed, traced on failure so a failing input pool can be rebuilt.
    const std::uint32_t seed = fixedSeed(0x9E06);
    ZANDREL_TRACE_SEED(seed);
    const struct {
        const char* name;
        std::int32_t program;
        void (*before)(host::PluginInstance&);
        // Operation, mask, bit count, gate, wet, dry, master: what the program should sound like.
        KernelSettings sound;
    } rows[] = {
        {"constructed", 0, leaveAsConstructed, {kOpXor, 0x0000, 0, true, 0.0f, 1.0f, 1.0f}},
        {"constructed", 1, leaveAsConstructed, {kOpXor, 0xFFFF, 0, true, 1.0f, 0.0f, 1.0f}},
        {"constructed", 2, leaveAsConstructed, {kOpAnd, 0x7FFF, 0, true, 1.0f, 0.0f, 1.0f}},
        {"constructed", 3, leaveAsConstructed, {kOpOr, 0x8000, 0, true, 1.0f, 0.0f, 1.0f}},
        {"constructed", 4, leaveAsConstructed, {kOpShiftRight, 0x0000, 1, true, 1.0f, 0.0f, 1.0f}},
        {"gate off", 1, turnTheGateOff, {kOpXor, 0xFFFF, 0, true, 1.0f, 0.0f, 1.0f}},
        {"gate off", 2, turnTheGateOff, {kOpAnd, 0x7FFF, 0, false, 1.0f, 0.0f, 1.0f}},
        {"gate off", 3, turnTheGateOff, {kOpOr, 0x8000, 0, false, 1.0f, 0.0f, 1.0f}},
        {"gate off, rotation by 16, half master",
         4,
         [](host::PluginInstance& p) {
             p.setParameter(kParamZeroCorrect, 0.0f);
             p.setParameter(kParamOperator, 1.0f);
             p.setParameter(kParamBits, 1.0f);
             p.setParameter(kParamMaster, 0.5f);
         },
         {kOpShiftRight, 0x0000, 1, false, 1.0f, 0.0f, 1.0f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ", program " + std::to_string(row.program));
        auto plugin = newPluginInstance();
        ASSERT_EQ(plugin->error(), host::CreateError::kNone);
        row.before(*plugin);
        plugin->dispatch(effSetProgram, 0, row.program);

        // The right channel is the left reversed, so each channel sees its samples in another
        // order.
        const std::vector<float> left = inputPool(seed), right(left.rbegin(), left.rend());
        const std::size_t frames = left.size();
        // Outputs start at 99 with guards of -7, so a sample left unwritten or a write past the
        // end shows.
        GuardedBuffer<float> outLeft(frames, 99.0f, -7.0f), outRight(frames, 99.0f, -7.0f);
        float* inputs[] = {const_cast<float*>(left.data()), const_cast<float*>(right.data())};
        float* outputs[] = {outLeft.data(), outRight.data()};
        plugin->processReplacing(inputs, outputs, static_cast<std::int32_t>(frames));

        EXPECT_TRUE(outLeft.guardsIntact());
        EXPECT_TRUE(outRight.guardsIntact());
        for (std::size_t i = 0; i < frames; ++i) {
            for (const auto& [input, output] : {std::pair{left[i], outLeft[i]}, std::pair{right[i], outRight[i]}}) {
                // Each output must equal the reference kernel's replacing result for that input,
                // bit for bit.
                EXPECT_TRUE(sameBits(output, referenceSample(input, 0.0f, Store::kReplace, row.sound)))
                    << "sample " << i << ", input " << describe(input);
            }
        }
    }
}

}  // namespace
}  // namespace zandrel::test
