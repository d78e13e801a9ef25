#include "engine/platform/Application.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <SDL.h>

namespace engine {
namespace {
std::string& DataPath() {
    static std::string path;
    return path;
}

void EnsurePrivateFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
}
}  // namespace

const std::string& Application::persistentDataPath() {
    std::string& path = DataPath();
    if (path.empty()) {
        if (const char* env = std::getenv("CHIRPPUPPET_DATA_DIR"); env && *env) {
            path = env;
        } else if (char* pref = SDL_GetPrefPath("Wendor", "ChirpPuppet")) {
            path = pref;
            SDL_free(pref);
        } else {
            path = (std::filesystem::temp_directory_path() / "ChirpPuppet").string();
        }
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        EnsurePrivateFolder(path);
    }
    return path;
}

void Application::SetPersistentDataPath(const std::string& p) {
    DataPath() = p;
    while (DataPath().size() > 1 && DataPath().back() == '/') DataPath().pop_back();
    if (!p.empty()) EnsurePrivateFolder(DataPath());
}

}  // namespace engine
