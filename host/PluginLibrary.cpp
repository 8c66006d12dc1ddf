#include "PluginLibrary.h"

#include "BinaryKind.h"
#include "PluginCall.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zandrel::host {
namespace {

bool readable(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// The loader's refusal, or, for a library of another system, the reason in plain words.
void refused(const std::string& path, LoadError& error, std::string& text, const std::string& loaderText) {
    const std::string foreign = foreignDescription(sniffBinary(path));
    error = foreign.empty() ? LoadError::kNotLoadable : LoadError::kForeign;
    text = foreign.empty() ? loaderText : foreign;
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
#if defined(_WIN32)
    // LoadLibrary also searches the program's folder for a bare file name.
    HMODULE module = nullptr;
    {
        const CallScope scope(CallSite::kLoad);
        module = LoadLibraryA(path.c_str());
    }
    if (!module) {
        const std::string loaderText = "LoadLibrary failed with error " + std::to_string(GetLastError());
        if (readable(path))
            refused(path, error_, errorText_, loaderText);
        else
            error_ = LoadError::kFileMissing;
        return;
    }
    handle_ = reinterpret_cast<void*>(module);
    auto lookup = [module](const char* name) {
        return reinterpret_cast<VstPluginMainProc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    };
#else
    if (!readable(path)) {
        error_ = LoadError::kFileMissing;
        return;
    }
    // A bare file name would send dlopen down the library search path, to
    // another file or none: the caller means the file it just named.
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    {
        const CallScope scope(CallSite::kLoad);
        handle_ = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle_) {
        const char* why = dlerror();
        refused(path, error_, errorText_, why ? why : "dlopen failed");
        return;
    }
    void* handle = handle_;
    auto lookup = [handle](const char* name) { return reinterpret_cast<VstPluginMainProc>(dlsym(handle, name)); };
#endif
    entry_ = lookup("VSTPluginMain");
    if (!entry_) entry_ = lookup("main");
    if (!entry_) error_ = LoadError::kNoEntry;
}

PluginLibrary::~PluginLibrary() {
    if (!handle_) return;
    const CallScope scope(CallSite::kUnload);
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

}  // namespace zandrel::host
