/*
 * Builds the table of SDL functions from whichever copy of the library can be had. Get tries the
 * process itself, then two names given by the build, and keeps the first full table for good. Load
 * and Resolve report trouble through the error text, so callers must test ok() before using a
 * pointer.
 */
#include "mixer/output/SdlAudioLibrary.h"

#include <dlfcn.h>

#include <type_traits>

namespace mixer::detail {
namespace {

SdlAudioLibrary Failure(std::string why) {
    SdlAudioLibrary lib;
    lib.error = std::move(why);
    return lib;
}

// Fills every pointer from `handle` (RTLD_DEFAULT searches the program and what it loaded).
SdlAudioLibrary Resolve(void* handle, const std::string& where) {
    SdlAudioLibrary lib;
    const auto bind = [&](auto& fn, const char* name) {
        // After the first missing symbol the remaining binds do nothing, so the error names that
        // one.
        if (!lib.error.empty()) return;
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
        if (!fn) lib.error = where + " has no " + name;
    };
    bind(lib.InitSubSystem, "SDL_InitSubSystem");
    bind(lib.QuitSubSystem, "SDL_QuitSubSystem");
    bind(lib.OpenAudioDevice, "SDL_OpenAudioDevice");
    bind(lib.PauseAudioDevice, "SDL_PauseAudioDevice");
    bind(lib.CloseAudioDevice, "SDL_CloseAudioDevice");
    bind(lib.GetError, "SDL_GetError");
    return lib.error.empty() ? lib : Failure(lib.error);  // never half a table
}

}  // namespace

SdlAudioLibrary SdlAudioLibrary::Load(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return Failure(why ? why : std::string(path) + ": cannot be loaded");
    }
    return Resolve(handle, path);
}

const SdlAudioLibrary& SdlAudioLibrary::Get() {
    static const SdlAudioLibrary library = [] {
        // A copy already in the process wins, which avoids a second SDL with device state of its
        // own.
        if (dlsym(RTLD_DEFAULT, "SDL_OpenAudioDevice")) return Resolve(RTLD_DEFAULT, "the program");
        SdlAudioLibrary loaded = Load(CHIRP_SDL2_SONAME);
        if (loaded.ok()) return loaded;
        if (SdlAudioLibrary found = Load(CHIRP_SDL2_LIBRARY); found.ok()) return found;
        // If both names fail, the message kept is the one from the first attempt.
        loaded.error = "SDL cannot be loaded: " + loaded.error;
        return loaded;
    }();
    return library;
}

}  // namespace mixer::detail
