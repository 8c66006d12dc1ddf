/*
 * Loads a plug-in library, creates and opens its instance, and maps each loading and creation
 * failure to a ToolError with its exit code. Callers go through the Session in order: construct
 * it, check the layout with requireEffect, send the rate and block size with configure, then apply
 * the settings. After that comes resume, and then processing. resumed_ keeps effMainsChanged from
 * being sent twice in a row. The destructor suspends and closes an instance still open.
 */
#include "Session.h"

#include "ChannelLayout.h"
#include "ParameterNames.h"
#include "PluginState.h"
#include "Text.h"
#include "ToolError.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace zandrel::tool {
namespace {

// "has programs 0..4", or "has no programs".
std::string range(const char* what, std::int32_t count) {
    // Zero or a negative count gives "has no programs"; 5 gives "has programs 0..4".
    if (count <= 0) return std::string("has no ") + what;
    return std::string("has ") + what + " 0.." + std::to_string(count - 1);
}

#if defined(_WIN32)
constexpr const char* kLibraryExtension = ".dll";
#else
constexpr const char* kLibraryExtension = ".so";
#endif

// A bundle (a .vst folder, or a folder of builds) holds the plug-in file somewhere inside.
std::string librariesInside(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::error_code error;
    // Permission-denied folders are skipped, and any other error simply ends the search without a
    // throw.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
    // The search stops at three libraries, enough for an example in the message.
    for (; !error && it != end && found.size() < 3; it.increment(error)) {
        // Folders below depth 3 are listed but not entered, so a deep bundle cannot make the
        // search run long.
        if (it.depth() > 3) it.disable_recursion_pending();
        if (it->path().extension() == kLibraryExtension && it->is_regular_file(error))
            found.push_back(it->path().string());
    }
    std::string list;
    for (const std::string& f : found) list += (list.empty() ? "" : ", ") + f;
    // Gives nothing when no library was found; otherwise " (such as a, b)", ready to append to the
    // message.
    return list.empty() ? "" : " (such as " + list + ")";
}

}  // namespace

// The loader's own words for these cases name no reason a user can act on.
const std::string& checkedPluginPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A path that does not exist or cannot be checked is refused with the system's own message.
    if (error) throw ToolError(ExitCode::kFileMissing, "cannot read " + path + ": " + error.message());
    if (fs::is_directory(status))
        throw ToolError(ExitCode::kFileMissing, "cannot read " + path +
                                                    ": it is a folder; a plug-in is a library file, so name the "
                                                    "one inside it" +
                                                    librariesInside(path));
    // The path is returned unchanged, so this check can run in the member initialiser before
    // library_ tries to load it.
    return path;
}

Session::Session(const std::string& path, host::HostSettings settings) : library_(checkedPluginPath(path)) {
    switch (library_.error()) {
        case host::LoadError::kNone: break;
        case host::LoadError::kFileMissing: throw ToolError(ExitCode::kFileMissing, "cannot read " + path);
        case host::LoadError::kNotLoadable:
            throw ToolError(ExitCode::kNotPlugin, path + " is not a plug-in: " + library_.errorText());
        case host::LoadError::kForeign: throw ToolError(ExitCode::kNotPlugin, path + " is " + library_.errorText());
        case host::LoadError::kNoEntry:
            throw ToolError(ExitCode::kNotPlugin,
                            path + " is not a plug-in: it exports neither VSTPluginMain nor main");
    }
    // The instance is created only after the library loaded with no error, since every error case
    // above throws.
    instance_ = std::make_unique<host::PluginInstance>(library_.entry(), settings);
    switch (instance_->error()) {
        case host::CreateError::kNone: break;
        case host::CreateError::kEntryReturnedNull:
            throw ToolError(ExitCode::kEntryNull, path + ": the plug-in's entry created no instance");
        case host::CreateError::kBadMagic: {
            std::int32_t magic = 0;
            // The magic is copied out of the raw record bytes at its offset in AEffect, which
            // avoids reading through a misaligned pointer.
            std::memcpy(&magic, instance_->initialRecord().data() + offsetof(AEffect, magic), sizeof magic);
            throw ToolError(ExitCode::kBadMagic, path + ": the record's magic is " + hexCode(magic) + ", not " +
                                                     hexCode(kEffectMagic) + " ('VstP')");
        }
    }
    // effOpen is sent only after both the load and the creation have succeeded.
    instance_->dispatch(effOpen);
}

Session::~Session() {
    // Closing is skipped when the instance is already closed. suspend does nothing when the
    // plug-in was never resumed.
    if (instance_ && !instance_->closed()) {
        suspend();
        instance_->close();
    }
    // The explicit reset frees the instance before the library member is destroyed, whatever order
    // the members are declared in.
    instance_.reset();
}

host::HostSettings processingSettings(double sampleRate, std::int32_t largestBlock) {
    host::HostSettings settings;
    settings.sampleRate = static_cast<float>(sampleRate);
    settings.blockSize = largestBlock;
    // Calls are not recorded while processing.
    settings.recordCalls = false;
    return settings;
}

void Session::requireEffect() const {
    const AEffect& e = record();
    // pluginProblem judges the current input and output counts and the synth flag; any problem it
    // names becomes a kBadLayout error.
    if (auto problem = pluginProblem(path(), e.numInputs, e.numOutputs, (e.flags & effFlagsIsSynth) != 0))
        throw ToolError(ExitCode::kBadLayout, *problem);
}

void Session::configure() {
    const host::HostSettings& s = instance_->settings();
    // The sample rate travels in the float argument and the block size in the integer value, as
    // these opcodes take them.
    instance_->dispatch(effSetSampleRate, 0, 0, nullptr, s.sampleRate);
    instance_->dispatch(effSetBlockSize, 0, s.blockSize);
}

std::vector<std::string> Session::parameterNames() {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < record().numParams; ++i) names.push_back(instance_->parameterName(i));
    return names;
}

// Names are read afresh each time: a plug-in may rename a parameter when another one changes.
std::int32_t Session::findParameter(const std::string& where, const std::string& given) {
    return tool::findParameter(where, given, parameterNames(), path());
}

void Session::apply(const PluginSettings& settings) {
    const AEffect& e = record();
    // The state file goes first, then the program, then each parameter, so later options override
    // what the state set.
    if (settings.state) loadState(*this, *settings.state);
    if (settings.program) {
        // Only the upper bound is checked against the plug-in's program count.
        if (*settings.program >= e.numPrograms)
            throw ToolError(ExitCode::kBadOption, "--program " + std::to_string(*settings.program) + ": " + path() +
                                                      " " + range("programs", e.numPrograms));
        instance_->dispatch(effSetProgram, 0, *settings.program);
    }
    for (const ParameterSetting& p : settings.parameters) {
        if (p.value) {
            instance_->setParameter(findParameter("--param", p.parameter), *p.value);
            continue;
        }
        const std::int32_t index = findParameter("--param-text", p.parameter);
        // The text is copied because the dispatch call takes a writable pointer.
        std::string text = p.text;
        // A return of 0 means the plug-in refused the text, which becomes a kBadOption error.
        if (instance_->dispatch(effString2Parameter, index, 0, text.data()) == 0)
            throw ToolError(ExitCode::kBadOption,
                            "--param-text " + p.parameter + "=" + p.text + ": " + path() + " did not accept '" +
                                p.text + "' for parameter " + std::to_string(index) + " (" +
                                trimmed(instance_->parameterName(index)) + "); set it with --param instead");
    }
}

void Session::resume() {
    // A second resume is ignored, so effMainsChanged is not sent twice in a row.
    if (resumed_) return;
    instance_->dispatch(effMainsChanged, 0, 1);
    resumed_ = true;
}

void Session::suspend() {
    if (!resumed_) return;
    instance_->dispatch(effMainsChanged, 0, 0);
    resumed_ = false;
}

}  // namespace zandrel::tool
