/*
 * Fills a table of SDL function pointers from a library opened at run time. Load resolves the
 * given path anew on each call, while Get resolves once and keeps that table, or its error, for
 * the whole process. AudioUnavailable goes through Get to start SDL's audio.
 */
#include "engine/audio/SdlAudioLibrary.h"

#include "engine/audio/LoadedLibrary.h"

namespace engine {
namespace {

SdlAudioLibrary Resolve(LoadedLibrary library) {
    SdlAudioLibrary sdl;
    library.Bind(sdl.InitSubSystem, "SDL_InitSubSystem");
    library.Bind(sdl.OpenAudioDevice, "SDL_OpenAudioDevice");
    library.Bind(sdl.PauseAudioDevice, "SDL_PauseAudioDevice");
    library.Bind(sdl.CloseAudioDevice, "SDL_CloseAudioDevice");
    library.Bind(sdl.GetNumAudioDevices, "SDL_GetNumAudioDevices");
    library.Bind(sdl.GetAudioDeviceName, "SDL_GetAudioDeviceName");
    library.Bind(sdl.GetError, "SDL_GetError");
    if (library.ok()) return sdl;
    SdlAudioLibrary failed;  // never half a table
    failed.error = library.error();
    return failed;
}

}  // namespace

SdlAudioLibrary SdlAudioLibrary::Load(const char* path) { return Resolve({nullptr, {path}}); }

const SdlAudioLibrary& SdlAudioLibrary::Get() {
    static const SdlAudioLibrary library = [] {
        SdlAudioLibrary sdl =
            Resolve({"SDL_OpenAudioDevice", {CHIRP_SDL2_SONAME, CHIRP_SDL2_LIBRARY}});
        if (!sdl.ok()) sdl.error = "SDL cannot be loaded: " + sdl.error;
        return sdl;
    }();
    return library;
}

const std::string& SdlAudioLibrary::AudioUnavailable() {
    // Runs on the first call only: a failed start is remembered and not tried again. An empty
    // string means that audio started.
    static const std::string why = []() -> std::string {
        const SdlAudioLibrary& sdl = Get();
        if (!sdl.ok()) return sdl.error;
        if (sdl.InitSubSystem(SDL_INIT_AUDIO) == 0) return {};
        const char* error = sdl.GetError();
        // An empty SDL message would read as success here, so a fixed reason replaces it.
        return error && *error ? error : "the audio subsystem cannot start";
    }();
    return why;
}

}  // namespace engine
