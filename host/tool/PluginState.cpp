/*
 * Saves and restores a plug-in's state as a JSON document. captureState writes the format key, the
 * plug-in's identity, the current program, and every parameter with its value, exact bits and
 * display. For plug-ins that keep program chunks it also writes the chunk in base64. loadState
 * first reads and checks the whole document with Reader, which turns every missing member or wrong
 * type into a ToolError naming the file and the place. Only then does it reach the plug-in: a
 * chunk alone when present, else the program, its name and the parameters that differ.
 */
#include "PluginState.h"

#include "Base64.h"
#include "Info.h"
#include "Json.h"
#include "Session.h"
#include "Text.h"
#include "ToolError.h"
#include "Warnings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zandrel::tool {
namespace {

using Json = nlohmann::ordered_json;

// Written into every state file and checked on loading, so that a later
// format can be told apart.
constexpr const char* kFormatKey = "plughostState";
// A document whose version differs from this one is refused rather than read.
constexpr int kFormatVersion = 1;
// A chunk larger than this is taken for a plug-in's mistake, not a state.
constexpr VstIntPtr kLargestChunk = VstIntPtr{1} << 28;

// memcpy moves the bits without reading a float through an integer type.
std::uint32_t floatBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float fromBits(std::uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads the document's members, each error naming the file and the place in it.
class Reader {
public:
    explicit Reader(std::string path) : path_(std::move(path)) {}

    [[noreturn]] void fail(const std::string& place, const std::string& why) const {
        throw ToolError(ExitCode::kBadOption, path_ + " at " + (place.empty() ? "/" : place) + ": " + why);
    }

    const Json& member(const Json& object, const std::string& place, const char* key, bool required = true) const {
        // A static null stands for an absent optional member, so callers test is_null(). A member
        // present with JSON null looks the same.
        static const Json missing;
        if (!object.is_object()) fail(place, "expected an object");
        const auto it = object.find(key);
        if (it == object.end()) {
            if (required) fail(place, std::string("\"") + key + "\" is missing");
            return missing;
        }
        return *it;
    }

    std::int64_t integer(const Json& value, const std::string& place) const {
        // is_number_integer is false for a number written as 1.0, so "index": 1.0 is refused.
        if (!value.is_number_integer()) fail(place, "expected a whole number");
        return value.get<std::int64_t>();
    }

    const std::string& text(const Json& value, const std::string& place) const {
        if (!value.is_string()) fail(place, "expected a text");
        // The reference points into the document, so it lives as long as the Json passed in.
        return value.get_ref<const std::string&>();
    }

    // A parameter's value: the float's bits when given (they are exact), else the number.
    float parameterValue(const Json& parameter, const std::string& place) const {
        const Json& bits = member(parameter, place, "bits", false);
        const Json& number = member(parameter, place, "value", false);
        std::optional<float> fromNumber;
        if (number.is_number())
            fromNumber = static_cast<float>(number.get<double>());
        else if (!number.is_null())
            fail(place + "/value", "expected a number");
        // With no "bits", "value" must be given. A value that is not a number was refused above.
        if (bits.is_null()) {
            if (!fromNumber) fail(place, "\"value\" or \"bits\" is missing");
            return *fromNumber;
        }
        const std::string& digits = text(bits, place + "/bits");
        std::uint32_t pattern = 0;
        // The bits must be exactly "0x" and eight hex digits, e.g. "0x3f800000" for 1.0f. The
        // find_first_not_of check is needed because %8x alone would also take a sign or leading
        // space.
        if (digits.size() != 10 || digits.compare(0, 2, "0x") != 0 ||
            std::sscanf(digits.c_str() + 2, "%8x", &pattern) != 1 ||
            digits.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
            fail(place + "/bits", "expected the float's bits as 0x and eight hexadecimal digits");
        const float exact = fromBits(pattern);
        // A hand-edited number that no longer matches its bits: which one was meant is unknowable.
        if (fromNumber && floatBits(*fromNumber) != pattern && !(std::isnan(exact) && std::isnan(*fromNumber)))
            fail(place, "\"value\" and \"bits\" disagree; keep one of them");
        return exact;
    }

private:
    std::string path_;
};

Json readDocument(const std::string& path) {
    const std::string content = readWholeFile(path);
    try {
        return Json::parse(content);
    } catch (const Json::parse_error& error) {
        // Parse errors become kBadOption, carrying the parser's message with its position.
        throw ToolError(ExitCode::kBadOption, path + " is not JSON: " + error.what());
    }
}

}  // namespace

std::string captureState(Session& session) {
    host::PluginInstance& plugin = session.plugin();
    const AEffect& record = session.record();
    Json document;
    // ordered_json keeps insertion order, so the file lists its members in the order written here.
    document[kFormatKey] = kFormatVersion;
    document["plugin"] = {
        {"uniqueID",
         {{"text", fourCharacters(record.uniqueID)}, {"hex", hexCode(record.uniqueID)}, {"value", record.uniqueID}}},
        {"version", record.version},
        {"name", utf8Text(plugin.text(effGetEffectName))},
    };
    if (record.numPrograms > 0)
        document["program"] = {{"index", plugin.dispatch(effGetProgram)}, {"name", utf8Text(plugin.programName())}};
    Json parameters = Json::array();
    for (std::int32_t i = 0; i < record.numParams; ++i) {
        const float value = plugin.getParameter(i);
        // Both value and bits are written. On loading the bits win, and a disagreement between
        // them is refused.
        parameters.push_back({{"index", i},
                              {"name", utf8Text(plugin.parameterName(i))},
                              {"value", shortestFloat(value)},
                              {"bits", hexCode(static_cast<std::int32_t>(floatBits(value)))},
                              {"display", utf8Text(plugin.parameterDisplay(i))}});
    }
    document["parameters"] = parameters;
    if (record.flags & effFlagsProgramChunks) {
        void* data = nullptr;
        // Index 0 asks for the bank chunk rather than a program's, hence "preset": false. The data
        // pointer belongs to the plug-in, and its bytes are copied out at once.
        const VstIntPtr size = plugin.dispatch(effGetChunk, 0, 0, &data);
        if (size > kLargestChunk)
            throw ToolError(ExitCode::kInternal, session.path() + " answered effGetChunk with " + std::to_string(size) +
                                                     " bytes, more than a state holds");
        // A zero size or null pointer writes no chunk, and loading then goes by program and
        // parameters.
        if (size > 0 && data) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            document["chunk"] = {{"preset", false},
                                 {"size", size},
                                 {"base64", toBase64(std::vector<unsigned char>(bytes, bytes + size))}};
        }
    }
    // Indented by two spaces, ending with a newline.
    return document.dump(2) + "\n";
}

void loadState(Session& session, const std::string& path) {
    const Json document = readDocument(path);
    const Reader read(path);
    const Json& format = read.member(document, "", kFormatKey);
    // The format key must be present and equal kFormatVersion; "plughostState": 2 is refused as
    // unknown.
    if (read.integer(format, std::string("/") + kFormatKey) != kFormatVersion)
        read.fail(std::string("/") + kFormatKey, "a state format this plughost does not know");

    host::PluginInstance& plugin = session.plugin();
    const AEffect& record = session.record();
    const Json& about = read.member(document, "", "plugin");
    const Json& id = read.member(about, "/plugin", "uniqueID");
    const std::int64_t uniqueID = read.integer(read.member(id, "/plugin/uniqueID", "value"), "/plugin/uniqueID/value");
    // The IDs are compared as 64-bit values, so a saved value outside the 32-bit range never
    // matches.
    if (uniqueID != record.uniqueID)
        throw ToolError(ExitCode::kBadOption, path + " holds the state of another plug-in: unique ID " +
                                                  fourCharacters(static_cast<std::int32_t>(uniqueID)) + " (" +
                                                  hexCode(static_cast<std::int32_t>(uniqueID)) + "), and " +
                                                  session.path() + " is " + fourCharacters(record.uniqueID) + " (" +
                                                  hexCode(record.uniqueID) + ")");
    const Json& version = read.member(about, "/plugin", "version", false);
    // A missing version is accepted silently; a different one gives a warning, not a refusal.
    if (!version.is_null() && read.integer(version, "/plugin/version") != record.version)
        Warnings::warn(path + " was saved from version " + std::to_string(version.get<std::int64_t>()) + " of " +
                       session.path() + ", which is version " + std::to_string(record.version));

    // Everything is read and checked before anything reaches the plug-in, so a
    // broken file changes nothing.
    std::optional<std::vector<unsigned char>> chunk;
    bool chunkIsPreset = false;
    const Json& savedChunk = read.member(document, "", "chunk", false);
    if (!savedChunk.is_null()) {
        // An empty optional from fromBase64 is reported as not base64.
        chunk = fromBase64(read.text(read.member(savedChunk, "/chunk", "base64"), "/chunk/base64"));
        if (!chunk) read.fail("/chunk/base64", "not base64");
        const Json& preset = read.member(savedChunk, "/chunk", "preset", false);
        if (!preset.is_null() && !preset.is_boolean()) read.fail("/chunk/preset", "expected true or false");
        chunkIsPreset = preset.is_boolean() && preset.get<bool>();
        if (chunk->size() > static_cast<std::size_t>(kLargestChunk)) read.fail("/chunk", "larger than a state holds");
    }

    std::optional<std::int32_t> programIndex;
    std::optional<std::string> programName;
    const Json& program = read.member(document, "", "program", false);
    if (!program.is_null()) {
        const std::int64_t index = read.integer(read.member(program, "/program", "index"), "/program/index");
        // With numPrograms 0 every program index is out of range, so any saved program is refused.
        if (index < 0 || index >= record.numPrograms)
            read.fail("/program/index", session.path() + " has no program " + std::to_string(index));
        programIndex = static_cast<std::int32_t>(index);
        const Json& name = read.member(program, "/program", "name", false);
        if (!name.is_null()) programName = read.text(name, "/program/name");
    }

    std::vector<std::pair<std::int32_t, float>> values;
    const Json& parameters = read.member(document, "", "parameters", false);
    if (!parameters.is_null() && !parameters.is_array()) read.fail("/parameters", "expected an array");
    // The is_array test in the condition makes an absent "parameters" loop zero times. A parameter
    // listed twice is read twice, and the later entry is the one left set.
    for (std::size_t i = 0; parameters.is_array() && i < parameters.size(); ++i) {
        const std::string place = "/parameters/" + std::to_string(i);
        const std::int64_t index = read.integer(read.member(parameters[i], place, "index"), place + "/index");
        if (index < 0 || index >= record.numParams)
            read.fail(place + "/index", session.path() + " has no parameter " + std::to_string(index));
        values.emplace_back(static_cast<std::int32_t>(index), read.parameterValue(parameters[i], place));
    }

    // The chunk holds the whole state, as a host restores it.
    if (chunk) {
        // Argument 1 marks a preset chunk and 0 a bank. The program and parameters checked above
        // are not applied in this case.
        plugin.dispatch(effSetChunk, chunkIsPreset ? 1 : 0, static_cast<VstIntPtr>(chunk->size()), chunk->data());
        return;
    }
    // Without one, as a host restores a session: the program first, then only
    // the parameters whose reading differs from the saved one. A reading that
    // a plug-in cannot take back exactly is then never written.
    if (programIndex) {
        // effSetProgram takes the program in the value argument, not the index.
        plugin.dispatch(effSetProgram, 0, *programIndex);
        if (programName) {
            // The interface's program names hold 31 characters.
            char buffer[kVstMaxProgNameLen] = {};
            // At most kVstMaxProgNameLen - 1 characters are copied, so the last byte keeps the
            // zero from the initializer.
            std::copy_n(programName->begin(), std::min(programName->size(), kVstMaxProgNameLen - 1), buffer);
            plugin.dispatch(effSetProgramName, 0, 0, buffer);
        }
    }
    for (const auto& [index, value] : values)
        if (floatBits(plugin.getParameter(index)) != floatBits(value)) plugin.setParameter(index, value);
}

}  // namespace zandrel::tool
