/*
 * Turns relative content paths into files on disk by trying an ordered list of root folders.
 * Resolve and List ask Roots for a fresh list on each call, so a changed explicit list,
 * environment variable or folder counts from the next call. The explicit list is shared between
 * threads; its mutex is held only while the list is copied or replaced, not during disk access.
 */
#include "engine/assets/ContentRoots.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

namespace engine {
namespace {
std::mutex& RootsMutex() {
    static std::mutex m;
    return m;
}

std::vector<std::filesystem::path>& ExplicitRoots() {
    static std::vector<std::filesystem::path> roots;
    return roots;
}

// The error_code overload makes a missing or unreadable path count as "not a folder" instead of
// throwing.
bool IsFolder(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}

// <prefix>/share/chirppuppet/content for a program installed as <prefix>/bin/<name>, when it
// exists; found from the program's own path so any working folder works.
std::optional<std::filesystem::path> InstalledRoot() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    std::filesystem::path root =
        exe.parent_path().parent_path() / "share" / "chirppuppet" / "content";
    if (!IsFolder(root)) return std::nullopt;
    return root;
}
}  // namespace

std::vector<std::filesystem::path> ContentRoots::Roots() {
    std::vector<std::filesystem::path> candidates;
    {
        std::lock_guard lock(RootsMutex());
        candidates = ExplicitRoots();
    }
    // Tested before the folder check below: explicit roots that don't exist give an empty result,
    // not the defaults.
    if (candidates.empty()) {
        if (const char* env = std::getenv("CHIRPPUPPET_CONTENT_DIR"); env && *env) {
            candidates.emplace_back(env);
        }
        // An installed program reads only its installed content, never a build tree it came from.
        if (auto installed = InstalledRoot()) {
            candidates.push_back(std::move(*installed));
        } else {
            candidates.emplace_back(CHIRP_GENERATED_CONTENT_DIR);
            candidates.emplace_back(CHIRP_SOURCE_CONTENT_DIR);
        }
    }
    std::vector<std::filesystem::path> roots;
    for (auto& c : candidates) {
        // Paths are compared by their text, not by the folder they reach, so "a/b" and "a/./b"
        // would both be kept.
        if (IsFolder(c) && std::find(roots.begin(), roots.end(), c) == roots.end()) {
            roots.push_back(std::move(c));
        }
    }
    return roots;
}

std::optional<std::filesystem::path> ContentRoots::Resolve(const std::string& relPath) {
    for (const auto& root : Roots()) {
        std::filesystem::path p = root / relPath;
        std::error_code ec;
        if (std::filesystem::exists(p, ec)) return p;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> ContentRoots::List(const std::string& relFolder) {
    std::map<std::string, std::filesystem::path> byName;  // sorted, first root wins
    for (const auto& root : Roots()) {
        const std::filesystem::path folder = root / relFolder;
        if (!IsFolder(folder)) continue;
        std::error_code ec;
        // increment(ec) is used because ++ would throw on a read error. An error ends the listing
        // of this root only, and the names already gathered are kept.
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code typeEc;
            if (!it->is_regular_file(typeEc)) continue;
            // emplace leaves an existing entry alone: with a.xml in the first and second roots,
            // the first root's path stays.
            byName.emplace(it->path().filename().string(), it->path());
        }
    }
    std::vector<std::filesystem::path> files;
    files.reserve(byName.size());
    for (auto& [name, path] : byName) files.push_back(std::move(path));
    return files;
}

void ContentRoots::SetRoots(std::vector<std::filesystem::path> roots) {
    std::lock_guard lock(RootsMutex());
    ExplicitRoots() = std::move(roots);
}

}  // namespace engine
