/*
 * Carries out file operations with POSIX calls and turns their errno into a filesystem_error that
 * names the paths. Writing and copying end alike: the new file is created exclusively, written
 * until all bytes are taken, flushed and closed. The renames then flush the folder that holds the
 * new name. Callers come in through Current(), which reads an atomic pointer that ScopedOverride
 * swaps and later restores.
 */
#include "app/recordings/FileSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {
namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

[[noreturn]] void Fail(const char* what, const fs::path& a, const fs::path& b, int error) {
    throw fs::filesystem_error(what, a, b, std::error_code(error, std::system_category()));
}

// Closes on every path out; Close() reports the error that a failed close can carry.
class Fd {
public:
    // The mode 0644, less the umask, matters only when the flags create the file.
    Fd(const fs::path& path, int flags) : fd(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd; }
    bool ok() const { return fd >= 0; }
    int Close() {
        const int r = ::close(fd);
        // Forgotten even when close failed, so the destructor does not close a number that may by
        // then belong to another file.
        fd = -1;
        return r == 0 ? 0 : errno;
    }

private:
    int fd;
};

void WriteAll(int fd, const char* data, size_t size, const fs::path& path) {
    while (size > 0) {
        // write may take less than it was given: if 4096 of 10000 bytes go out, the next round
        // starts 4096 further on with 5904 left.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // A signal came before anything was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            Fail("cannot write", path, errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Data reaches the device before the caller renames the file into place; a crash then leaves
// the old file or the complete new one, never an empty file under the final name.
void SyncAndClose(Fd& out, const fs::path& path) {
    // EINVAL means that this kind of file cannot be synced, which is not a loss of data; other
    // errors count as a failed write.
    if (::fsync(out.get()) != 0 && errno != EINVAL) Fail("cannot flush", path, errno);
    if (const int error = out.Close()) Fail("cannot close", path, error);
}

void SyncFolderOf(const fs::path& path) {
    // The new name is an entry in the folder, which needs a flush of its own. A bare "a.wav" has
    // no parent path, so the current folder is used.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    Fd dir(folder, O_RDONLY | O_DIRECTORY);
    if (dir.ok()) ::fsync(dir.get());  // best effort: some file systems refuse it
}
}  // namespace

std::atomic<FileSystem*> FileSystem::current{nullptr};

FileSystem& FileSystem::Current() {
    // The disk instance is built on the first call and stands in while the pointer is null.
    static FileSystem disk;
    FileSystem* fs = current.load(std::memory_order_acquire);
    return fs ? *fs : disk;
}

// Remembering the previous pointer lets overrides nest, provided they end in the reverse order of
// their making.
FileSystem::ScopedOverride::ScopedOverride(FileSystem& replacement)
    : previous(current.exchange(&replacement, std::memory_order_acq_rel)) {}

FileSystem::ScopedOverride::~ScopedOverride() {
    current.store(previous, std::memory_order_release);
}

// New files only, never through a link planted under the name.
constexpr int CREATE_NEW = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;

// A failure after the creation leaves a partial file under the name; removing it is the caller's
// part, as FileUtils does with its temporaries.
void FileSystem::WriteFile(const fs::path& path, std::string_view bytes) {
    Fd out(path, CREATE_NEW);
    if (!out.ok()) Fail("cannot create", path, errno);
    WriteAll(out.get(), bytes.data(), bytes.size(), path);
    SyncAndClose(out, path);
}

void FileSystem::CopyFile(const fs::path& from, const fs::path& to) {
    Fd in(from, O_RDONLY);
    if (!in.ok()) Fail("cannot open", from, errno);
    Fd out(to, CREATE_NEW);
    if (!out.ok()) Fail("cannot create", to, errno);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("cannot read", from, errno);
        }
        if (n == 0) break;
        WriteAll(out.get(), buffer, static_cast<size_t>(n), to);
    }
    // Without this explicit close, an error reported by close would be lost in the destructor.
    SyncAndClose(out, to);
}

std::string FileSystem::ReadFile(const fs::path& path) {
    Fd in(path, O_RDONLY);
    if (!in.ok()) Fail("cannot open", path, errno);
    std::string content;
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("cannot read", path, errno);
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    return content;
}

// rename works within one file system only, so callers keep the temporary beside its target.
void FileSystem::Rename(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) Fail("cannot rename", from, to, errno);
    SyncFolderOf(to);
}

void FileSystem::RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        // These two errors say that the kernel or the file system lacks the no-replace flag.
        // Anything else, EEXIST included, is a real refusal and must not reach the fallback.
        if (error != EINVAL && error != ENOSYS) Fail("cannot rename", from, to, error);
        // The file system cannot rename without replacing: a hard link fails on an existing
        // name just as well.
        if (::link(from.c_str(), to.c_str()) != 0) Fail("cannot rename", from, to, errno);
        ::unlink(from.c_str());
    }
    SyncFolderOf(to);
}

bool FileSystem::Remove(const fs::path& path) {
    // unlink takes away a symbolic link itself, not the file it points to.
    if (::unlink(path.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    Fail("cannot delete", path, errno);
}
