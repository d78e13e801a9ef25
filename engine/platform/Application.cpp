/*
 * Settles where the program keeps its data and hands addresses to the platform. The data path is a
 * function-local static guarded by PathMutex; the first read or SetPersistentDataPath fills it,
 * and both routes normalise the path before making sure its folder exists. An empty stored path
 * means that none has been chosen yet. OpenURL checks an address first, and only then passes it to
 * the replaceable opener or to SDL.
 */
#include "engine/platform/Application.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <SDL.h>

#include "engine/core/Log.h"

namespace engine {
namespace {
// Built on first call, so code that runs during static initialisation can already use it.
std::mutex& PathMutex() {
    static std::mutex m;
    return m;
}

std::string& DataPath() {
    static std::string path;
    return path;
}

std::string Normalized(const std::string& p) {
    std::error_code ec;
    std::string path = std::filesystem::absolute(p, ec).lexically_normal().string();
    // If no absolute form can be worked out, the text is kept as given.
    if (ec) path = p;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Creates each missing folder of the path with owner-only permissions. Existing folders are not
// touched: chmod-ing a folder the user named (their home, a shared folder) would be a surprise.
void EnsurePrivateFolder(const std::string& path) {
    std::filesystem::path partial;
    for (const auto& part : std::filesystem::path(path)) {
        partial /= part;
        // Going part by part gives each new folder the 0700 mode. EEXIST is accepted even when the
        // name is a file; the stat below catches that for the full path.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            Log::Error("Application: cannot create the data folder " + partial.string() + ": " +
                       std::strerror(errno));
            return;
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Log::Error("Application: the data folder " + path + " is not a folder");
        return;
    }
    if (st.st_uid != ::getuid()) {
        Log::Warning("Application: the data folder " + path + " belongs to another user");
    } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        Log::Warning("Application: the data folder " + path + " can be written by other users");
    }
}

std::string DefaultPath() {
    if (const char* env = std::getenv("CHIRPPUPPET_DATA_DIR"); env && *env) return env;
    // SDL allocates this string, so it is copied and then released with SDL_free.
    if (char* pref = SDL_GetPrefPath("Wendor", "ChirpPuppet")) {
        std::string path = pref;
        SDL_free(pref);
        return path;
    }
    // No home folder at all: a per-user name, so another user cannot have made it beforehand.
    std::error_code ec;
    return (std::filesystem::temp_directory_path(ec) /
            ("ChirpPuppet-" + std::to_string(::getuid())))
        .string();
}
}  // namespace

const std::string& Application::persistentDataPath() {
    std::lock_guard lock(PathMutex());
    std::string& path = DataPath();
    if (path.empty()) {
        path = Normalized(DefaultPath());
        EnsurePrivateFolder(path);
    }
    // The reference outlives the lock and points at the string that SetPersistentDataPath
    // rewrites, which is why that call belongs before the first read.
    return path;
}

void Application::SetPersistentDataPath(const std::string& p) {
    std::lock_guard lock(PathMutex());
    DataPath() = p.empty() ? std::string() : Normalized(p);
    if (!p.empty()) EnsurePrivateFolder(DataPath());
}

namespace {
Application::UrlOpener& UrlOpenerSlot() {
    static Application::UrlOpener opener;
    return opener;
}
}  // namespace

// "ab:c" passes; "a:bc" fails on its one-letter scheme and "ab:" on its empty rest.
bool Application::IsAbsoluteUri(std::string_view text) {
    const size_t colon = text.find(':');
    // One letter before the colon is a drive ("C:\..."), not a scheme.
    if (colon == std::string_view::npos || colon < 2 || colon + 1 >= text.size()) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!alpha(text[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!alpha(c) && !digit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    for (size_t i = colon + 1; i < text.size(); ++i) {
        // Unsigned, so bytes from 0x80 up pass; as negative chars they would compare below 0x20
        // and be refused.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

void Application::SetUrlOpener(UrlOpener opener) { UrlOpenerSlot() = std::move(opener); }

bool Application::OpenURL(const std::string& url) {
    if (!IsAbsoluteUri(url)) {
        Log::Warning("Application: not opening '" + url + "': not an absolute address");
        return false;
    }
    // The replacement sits behind the address check, so it sees only addresses that passed.
    if (const UrlOpener& opener = UrlOpenerSlot()) return opener(url);
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Warning("Application: could not open '" + url + "': " + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace engine
