#include "engine/platform/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>  // renameat2
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Temporaries the signal handler removes. Fixed storage: the handler may only read it.
constexpr int SLOTS = 32;
enum SlotState : int { FREE, CLAIMED, PUBLISHED };
struct Slot {
    std::atomic<int> state{FREE};  // the handler reads the path only when PUBLISHED
    char path[PATH_MAX];
};
Slot slots[SLOTS];

int Register(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < SLOTS; ++i) {
        int expected = FREE;
        if (!slots[i].state.compare_exchange_strong(expected, CLAIMED)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].state.store(PUBLISHED, std::memory_order_release);
        return i;
    }
    return -1;  // more open at once than listed: that one is not removed on a signal
}

void Unregister(int slot) {
    if (slot >= 0) slots[slot].state.store(FREE, std::memory_order_release);
}

void RemoveAllAndReraise(int sig) {
    for (Slot& s : slots)
        if (s.state.load(std::memory_order_acquire) == PUBLISHED) ::unlink(s.path);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

std::string Reason(int errorNumber) { return std::strerror(errorNumber); }

// Where the bytes for `path` really go: the last target of a chain of links (relative links
// resolved against their own folder). "" when the chain does not end (a loop).
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::error_code ec;
        const fs::path to = fs::read_symlink(path, ec);
        if (ec) return path;
        path = to.is_absolute() ? to.string() : (fs::path(path).parent_path() / to).string();
    }
    return {};
}

std::string RandomName() {
    static std::atomic<uint64_t> counter{0};
    static const uint64_t seed = [] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device() ^
               static_cast<uint64_t>(::getpid());
    }();
    uint64_t x = seed + 0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1) +
                 static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    static constexpr char ALPHABET[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = OutputFile::TEMPORARY_PREFIX;
    for (int i = 0; i < 8; ++i) {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        name += ALPHABET[x % (sizeof ALPHABET - 1)];
    }
    return name;
}

// `offset` ends past the last byte written, also when a write fails half-way.
bool WriteAllAt(int fd, const uint8_t* data, size_t size, int64_t& offset, int& errorNumber) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            errorNumber = errno;
            return false;
        }
        if (n == 0) {
            errorNumber = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size, int& errorNumber) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            errorNumber = errno;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Fail(const std::string& what, int number) {
    failed = true;
    errorNumber = number;
    error = what + ": " + Reason(number);
    return false;
}

bool OutputFile::Open(const std::string& path) {
    Discard();
    failed = false;
    error.clear();
    position = length = 0;
    pending.clear();
    // A sink is opened through the name as given: /dev/stdout and /proc/self/fd/N lead to pipes
    // whose link text ("pipe:[N]") is no path.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        // A FIFO blocks here until it has a reader, as a shell's redirection does.
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return Fail("cannot open", errno);
        direct = true;
        target = path;
        return true;
    }
    target = FollowLinks(path);
    if (target.empty()) return Fail("cannot follow the link", ELOOP);
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return Fail("cannot open", errno);
    if (exists && S_ISDIR(st.st_mode)) return Fail("cannot write", EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        failed = true;
        errorNumber = EINVAL;
        error = "cannot write: not a regular file, a character device or a FIFO";
        return false;
    }

    direct = false;
    const fs::path folder =
        fs::path(target).has_parent_path() ? fs::path(target).parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = (folder / RandomName()).string();
        // The signals that remove temporaries wait while the file is made and listed: one
        // arriving in between would leave it behind.
        sigset_t removing, previous;
        sigemptyset(&removing);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&removing, sig);
        pthread_sigmask(SIG_BLOCK, &removing, &previous);
        fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        int openError = errno;
        // Held for the file's life: a start-up clean-up leaves alone what it cannot lock. One
        // that locked and removed the new file before this lock got it is seen by the link
        // count, and another name is tried.
        if (fd >= 0 && !LockTemporary(fd)) {
            ::close(fd);
            fd = -1;
            openError = EEXIST;
        }
        // Listed only once it is ours: a name that was taken must never be removed.
        if (fd >= 0) slot = Register(candidate);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        errno = openError;
        if (fd >= 0) {
            temp = candidate;
            if (exists) ::fchmod(fd, st.st_mode & 07777);  // the replaced file's permissions
            return true;
        }
        const int why = errno;
        if (why != EEXIST) return Fail("cannot create a file in " + folder.string(), why);
    }
    return Fail("cannot create a file in " + folder.string(), EEXIST);
}

bool OutputFile::WriteAt(int64_t offset, const void* data, size_t size) {
    if (failed) return false;
    if (fd < 0) return Fail("cannot write", EBADF);
    if (offset < 0) return Fail("cannot write", EINVAL);
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (direct) {
        const auto end = static_cast<size_t>(offset) + size;
        if (pending.size() < end) pending.resize(end);
        std::copy(bytes, bytes + size, pending.begin() + offset);
        length = std::max(length, offset + static_cast<int64_t>(size));
    } else {
        int why = 0;
        int64_t end = offset;
        const bool wrote = WriteAllAt(fd, bytes, size, end, why);
        length = std::max(length, end);  // what reached the file, for AcceptWritten
        if (!wrote) return Fail("cannot write", why);
    }
    return true;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (!WriteAt(position, data, size)) return false;
    position += static_cast<int64_t>(size);
    return true;
}

int64_t OutputFile::Seek(int64_t offset, int whence) {
    const int64_t base = whence == SEEK_CUR ? position : whence == SEEK_END ? length : 0;
    if (base + offset < 0) return -1;
    position = base + offset;
    return position;
}

bool OutputFile::Truncate(int64_t size) {
    if (failed) return false;
    if (size < 0 || size > length) return Fail("cannot truncate", EINVAL);
    if (direct) {
        pending.resize(static_cast<size_t>(size));
    } else if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        return Fail("cannot truncate", errno);
    }
    length = size;
    position = std::min(position, size);
    return true;
}

bool OutputFile::AcceptWritten() {
    if (fd < 0) return false;
    if (!direct && ::ftruncate(fd, static_cast<off_t>(length)) != 0)
        return Fail("cannot truncate", errno);
    failed = false;
    return true;
}

bool OutputFile::Commit(bool sync) {
    if (fd < 0) {
        if (!failed) Fail("cannot commit", EBADF);
        return false;
    }
    if (failed) {
        Discard();
        return false;
    }
    int why = 0;
    if (direct) {
        const bool wrote = WriteAll(fd, pending.data(), pending.size(), why);
        pending.clear();
        pending.shrink_to_fit();
        const int closed = ::close(fd);
        fd = -1;
        if (!wrote) return Fail("cannot write", why);
        if (closed != 0 && errno != EINTR) return Fail("cannot close", errno);
        return true;
    }
    if (sync && ::fsync(fd) != 0 && errno != EINVAL) {
        Fail("cannot flush", errno);
        Discard();
        return false;
    }
    // The lock lives on in a duplicate until the rename: a clean-up must not take the file
    // between the close and the move.
    const int held = ::dup(fd);
    const int closed = ::close(fd);
    fd = -1;
    const auto release = [&] {
        if (held >= 0) ::close(held);
    };
    if (closed != 0 && errno != EINTR) {
        Fail("cannot close", errno);
        Discard();
        release();
        return false;
    }
    // An old file is swapped out: unlike a rename over it, the swap does not make ext4 flush the
    // new file at once. Otherwise (nothing there, no swap support) a rename.
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(temp.c_str());  // now the old file
    } else if (::rename(temp.c_str(), target.c_str()) != 0) {
        Fail("cannot move into place", errno);
        Discard();
        release();
        return false;
    }
    release();
    Unregister(slot);
    slot = -1;
    temp.clear();
    return true;
}

void OutputFile::Discard() {
    if (!temp.empty()) ::unlink(temp.c_str());  // while the lock still says it is ours
    if (fd >= 0) ::close(fd);
    fd = -1;
    pending.clear();
    Unregister(slot);
    slot = -1;
    temp.clear();
}

void OutputFile::RemoveTemporariesOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveAllAndReraise;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

bool OutputFile::LockTemporary(int fd) {
    // Blocks while a clean-up holds the lock for the moment it takes to remove the file.
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

int OutputFile::RemoveAbandonedTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const int dirFd = ::dirfd(dir);
    const std::string prefix = TEMPORARY_PREFIX;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        // A lock that is granted means no writer holds it: its process is gone.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Still the same file under the name (not one renamed away and a new one made).
            struct stat now {};
            if (::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                now.st_ino == st.st_ino && now.st_dev == st.st_dev &&
                ::unlinkat(dirFd, name.c_str(), 0) == 0)
                ++removed;
        }
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace engine
