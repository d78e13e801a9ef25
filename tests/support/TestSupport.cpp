/*
 * Finds the fixture files and gives tests storage that cleans up after itself: a randomly named
 * temp folder, and a size-limited tmpfs mounted on such a folder. The disk holds its folder as a
 * member, so its destructor body unmounts before the member's destructor deletes the mount point.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

namespace testsupport {

std::filesystem::path FixturesDir() {
    // An empty variable counts as unset and falls back to the compiled-in path.
    if (const char* env = std::getenv("CHIRP_FIXTURES_DIR"); env && *env) return env;
    return CHIRP_FIXTURES_DIR;
}

std::filesystem::path Fixture(const std::string& name) { return FixturesDir() / name; }

TempDir::TempDir() {
    std::random_device rd;
    std::mt19937_64 rng(rd());
    for (;;) {
        root = std::filesystem::temp_directory_path() /
               ("chirp-test-" + std::to_string(rng() % 1000000000ULL));
        std::error_code ec;
        // True only if this call made the folder, so a name already taken leads to another draw.
        if (std::filesystem::create_directory(root, ec)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

SmallDisk::SmallDisk(size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.path().c_str(), "tmpfs", MS_NOSUID, options.c_str()) == 0) {
        mounted = true;
    } else {
        reason = std::string("cannot mount a small tmpfs here (") + std::strerror(errno) +
                 "); a full disk needs the right to mount";
    }
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH unmounts even while a file on the disk is still open.
    if (mounted) ::umount2(folder.path().c_str(), MNT_DETACH);
}

void SmallDisk::Fill(size_t spare) {
    const std::string path = (folder / "filler").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::vector<char> block(4096, 'x');
    // Whole blocks are quick; single bytes then use up whatever is left.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    if (spare > 0) {
        const off_t end = ::lseek(fd, 0, SEEK_END);
        ::ftruncate(fd, end > static_cast<off_t>(spare) ? end - static_cast<off_t>(spare) : 0);
    }
    ::close(fd);
}

}  // namespace testsupport
