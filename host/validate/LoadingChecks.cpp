// Loading: the library, its entry, and the record the entry returns.
#include "Harness.h"
#include "Workload.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace zandrel::validate {
namespace {

using Clock = std::chrono::steady_clock;

// Elapsed milliseconds, with fractions, from the steady clock, which wall-clock changes do not
// move.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Rounds to the nearest millisecond: 1234.6 gives "1235 ms".
std::string ms(double value) { return std::to_string(static_cast<long long>(std::llround(value))) + " ms"; }

// Times loading the library and creating the first instance separately. create runs main and
// effOpen, or aborts the check when no instance comes.
void entry(CheckContext& c) {
    const auto loadStart = Clock::now();
    // The library loads on first use, so loadMs measures the load only if nothing earlier in this
    // child loaded it.
    c.library();
    const double loadMs = millisecondsSince(loadStart);
    const auto mainStart = Clock::now();
    auto instance = c.create();
    const double mainMs = millisecondsSince(mainStart);
    c.note("loaded with immediate binding in " + ms(loadMs) + "; main and effOpen took " + ms(mainMs));
    // Hosts create instances while scanning and while loading projects.
    if (mainMs > 5000.0)
        c.fail("main and effOpen took " + ms(mainMs) + " (more than 5 s)");
    else if (mainMs > 500.0)
        c.warn("main and effOpen took " + ms(mainMs) + " (more than 500 ms)");
}

// Builds a PluginInstance directly instead of through create. That way a null return or a wrong
// magic can be reported, where create would abort the check.
void refuseHost(CheckContext& c) {
    host::HostSettings settings;
    settings.version = 0;
    c.library();
    c.trace("main(host callback answering 0 to audioMasterVersion)");
    host::PluginInstance instance(c.library().entry(), settings);
    // A null record is an accepted way to refuse such a host, so it is only noted.
    if (instance.error() == host::CreateError::kEntryReturnedNull) {
        c.note("main returned no instance to a host that answers 0 to audioMasterVersion");
        return;
    }
    if (instance.error() == host::CreateError::kBadMagic) {
        c.fail("main returned a record with the wrong magic to a host that answers 0 to audioMasterVersion");
        return;
    }
    c.note("main returned an instance to a host that answers 0 to audioMasterVersion");
    // The trace is written before effClose, so a crash while closing is reported against this
    // call.
    c.trace("dispatcher(effClose) after main with a version of 0");
    instance.close();
}

// Fails on a null dispatcher, process, setParameter or getParameter entry, or on negative counts
// or delay. It warns on counts above 256 channels or 100000 parameters or programs, on no channels
// at all, on unknown flag bits, on a zero uniqueID and on a non-finite ioRatio.
void recordFields(CheckContext& c) {
    auto instance = c.create();
    const AEffect& r = instance->record();
    struct Entry {
        const char* name;
        bool present;
    };
    for (const Entry& e :
         {Entry{"dispatcher", r.dispatcher != nullptr}, Entry{"process", r.process != nullptr},
          Entry{"setParameter", r.setParameter != nullptr}, Entry{"getParameter", r.getParameter != nullptr}})
        if (!e.present) c.fail(std::string("the record's ") + e.name + " entry is null");
    // A null processReplacing counts only when the flag announces it.
    if ((r.flags & effFlagsCanReplacing) && !r.processReplacing)
        c.fail("the record announces effFlagsCanReplacing but its processReplacing entry is null");
    struct Count {
        const char* name;
        std::int32_t value;
        std::int32_t sane;
    };
    for (const Count& n : {Count{"numInputs", r.numInputs, 256}, Count{"numOutputs", r.numOutputs, 256},
                           Count{"numParams", r.numParams, 100000}, Count{"numPrograms", r.numPrograms, 100000}}) {
        if (n.value < 0)
            c.fail(std::string("the record's ") + n.name + " is " + std::to_string(n.value));
        else if (n.value > n.sane)
            c.warn(std::string("the record's ") + n.name + " is " + std::to_string(n.value) + ", more than " +
                   std::to_string(n.sane));
    }
    if (r.numInputs == 0 && r.numOutputs == 0) c.warn("the record has neither inputs nor outputs");
    if (r.initialDelay < 0) c.fail("the record's initialDelay is " + std::to_string(r.initialDelay));
    constexpr std::int32_t known = effFlagsHasEditor | effFlagsHasClip | effFlagsHasVu | effFlagsCanMono |
                                   effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth |
                                   effFlagsNoSoundInStop | effFlagsExtIsAsync | effFlagsExtHasBuffer;
    // Any bit outside the known mask is shown in hex, both the whole flags and the unknown part.
    if (r.flags & ~known) {
        char text[64];
        std::snprintf(text, sizeof text, "the record's flags 0x%X hold unknown bits 0x%X",
                      static_cast<unsigned>(r.flags), static_cast<unsigned>(r.flags & ~known));
        c.warn(text);
    }
    if (r.uniqueID == 0) c.warn("the record's uniqueID is 0: hosts tell plug-ins and their projects apart by it");
    if (!std::isfinite(r.ioRatio)) c.warn("the record's ioRatio is " + describeFloat(r.ioRatio));
    char summary[160];
    std::snprintf(summary, sizeof summary, "%d inputs, %d outputs, %d parameters, %d programs, flags 0x%X", r.numInputs,
                  r.numOutputs, r.numParams, r.numPrograms, static_cast<unsigned>(r.flags));
    c.note(summary);
}

// The record's fields by name, so a change can be named.
struct Field {
    const char* name;
    std::size_t offset;
    std::size_t size;
    bool mayChange;  // with audioMasterIOChanged
};

// Turns a field into its name text plus its offset and width inside AEffect.
#define ZANDREL_FIELD(f, may) \
    Field { #f, offsetof(AEffect, f), sizeof(AEffect::f), may }
// Lists the record's fields so each can be compared on its own bytes. Padding between fields is
// never compared. Only numInputs, numOutputs and initialDelay may change.
constexpr Field kFields[] = {
    ZANDREL_FIELD(magic, false),        ZANDREL_FIELD(dispatcher, false),       ZANDREL_FIELD(process, false),
    ZANDREL_FIELD(setParameter, false), ZANDREL_FIELD(getParameter, false),     ZANDREL_FIELD(numPrograms, false),
    ZANDREL_FIELD(numParams, false),    ZANDREL_FIELD(numInputs, true),         ZANDREL_FIELD(numOutputs, true),
    ZANDREL_FIELD(flags, false),        ZANDREL_FIELD(resvd1, false),           ZANDREL_FIELD(resvd2, false),
    ZANDREL_FIELD(initialDelay, true),  ZANDREL_FIELD(realQualities, false),    ZANDREL_FIELD(offQualities, false),
    ZANDREL_FIELD(ioRatio, false),      ZANDREL_FIELD(object, false),           ZANDREL_FIELD(uniqueID, false),
    ZANDREL_FIELD(version, false),      ZANDREL_FIELD(processReplacing, false), ZANDREL_FIELD(future, false),
};
#undef ZANDREL_FIELD

// Copies the record's bytes, runs 1, 2 or 4 typical sessions and compares every listed field with
// the copy. A changed field fails unless it may change and audioMasterIOChanged was seen.
void recordStable(CheckContext& c) {
    auto instance = c.create();
    std::array<unsigned char, sizeof(AEffect)> before{};
    std::memcpy(before.data(), &instance->record(), sizeof(AEffect));
    // Clears the log so only requests from these sessions can excuse a change.
    c.clearRequests();
    const int sessions = c.scaled(1, 2, 4);
    for (int s = 0; s < sessions; ++s) typicalSession(c, *instance);
    bool announced = false;
    // A single audioMasterIOChanged anywhere in the sessions excuses changes to all three fields
    // that may change.
    for (const HostRequest& r : c.requests()) announced = announced || r.opcode == audioMasterIOChanged;
    const auto* after = reinterpret_cast<const unsigned char*>(&instance->record());
    for (const Field& f : kFields) {
        if (std::memcmp(before.data() + f.offset, after + f.offset, f.size) == 0) continue;
        if (f.mayChange && announced) {
            c.note(std::string(f.name) + " changed, announced through audioMasterIOChanged");
            continue;
        }
        std::int32_t was = 0, now = 0;
        // Only fields four bytes wide get "from … to" values, read as 32-bit integers; wider
        // fields such as pointers are named without values.
        if (f.size == sizeof(std::int32_t)) {
            std::memcpy(&was, before.data() + f.offset, sizeof was);
            std::memcpy(&now, after + f.offset, sizeof now);
        }
        const std::string values =
            f.size == sizeof(std::int32_t) ? " from " + std::to_string(was) + " to " + std::to_string(now) : "";
        c.fail(std::string("the record's ") + f.name + " changed" + values + " during a session" +
               (f.mayChange ? " without audioMasterIOChanged" : ""));
    }
}

}  // namespace

std::vector<Check> loadingChecks() {
    return {
        {"load.entry",
         "the library loads with immediate binding, exports its entry, and main returns a record in reasonable time "
         "(a warning past 500 ms, a failure past 5 s)",
         1, nullptr, false, entry},
        {"load.refuse-host",
         "main given a host that answers 0 to audioMasterVersion returns null or an instance "
         "that closes, without crashing",
         1, nullptr, false, refuseHost},
        {"load.record",
         "the record's entries are present, its counts in sane ranges, its flags known and its uniqueID set", 1,
         nullptr, false, recordFields},
        {"load.record-stable",
         "a session changes no field of the record but initialDelay and the channel counts, and those only with "
         "audioMasterIOChanged",
         1, nullptr, false, recordStable},
    };
}

}  // namespace zandrel::validate
