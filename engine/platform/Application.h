#pragma once
// Process-wide facts about the running program: where its private data lives, whether this is a
// debug build, requests to quit, and the app going to the background and coming back.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace engine {

class Application {
public:
    // The per-user, private, writable data folder, as an absolute path without a trailing "/".
    // Chosen on first use, in this order: SetPersistentDataPath (from --data-dir), the
    // CHIRPPUPPET_DATA_DIR environment variable, SDL's preference path for ("Wendor",
    // "ChirpPuppet"), and last "<temp>/ChirpPuppet-<uid>". Folders that do not exist yet are
    // created readable by the owner only (0700); an existing folder's permissions are left as
    // they are (--data-dir may name a folder the user shares on purpose), but a folder that
    // others can write to, or that belongs to someone else, is reported in the log.
    static const std::string& persistentDataPath();
    // Call at start-up, before anything reads the path; an empty path returns to the default.
    static void SetPersistentDataPath(const std::string& path);

    static constexpr bool isDebugBuild =
#ifdef CHIRP_DEBUG_BUILD
        true;
#else
        false;
#endif

    // The first request raises OnApplicationQuit (main thread), so screens can stop and
    // settings can be written before the frame loop ends.
    static void Quit() {
        if (quitRequested) return;
        quitRequested = true;
        OnApplicationQuit.Invoke();
    }
    static bool IsQuitRequested() { return quitRequested; }
    static void ClearQuitRequest() { quitRequested = false; }
    static inline Event<> OnApplicationQuit;

    // Pause and resume: OnApplicationPause(true) when the app goes to the background (minimised,
    // another app in front), (false) when it is back. The display reports the platform's signals;
    // tests call NotifyPause. Raised only on a change. Main thread.
    static void NotifyPause(bool paused) {
        if (paused == isPausedFlag) return;
        isPausedFlag = paused;
        OnApplicationPause.Invoke(paused);
    }
    static bool isPaused() { return isPausedFlag; }
    static inline Event<bool> OnApplicationPause;

    // The frame rate a window is held to when nothing else paces it (no vsync, or a display that
    // refreshes faster); 0: as fast as it goes. Headless runs are never held. Main thread.
    static void SetTargetFrameRate(int framesPerSecond) {
        targetFrameRateValue = framesPerSecond > 0 ? framesPerSecond : 0;
    }
    static int targetFrameRate() { return targetFrameRateValue; }

    // Opening an address in the platform's browser (or its handler for the scheme). Only an
    // absolute address is opened: a scheme of two or more characters (letters, digits, "+", "-",
    // ".", starting with a letter), ":", and a non-empty rest without spaces or control
    // characters. Anything else is refused with a warning. The address goes to the platform as one
    // argument (SDL_OpenURL), never through a shell. False when refused or when the platform
    // could not open it. Main thread.
    static bool OpenURL(const std::string& url);
    static bool IsAbsoluteUri(std::string_view text);
    // Replaces the platform opener (tests, headless runs); an empty function restores it.
    using UrlOpener = std::function<bool(const std::string& url)>;
    static void SetUrlOpener(UrlOpener opener);

private:
    static inline bool quitRequested = false;
    static inline bool isPausedFlag = false;
    static inline int targetFrameRateValue = 0;
};

}  // namespace engine
