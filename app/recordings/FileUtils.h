#pragma once
// Path and file helpers of the recording library.
//
// Writes here never leave a half-written file under a final name: the bytes go to a hidden
// temporary beside the target (".part-" and a unique random part, created exclusively and never
// through a link, never listed as a recording), reach the device, and are then renamed into
// place in one step. On failure the temporary is removed and
// the error (std::filesystem::filesystem_error or std::runtime_error) propagates; the target is
// untouched. All storage goes through FileSystem::Current().
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class FileUtils {
public:
    static constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

    // `filePath` itself when neither a file nor a folder of that name exists; otherwise the first
    // of filePath with "_1", "_2", ... that exists as neither. The suffix goes before the last "."
    // of the file name, or at the end when the file name's first "." stands at index 0 or 1 of
    // the name or there is none (the folders' dots do not count). Every candidate is made from the
    // unchanged input (a.wav, a_1.wav, a_2.wav).
    static std::string GetNotExistingFileName(const std::string& filePath);

    // Replaces the file at `path` with `bytes`.
    static void WriteFileAtomically(const std::string& path, std::string_view bytes);

    // Copies `from` to `to`. With replace = false it fails when `to` exists (checked in the same
    // step as the rename). `beforeCommit` runs after the copy is complete and before it takes the
    // final name; an error it throws cancels the copy.
    static void CopyFileAtomically(const std::string& from, const std::string& to, bool replace,
                                   const std::function<void()>& beforeCommit = {});

    // A fresh hidden temporary name in the folder of `path`; unique per call, short whatever the
    // length of the file name.
    static std::string TemporaryPathFor(const std::string& path);

    // The first line of a text file's bytes read as UTF-8: a leading byte-order mark is skipped,
    // the line ends at "\r" or "\n", invalid UTF-8 becomes U+FFFD. nullopt when there is no line
    // at all (no bytes after the mark).
    static std::optional<std::string> FirstLine(std::string_view bytes);

    // A name as typed by the user, fit for one line of a sidecar and of the list: control
    // characters (C0, DEL, C1) and the line and paragraph separators become spaces, invalid UTF-8
    // becomes U+FFFD.
    static std::string CleanDisplayName(std::string_view name);

    // Whether a non-folder entry exists at `path` (false on any error, like asking an absent
    // drive).
    static bool FileExists(const std::string& path);
};
