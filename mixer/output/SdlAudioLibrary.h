#pragma once
// SDL's audio device functions, reached through pointers resolved on first use. A program that
// never opens a device (the offline renderer) then starts without SDL and the window-system,
// sound-server and bus libraries it links; a program that links SDL itself (the app) gets the
// copy already loaded, so every caller shares one SDL.
#include <string>

#include <SDL.h>

namespace mixer::detail {

struct SdlAudioLibrary {
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    std::string error;  // why SDL is unavailable; empty when every function above is set

    bool ok() const { return error.empty(); }

    // The process's SDL: the one already linked or loaded, else the library the build found.
    // Resolved once (thread-safe) and never unloaded, as device threads may outlive any caller.
    static const SdlAudioLibrary& Get();

    // Loads the library at `path` (a file name the dynamic loader searches, or a path) and
    // resolves every function; on failure only `error` is set.
    static SdlAudioLibrary Load(const char* path);
};

}  // namespace mixer::detail
