#pragma once
// The few storage primitives the recording library writes and reads through.
//
// The default instance works on the real disk (POSIX calls, data flushed to the device before a
// write reports success). Tests install a subclass that fails on purpose - a copy that stops
// half-way, a rename that never happens - to prove that no listed file is ever left half-written.
// Every operation throws std::filesystem::filesystem_error (with the path and the system's reason)
// when it fails.
#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Creates `path` and writes `bytes` to it; fails (EEXIST) when anything, a link included,
    // already has that name.
    virtual void WriteFile(const std::filesystem::path& path, std::string_view bytes);
    // Copies the content of `from` into `to`, created as WriteFile creates.
    virtual void CopyFile(const std::filesystem::path& from, const std::filesystem::path& to);
    // The whole content of a file.
    virtual std::string ReadFile(const std::filesystem::path& path);
    // Moves `from` to `to` in one step, replacing what is at `to`.
    virtual void Rename(const std::filesystem::path& from, const std::filesystem::path& to);
    // Moves `from` to `to` in one step; fails when something already exists at `to`.
    virtual void RenameNoReplace(const std::filesystem::path& from,
                                 const std::filesystem::path& to);
    // Removes a file (not a folder); false when nothing was there.
    virtual bool Remove(const std::filesystem::path& path);

    // The instance in use (the real disk unless a test installed another).
    static FileSystem& Current();

    // Installs `replacement` (not owned) while the object lives. Tests only; not thread-safe
    // against running storage operations.
    class ScopedOverride {
    public:
        explicit ScopedOverride(FileSystem& replacement);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        FileSystem* previous;
    };

private:
    static std::atomic<FileSystem*> current;
};
