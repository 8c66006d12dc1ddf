// Texts: every text request into a buffer fenced by guard bytes and an
// unreadable page, and renames whose text ends right before such a page.
#include "Counted.h"
#include "GuardedText.h"
#include "Harness.h"

#include <algorithm>

namespace zandrel::validate {
namespace {

// What the plug-in may write in front of the unreadable page; past it, a
// write is a crash and so always a failure.
constexpr std::size_t kMargin = 256;

// Judges one request's text against the nominal capacity.
void judge(CheckContext& c, GuardedText& text, std::size_t capacity, const std::string& call) {
    // The terminator test comes before the size test because an unterminated text fails whatever
    // its length, while an over-long terminated one is only a strict warning.
    const std::size_t extent = text.writtenExtent();
    if (extent == 0) return;  // nothing written: an empty answer
    if (!text.terminated()) {
        c.fail(call + " wrote " + host::count(extent, "byte") + " with no terminator: '" + text.text() + "'");
        return;
    }
    // Example: a terminated text 20 bytes long against a 16-byte capacity gives a strict warning,
    // not a failure.
    if (extent > capacity)
        c.strictWarn(call + " wrote " + host::count(extent, "byte") + " into a " + std::to_string(capacity) +
                     "-byte text: '" + text.text() + "'");
}

void request(CheckContext& c, Instance& instance, GuardedText& text, std::int32_t opcode, std::int32_t index,
             VstIntPtr value, std::size_t capacity) {
    // Reset before every request so the previous answer's bytes are not judged again.
    text.reset();
    instance.dispatch(opcode, index, value, text.data());
    // The label is the opcode's name followed by the index, so a request for parameter 3 ends in
    // "(index 3)".
    judge(c, text, capacity, opcodeName(opcode) + "(index " + std::to_string(index) + ")");
}

// How many parameters each text check visits: all of them from strictness 8.
std::int32_t parameterCount(CheckContext& c, Instance& instance) {
    // Below 8, at most 512 parameters are visited: a plug-in with 2000 gets 512 at strictness 5
    // and all 2000 at 8.
    return c.strictness() >= 8 ? instance.numParams() : std::min(instance.numParams(), 512);
}

// One started instance and one guarded buffer serve every request of the check.
void parameterTexts(CheckContext& c, std::int32_t opcode, std::size_t capacity, bool overValues) {
    auto instance = c.createStarted();
    GuardedText text(kMargin);
    const std::int32_t params = parameterCount(c, *instance);
    // Keeps the work near 100000 requests: at 50000 parameters the budget is 2 values each.
    // max(params, 1) keeps the division defined when there are no parameters.
    const int budget = 100000 / std::max(params, 1);
    // Only displays vary the value; names and labels are asked once per parameter. The count is
    // what scaled picks from 3, 6 and 24, cut to the budget but never below 1.
    const int values = overValues ? std::max(1, std::min(c.scaled(3, 6, 24), budget)) : 1;
    for (std::int32_t p = 0; p < params; ++p) {
        for (int v = 0; v < values; ++v) {
            if (overValues) {
                // The first values are the ends and middle of the range, 0, 1 and 0.5, and from
                // the fourth on they are random.
                const float value = v == 0 ? 0.0f : v == 1 ? 1.0f : v == 2 ? 0.5f : c.uniform();
                instance->setParameter(p, value);
            }
            // The parameter goes in the index slot and the value argument is 0.
            request(c, *instance, text, opcode, p, 0, capacity);
        }
    }
    c.note(host::count(params, "parameter") + ", " + host::count(values, "value") + " each");
}

void parameterNames(CheckContext& c) { parameterTexts(c, effGetParamName, kVstMaxParamNameLen, false); }
void parameterDisplays(CheckContext& c) { parameterTexts(c, effGetParamDisplay, kVstMaxParamDisplayLen, true); }
void parameterLabels(CheckContext& c) { parameterTexts(c, effGetParamLabel, kVstMaxParamLabelLen, false); }

void programNames(CheckContext& c) {
    auto instance = c.createStarted();
    GuardedText text(kMargin);
    // As with parameters, the program count is capped below strictness 8, here at 128.
    const std::int32_t programs =
        c.strictness() >= 8 ? instance->numPrograms() : std::min(instance->numPrograms(), 128);
    for (std::int32_t p = 0; p < programs; ++p) {
        // Selecting program p first makes both requests concern it: the current-program name and
        // the indexed one.
        instance->dispatch(effSetProgram, 0, p);
        request(c, *instance, text, effGetProgramName, 0, 0, kVstMaxProgNameLen);
        request(c, *instance, text, effGetProgramNameIndexed, p, 0, kVstMaxProgNameLen);
    }
    c.note(host::count(programs, "program"));
}

void effectStrings(CheckContext& c) {
    auto instance = c.createStarted();
    GuardedText text(kMargin);
    request(c, *instance, text, effGetEffectName, 0, 0, kVstMaxEffectNameLen);
    request(c, *instance, text, effGetVendorString, 0, 0, kVstMaxVendorStrLen);
    request(c, *instance, text, effGetProductString, 0, 0, kVstMaxProductStrLen);
}

void rename(CheckContext& c) {
    auto instance = c.createStarted();
    if (instance->numPrograms() <= 0) c.skip("the plug-in has no programs");
    GuardedText source(kMargin), readBack(kMargin);
    // Only program 0 is renamed below strictness 10; at 10, up to 128 programs are.
    const std::int32_t programs = c.strictness() >= 10 ? std::min(instance->numPrograms(), 128) : 1;
    for (std::int32_t p = 0; p < programs; ++p) {
        instance->dispatch(effSetProgram, 0, p);
        // The longest name the interface allows, then a short one, each ending at the page.
        for (const std::string& name : {std::string(kVstMaxProgNameLen - 1, 'N'), std::string("v")}) {
            // Because the terminator is the last readable byte, a plug-in that reads past it
            // touches the unreadable page and crashes the child.
            char* at = source.placeAtEnd(name);
            instance->dispatch(effSetProgramName, 0, 0, at);
            // The host's copy must come back unchanged; a plug-in that edits the text it was given
            // fails.
            if (std::string(at) != name) c.fail(std::string(c.lastCall()) + " changed the host's text");
            // Reading the name back through the guarded buffer judges the stored name like any
            // other program name.
            request(c, *instance, readBack, effGetProgramName, 0, 0, kVstMaxProgNameLen);
        }
    }
}

}  // namespace

// All six text checks run from strictness 1 and share one text for what fails at 10. None is
// marked as beyond the contract, so a crash in them is a failure at any strictness.
std::vector<Check> textChecks() {
    const char* over = "writing past the nominal capacity";
    return {
        {"texts.parameter-names",
         "effGetParamName for every parameter: terminated, within 11 bytes, never past 256 (unreadable page)", 1, over,
         false, parameterNames},
        {"texts.parameter-displays",
         "effGetParamDisplay for every parameter at several values: terminated, within 14 bytes, never past 256", 1,
         over, false, parameterDisplays},
        {"texts.parameter-labels", "effGetParamLabel for every parameter: terminated, within 6 bytes, never past 256",
         1, over, false, parameterLabels},
        {"texts.program-names",
         "effGetProgramName for every program and effGetProgramNameIndexed: terminated, within 32 bytes, never "
         "past 256",
         1, over, false, programNames},
        {"texts.effect-strings",
         "effGetEffectName, effGetVendorString, effGetProductString: terminated, within 32, 64 and 64 bytes, never "
         "past 256",
         1, over, false, effectStrings},
        {"texts.rename",
         "effSetProgramName with 31 and 1 characters ending at an unreadable page: nothing read past the "
         "terminator, the host's text unchanged",
         1, over, false, rename},
    };
}

}  // namespace zandrel::validate
