#pragma once
// Helpers every test program shares.
#include <filesystem>
#include <string>

namespace testsupport {

// Folder of the committed audio fixtures (speech clips, silence).
std::filesystem::path FixturesDir();
std::filesystem::path Fixture(const std::string& name);

// A fresh, empty folder under the system temp folder, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return root; }
    std::filesystem::path operator/(const std::string& name) const { return root / name; }

private:
    std::filesystem::path root;
};

// A small file system of its own (a tmpfs of `bytes`) mounted on a fresh folder, for what happens
// when the disk is full. Needs the right to mount (root in a container); where that is missing,
// ok() is false and why() says so: the test skips.
class SmallDisk {
public:
    explicit SmallDisk(size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool ok() const { return mounted; }
    const std::string& why() const { return reason; }
    const std::filesystem::path& path() const { return folder.path(); }
    std::filesystem::path operator/(const std::string& name) const { return folder / name; }
    // Fills the disk until a write fails, leaving `spare` bytes free (about: one page).
    void Fill(size_t spare = 0);

private:
    TempDir folder;
    bool mounted = false;
    std::string reason;
};

}  // namespace testsupport
