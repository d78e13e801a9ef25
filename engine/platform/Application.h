#pragma once
// Process-wide facts about the running program: where its private data lives, whether this is a
// debug build, and requests to quit.
#include <string>

namespace engine {

class Application {
public:
    // The per-user, private, writable data folder (created on first use). Chosen once, in this
    // order: SetPersistentDataPath (from --data-dir), the CHIRPPUPPET_DATA_DIR environment
    // variable, SDL's preference path for ("Wendor", "ChirpPuppet").
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(const std::string& path);

    static constexpr bool isDebugBuild =
#ifdef CHIRP_DEBUG_BUILD
        true;
#else
        false;
#endif

    static void Quit() { quitRequested = true; }
    static bool IsQuitRequested() { return quitRequested; }
    static void ClearQuitRequest() { quitRequested = false; }

private:
    static inline bool quitRequested = false;
};

}  // namespace engine
