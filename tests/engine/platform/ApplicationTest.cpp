/*
 * Checks which folder is chosen for persistent data and what happens to the file system on the
 * way. The fixture points the preference location into a temporary folder, clears the override
 * variable and resets the stored path; a test then sets a path or a variable and looks at the
 * result, the permission bits or the collected log lines. Environment and stored path belong to
 * the whole process, so the fixture restores the first and resets the second afterwards.
 */
#include "engine/platform/Application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "support/TestSupport.h"

namespace {
using engine::Application;
namespace fs = std::filesystem;

// Keeps only the nine permission bits: a folder's 040700 gives 0700. If stat fails, the check is
// recorded as failed and the zeroed struct gives 0.
unsigned ModeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

// Saves and restores the variables the data folder depends on; each test starts undecided.
class ApplicationDataPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"CHIRPPUPPET_DATA_DIR", "XDG_DATA_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty text, so
            // TearDown knows whether to set or unset it.
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        unsetenv("CHIRPPUPPET_DATA_DIR");
        setenv("XDG_DATA_HOME", (tmp / "xdg").c_str(), 1);
        Application::SetPersistentDataPath("");
    }
    void TearDown() override {
        for (const auto& [name, v] : saved) {
            if (v) {
                setenv(name.c_str(), v->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        Application::SetPersistentDataPath("");
    }

    testsupport::TempDir tmp;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    std::vector<std::pair<engine::LogLevel, std::string>> lines;
    // Declared after lines and so destroyed before it: the callback never outlives the vector it
    // fills.
    engine::Log::ScopedSink sink{
        [this](engine::LogLevel level, std::string_view line) { lines.emplace_back(level, line); }};
};

TEST_F(ApplicationDataPathTest, PrecedenceIsFlagThenEnvironmentThenPreferencePath) {
    EXPECT_EQ(Application::persistentDataPath(), (tmp / "xdg/Wendor/ChirpPuppet").string());

    Application::SetPersistentDataPath("");
    setenv("CHIRPPUPPET_DATA_DIR", (tmp / "env").c_str(), 1);
    EXPECT_EQ(Application::persistentDataPath(), (tmp / "env").string());

    // The variable is still set here, so this shows the flag winning over it.
    Application::SetPersistentDataPath((tmp / "flag").string());
    EXPECT_EQ(Application::persistentDataPath(), (tmp / "flag").string());
    EXPECT_TRUE(fs::is_directory(tmp / "flag"));
}

TEST_F(ApplicationDataPathTest, EmptyEnvironmentVariableIsIgnored) {
    setenv("CHIRPPUPPET_DATA_DIR", "", 1);
    EXPECT_EQ(Application::persistentDataPath(), (tmp / "xdg/Wendor/ChirpPuppet").string());
}

TEST_F(ApplicationDataPathTest, CreatedFoldersAreOwnerOnly) {
    const fs::path deep = tmp / "a/b/c";
    Application::SetPersistentDataPath(deep.string());
    // Parents made on the way must be private too, not just the last folder.
    for (const fs::path& p : {tmp / "a", tmp / "a/b", deep}) EXPECT_EQ(ModeOf(p), 0700u) << p;
    EXPECT_FALSE(fs::exists(tmp / "xdg")) << "the default is made only when used";
    Application::SetPersistentDataPath("");
    Application::persistentDataPath();
    EXPECT_EQ(ModeOf(tmp / "xdg/Wendor/ChirpPuppet"), 0700u);
}

TEST_F(ApplicationDataPathTest, ExistingFolderKeepsItsPermissions) {
    const fs::path shared = tmp / "shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    // mkdir's mode is cut by the umask (0755 under 077 gives 0700); chmod sets the exact bits the
    // test relies on.
    ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
    Application::SetPersistentDataPath(shared.string());
    EXPECT_EQ(ModeOf(shared), 0755u);
    EXPECT_TRUE(lines.empty());

    const fs::path open = tmp / "open";
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    Application::SetPersistentDataPath(open.string());
    EXPECT_EQ(ModeOf(open), 0777u);
    // Write access for others brings one warning, but the bits stay as they were. The 0755 folder
    // above, only readable by others, brought none.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, engine::LogLevel::Warning);
    EXPECT_NE(lines[0].second.find("can be written by other users"), std::string::npos);
}

TEST_F(ApplicationDataPathTest, PathIsAbsoluteWithoutTrailingSlash) {
    const fs::path before = fs::current_path();
    fs::current_path(tmp.path());
    Application::SetPersistentDataPath("rel/dir//");
    // Going back before the path is read shows that the relative path was resolved when it was
    // set. The working folder is process-wide, so it must be restored anyway.
    fs::current_path(before);
    EXPECT_EQ(Application::persistentDataPath(), (tmp / "rel/dir").string());
}

TEST_F(ApplicationDataPathTest, UncreatableFolderIsReported) {
    const fs::path file = tmp / "plain-file";
    { std::ofstream(file) << "x"; }
    // A regular file stands where a parent folder is needed, so creation fails even for root.
    Application::SetPersistentDataPath((file / "data").string());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].first, engine::LogLevel::Error);
    EXPECT_NE(lines[0].second.find("cannot create the data folder"), std::string::npos);
}

}  // namespace
