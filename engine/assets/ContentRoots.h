#pragma once
// Where content is read from. Several roots are searched in order, so a file in an earlier root
// shadows the same relative path in a later one:
//   1. the folder in the environment variable CHIRPPUPPET_CONTENT_DIR, if set;
//   2. the generated content beside the binaries (CHIRP_GENERATED_CONTENT_DIR);
//   3. the source content folder (CHIRP_SOURCE_CONTENT_DIR), so edits show without a rebuild.
// An installed program (<prefix>/bin/<name> beside <prefix>/share/chirppuppet/content) uses its
// installed content instead of 2 and 3.
// Relative paths use "/" and name files or folders inside a root ("Strings/values/strings.xml").
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class ContentRoots {
public:
    // The roots in search order (only those that exist as folders).
    static std::vector<std::filesystem::path> Roots();

    // The first existing file or folder for the relative path, or nothing.
    static std::optional<std::filesystem::path> Resolve(const std::string& relPath);

    // The regular files directly inside the relative folder, across all roots, sorted by file
    // name; for a name present in several roots the earliest root's file is listed.
    static std::vector<std::filesystem::path> List(const std::string& relFolder);

    // Replaces the roots above with an explicit list (tests, tools); an empty list restores them.
    static void SetRoots(std::vector<std::filesystem::path> roots);
};

}  // namespace engine
