// A plug-in loaded and opened the way a host does it, with every failure of
// loading turned into a ToolError: the library, then one instance, then effOpen.
#pragma once

#include "Options.h"
#include "PluginInstance.h"
#include "PluginLibrary.h"

#include <memory>
#include <string>
#include <vector>

namespace zandrel::tool {

// `path` when it names a file; else ToolError(kFileMissing) saying why in words
// a user can act on (for a folder, such as a bundle, the libraries inside it).
const std::string& checkedPluginPath(const std::string& path);

// Settings for a session that processes audio: nobody reads its host calls.
host::HostSettings processingSettings(double sampleRate, std::int32_t largestBlock);

class Session {
public:
    Session(const std::string& path, host::HostSettings settings);
    // Suspends if resumed, then closes the instance before the library goes.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    host::PluginInstance& plugin() { return *instance_; }
    const AEffect& record() const { return *instance_->effect(); }
    const std::string& path() const { return library_.path(); }

    // Throws ToolError(kBadLayout) for a plug-in that takes no audio in (an
    // instrument) or gives none out.
    void requireEffect() const;
    // effSetSampleRate and effSetBlockSize with the settings given at creation.
    void configure();
    // The state file, the program, then each parameter in order. Throws
    // ToolError(kBadOption) for a program or parameter the plug-in does not
    // have, or a text it does not accept.
    void apply(const PluginSettings& settings);
    // A parameter by index or name (see findParameter in ParameterNames.h).
    std::int32_t findParameter(const std::string& where, const std::string& given);
    std::vector<std::string> parameterNames();
    void resume();
    void suspend();

private:
    host::PluginLibrary library_;
    std::unique_ptr<host::PluginInstance> instance_;
    bool resumed_ = false;
};

}  // namespace zandrel::tool
