#pragma once
// Process-wide facts about the running program: where its private data lives, whether this is a
// debug build, and requests to quit.
#include <string>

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

    static void Quit() { quitRequested = true; }
    static bool IsQuitRequested() { return quitRequested; }
    static void ClearQuitRequest() { quitRequested = false; }

private:
    static inline bool quitRequested = false;
};

}  // namespace engine
