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

}  // namespace testsupport
