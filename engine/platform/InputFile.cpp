/*
 * Opens a named input and judges the open descriptor, so that only regular files get through. Both
 * public functions rely on OpenRegular, which either hands over a descriptor its caller must close
 * or gives a reason; one function stops there, the other reads on to the end under a size limit.
 */
#include "engine/platform/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

// Called once S_ISREG has said no, so the last line covers whatever type is left. The texts leave
// out the path.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "is not a regular file (a FIFO)";
    if (S_ISCHR(mode)) return "is not a regular file (a character device)";
    if (S_ISBLK(mode)) return "is not a regular file (a block device)";
    if (S_ISSOCK(mode)) return "is not a regular file (a socket)";
    return "is not a regular file";
}

// An open descriptor of a regular file, or -1 with the reason.
int OpenRegular(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno == ENOENT ? "no such file" : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    // Asking the descriptor, not the path, means the file checked is the file read, even if the
    // name is changed meanwhile.
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = KindOf(st.st_mode);
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

}  // namespace

std::string CheckRegularFile(const std::string& path) {
    if (path.empty()) return "no such file";
    std::string error;
    const int fd = OpenRegular(path, error);
    if (fd >= 0) ::close(fd);
    return error;
}

bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string& text,
                   std::string& error) {
    const int fd = OpenRegular(path, error);
    if (fd < 0) return false;
    std::string content;
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            // Taken before the close, which may change errno.
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
        // Checked after each chunk, so memory stays within one buffer of the limit even if the
        // file grows while it is read. Exactly maxBytes bytes pass; one more is refused.
        if (content.size() > maxBytes) {
            error = "is larger than " + std::to_string(maxBytes) + " bytes";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    // Assigned only on success: after a failure the caller's text is as it was.
    text = std::move(content);
    return true;
}

}  // namespace engine
