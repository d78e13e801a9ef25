/*
 * Exercises SettingsStore, typed key-value settings reached through static functions and kept in
 * one file in the persistent data folder. Setters change values in memory, Save writes them out,
 * and after Unload the next access reads the file again, so a getter called then shows what really
 * reached the disk. The fixture gives its tests a folder of their own and collects log lines,
 * through which refused files and failed saves are seen. The store is shared by the whole process,
 * so a change of folder is followed by Unload.
 */
#include "engine/platform/SettingsStore.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "support/TestSupport.h"

// POSIX leaves it to the program to declare this; it is the environment handed on to the child
// process below.
extern char** environ;

namespace {
using engine::LogLevel;
using engine::SettingsStore;
namespace fs = std::filesystem;

// Put only into the child's environment: it tells the child test where to save, and without it
// that test skips itself in an ordinary run.
constexpr const char* CHILD_DIR_VARIABLE = "CHIRP_SETTINGS_CHILD_DATA_DIR";

// Gives an empty string for a file that cannot be opened, just as for an empty one.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The order of entries is unspecified, so callers compare a list of one file or just the count.
std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    return files;
}

// A private data folder per test; log lines are collected.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::SetPersistentDataPath(dir.path().string());
        // Drops what an earlier test left in memory, so the first access loads from this test's
        // folder.
        SettingsStore::Unload();
    }
    void TearDown() override {
        SettingsStore::Unload();
        engine::Application::SetPersistentDataPath("");
    }
    fs::path file() const { return dir / SettingsStore::FILE_NAME; }
    // Matches the exact level and any part of the line. Lines pile up during a test, so a repeated
    // case needs lines.clear() first or a text of its own to look for.
    bool Logged(LogLevel level, const std::string& part) const {
        for (const auto& [l, line] : lines)
            if (l == level && line.find(part) != std::string::npos) return true;
        return false;
    }

    testsupport::TempDir dir;
    std::vector<std::pair<LogLevel, std::string>> lines;
    // Declared after lines so that it is destroyed first, while the vector its callback writes to
    // still exists.
    engine::Log::ScopedSink sink{
        [this](LogLevel level, std::string_view line) { lines.emplace_back(level, line); }};
};

TEST_F(SettingsStoreTest, AbsentKeysGiveTheDefault) {
    EXPECT_EQ(SettingsStore::GetInt("apprtbtvs", 0), 0);
    EXPECT_EQ(SettingsStore::GetFloat("recampmax", -1.0f), -1.0f);
    EXPECT_EQ(SettingsStore::GetString("lstbgcl1", "none"), "none");
    EXPECT_FALSE(SettingsStore::HasKey("apprtbtvs"));
    EXPECT_FALSE(fs::exists(file()));  // reading creates nothing
}

TEST_F(SettingsStoreTest, ValuesRoundTripThroughTheFile) {
    SettingsStore::SetInt("min", INT32_MIN);
    SettingsStore::SetInt("max", INT32_MAX);
    // The smallest positive float: it comes back as 0 if the text form rounds it or subnormals are
    // flushed.
    SettingsStore::SetFloat("tiny", std::numeric_limits<float>::denorm_min());
    // Has no finite decimal form, so the exact comparison below holds only if enough digits are
    // written; nine significant ones are enough for any float.
    SettingsStore::SetFloat("third", 1.0f / 3.0f);
    // JSON numbers cannot express NaN or infinity, so these two need another notation in the file.
    SettingsStore::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    SettingsStore::SetFloat("-inf", -std::numeric_limits<float>::infinity());
    // Quotes, control characters and the backslash must be escaped in JSON, and the accented
    // letter takes more than one byte in UTF-8.
    SettingsStore::SetString("text", "Grabación \"1\"\n\t\\");
    SettingsStore::SetString("", "empty key");
    ASSERT_TRUE(SettingsStore::Save());
    SettingsStore::Unload();
    EXPECT_EQ(SettingsStore::GetInt("min", 0), INT32_MIN);
    EXPECT_EQ(SettingsStore::GetInt("max", 0), INT32_MAX);
    EXPECT_EQ(SettingsStore::GetFloat("tiny", 0), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(SettingsStore::GetFloat("third", 0), 1.0f / 3.0f);
    // NaN is not equal even to itself, so EXPECT_EQ would fail on a correct value.
    EXPECT_TRUE(std::isnan(SettingsStore::GetFloat("nan", 0)));
    EXPECT_EQ(SettingsStore::GetFloat("-inf", 0), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(SettingsStore::GetString("text", ""), "Grabación \"1\"\n\t\\");
    EXPECT_EQ(SettingsStore::GetString("", ""), "empty key");
}

TEST_F(SettingsStoreTest, OneValuePerKeyAndReadsOfAnotherTypeGiveTheDefault) {
    SettingsStore::SetInt("k", 3);
    EXPECT_EQ(SettingsStore::GetFloat("k", 1.5f), 1.5f);  // an int is not read as a float
    EXPECT_EQ(SettingsStore::GetString("k", "d"), "d");
    EXPECT_TRUE(SettingsStore::HasKey("k"));
    SettingsStore::SetFloat("k", 2.5f);  // replaces the int
    // No conversion takes place: the default -7 comes back, not 2.5 cut to 2.
    EXPECT_EQ(SettingsStore::GetInt("k", -7), -7);
    EXPECT_EQ(SettingsStore::GetFloat("k", 0), 2.5f);
}

TEST_F(SettingsStoreTest, DeleteKeyAndDeleteAll) {
    SettingsStore::SetInt("a", 1);
    SettingsStore::SetString("b", "x");
    SettingsStore::DeleteKey("a");
    // Deleting an absent key is allowed and leaves the others alone.
    SettingsStore::DeleteKey("never there");
    EXPECT_FALSE(SettingsStore::HasKey("a"));
    EXPECT_TRUE(SettingsStore::HasKey("b"));
    ASSERT_TRUE(SettingsStore::Save());
    SettingsStore::Unload();
    EXPECT_FALSE(SettingsStore::HasKey("a"));
    // The reload above brought "b" back from the file, so the empty set has to be saved as well
    // for it to stay gone.
    SettingsStore::DeleteAll();
    ASSERT_TRUE(SettingsStore::Save());
    SettingsStore::Unload();
    EXPECT_FALSE(SettingsStore::HasKey("b"));
}

TEST_F(SettingsStoreTest, SaveLeavesOnlyAPrivateFile) {
    SettingsStore::SetInt("a", 1);
    ASSERT_TRUE(SettingsStore::Save());
    EXPECT_EQ(FilesIn(dir.path()), std::vector<fs::path>{file()});  // no temporary left over
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    // Owner read and write only, whatever the umask would have left to others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Values saved by one process are there in the next one.
TEST_F(SettingsStoreTest, ValuesSurviveARestartOfTheProcess) {
    // Must live until the spawn returns: env holds a bare pointer into this string, not a copy.
    const std::string assignment = std::string(CHILD_DIR_VARIABLE) + "=" + dir.path().string();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(assignment.c_str()));
    // posix_spawn finds the end of the array by this null pointer.
    env.push_back(nullptr);
    // On Linux this link names the running program, so the child is the same test binary, with the
    // filter choosing the one test that writes.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=SettingsStoreChildProcess.WritesAndSaves";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns an error number directly instead of -1 with errno, so 0 is the only
    // success.
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A failed assertion in the child makes its exit status nonzero. A skipped test exits with 0
    // too; the values checked below would then be absent.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    SettingsStore::Unload();
    EXPECT_EQ(SettingsStore::GetInt("apprtbtvs", 0), 1);
    // 0.375 is 3/8, exact in binary, so plain equality is enough.
    EXPECT_EQ(SettingsStore::GetFloat("recampmax", -1.0f), 0.375f);
    EXPECT_EQ(SettingsStore::GetString("lstbgcldt", ""), "20261223");
    EXPECT_FALSE(SettingsStore::HasKey("set after saving"));
}

// Runs only as the child of the test above.
TEST(SettingsStoreChildProcess, WritesAndSaves) {
    const char* target = std::getenv(CHILD_DIR_VARIABLE);
    if (!target) GTEST_SKIP() << "runs as a child process of ValuesSurviveARestartOfTheProcess";
    // No fixture here, so the test does its own set-up in the same order: folder first, then
    // Unload.
    engine::Application::SetPersistentDataPath(target);
    SettingsStore::Unload();
    SettingsStore::SetInt("apprtbtvs", 1);
    SettingsStore::SetFloat("recampmax", 0.375f);
    SettingsStore::SetString("lstbgcldt", "20261223");
    ASSERT_TRUE(SettingsStore::Save());
    SettingsStore::SetInt("set after saving", 1);  // never saved: gone with the process
}

TEST_F(SettingsStoreTest, BadFileIsKeptAsideAndTheStoreStartsEmpty) {
    // A valid file has version 1 and gives each key an object with exactly one known type.
    // 2147483648 is one more than INT32_MAX, and 1e300 is far above the largest float, about
    // 3.4e38.
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{\"version\": 1, \"values\": {"},
        {"empty", ""},
        {"not an object", "[1, 2]"},
        {"newer format", R"({"version": 2, "values": {}})"},
        {"untyped value", R"({"version": 1, "values": {"a": 5}})"},
        {"unknown type", R"({"version": 1, "values": {"a": {"double": 5}}})"},
        {"int out of range", R"({"version": 1, "values": {"a": {"int": 2147483648}}})"},
        {"float out of range", R"({"version": 1, "values": {"a": {"float": 1e300}}})"},
        {"text as int", R"({"version": 1, "values": {"a": {"int": "5"}}})"},
        {"two types", R"({"version": 1, "values": {"a": {"int": 5, "float": 5}}})"},
    };
    for (const auto& [what, content] : cases) {
        SCOPED_TRACE(what);
        // Clears the kept and the saved file of the previous case, as the counts below expect an
        // empty folder.
        for (const auto& f : FilesIn(dir.path())) fs::remove(f);
        { std::ofstream(file(), std::ios::binary) << content; }
        SettingsStore::Unload();
        lines.clear();

        // This first access loads the file. Getting 42 rather than 5 shows that nothing of a
        // refused file is used.
        EXPECT_EQ(SettingsStore::GetInt("a", 42), 42);
        EXPECT_FALSE(SettingsStore::HasKey("a"));
        EXPECT_TRUE(Logged(LogLevel::Warning, "settings.json")) << what;
        const auto files = FilesIn(dir.path());
        // One file means the bad one was renamed, not copied; its content must be unchanged so
        // that it can still be recovered by hand.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename().string().rfind("settings.json.corrupt-", 0), 0u);
        EXPECT_EQ(ReadAll(files[0]), content);

        // Saving writes a fresh file beside the kept one.
        SettingsStore::SetInt("b", 2);
        ASSERT_TRUE(SettingsStore::Save());
        EXPECT_EQ(FilesIn(dir.path()).size(), 2u);
        SettingsStore::Unload();
        EXPECT_EQ(SettingsStore::GetInt("b", 0), 2);
    }
}

TEST_F(SettingsStoreTest, UnreadableFileIsKeptAside) {
    // Permission bits do not stop root, so the load would succeed and the case would prove
    // nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    SettingsStore::SetInt("a", 1);
    ASSERT_TRUE(SettingsStore::Save());
    ::chmod(file().c_str(), 0);
    SettingsStore::Unload();
    EXPECT_FALSE(SettingsStore::HasKey("a"));
    EXPECT_TRUE(Logged(LogLevel::Warning, "cannot be read"));
    // Moving it needs write access to the folder, not to the file, so this works even with mode 0.
    EXPECT_FALSE(fs::exists(file()));
}

// What is not a small regular file is never read into memory or waited on: a FIFO (the open would
// block), a link to an endless or huge file. It is kept aside; the settings start empty.
TEST_F(SettingsStoreTest, FifosAndHugeFilesAreKeptAsideUnread) {
    const fs::path big = dir / "big";
    { std::ofstream(big) << "{"; }
    fs::resize_file(big, SettingsStore::MAX_FILE_BYTES + 1);  // a hole: no disk used
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); }, "a FIFO"},
        {"link to a huge file", [&] { fs::create_symlink(big, file()); }, "is larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsStore::Unload();
        c.make();
        // The first access after Unload, so the load meets the FIFO or the link here; a load that
        // waited on the FIFO would hang the test.
        EXPECT_FALSE(SettingsStore::HasKey("a"));
        EXPECT_TRUE(Logged(LogLevel::Warning, c.reason));
        // symlink_status looks at the link itself, so a link left in place would be noticed
        // whatever it points to.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file())));  // moved aside, not deleted
        SettingsStore::SetInt("a", 3);
        EXPECT_TRUE(SettingsStore::Save());
        SettingsStore::Unload();
        EXPECT_EQ(SettingsStore::GetInt("a", 0), 3);
        // Frees the name for the next case: mkfifo and create_symlink both fail if something is
        // already there.
        fs::remove(file());
    }
    // Only the link was moved; the file it pointed to keeps its place and size.
    EXPECT_EQ(fs::file_size(big), SettingsStore::MAX_FILE_BYTES + 1);
}

TEST_F(SettingsStoreTest, FailedSaveReportsAndKeepsValuesInMemory) {
    SettingsStore::SetInt("a", 1);
    ASSERT_TRUE(SettingsStore::Save());
    SettingsStore::SetInt("a", 2);
    // The file's place is taken by a folder: the rename cannot succeed.
    fs::remove(file());
    // A plain file cannot be renamed over a folder, whoever runs the test, so this failure does
    // not depend on permissions.
    fs::create_directory(file());
    EXPECT_FALSE(SettingsStore::Save());
    EXPECT_TRUE(Logged(LogLevel::Error, "SettingsStore"));
    EXPECT_EQ(SettingsStore::GetInt("a", 0), 2);
    // The one entry left is the folder that blocks the name.
    EXPECT_EQ(FilesIn(dir.path()).size(), 1u);  // the temporary was removed
    fs::remove(file());
    EXPECT_TRUE(SettingsStore::Save());  // still dirty: a later save writes it
    SettingsStore::Unload();
    EXPECT_EQ(SettingsStore::GetInt("a", 0), 2);
}

TEST(SettingsStoreFormat, SerializeAndParseAgree) {
    // One value of each type plus an infinity. NaN is left out because the comparison of the whole
    // set could never succeed with it.
    const SettingsStore::Values values = {
        {"i", int32_t{-5}}, {"f", 0.1f}, {"s", std::string("x\"y")}, {"inf", INFINITY}};
    const auto parsed = SettingsStore::Parse(SettingsStore::Serialize(values));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, values);
    std::string error;
    // The error text is optional: the call above passes no pointer, and here it must be filled.
    EXPECT_FALSE(SettingsStore::Parse("{", &error));
    EXPECT_FALSE(error.empty());
}

// Adds nothing to the fixture; the suite name of its own lets a test filter pick the threaded test
// alone.
class SettingsStoreThreaded : public SettingsStoreTest {};

TEST_F(SettingsStoreThreaded, WorkersSetReadAndSaveAtOnce) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value, because the loop changes it while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                // Ten keys per thread, and no thread writes another's, so the final values do not
                // depend on timing.
                const std::string key = "t" + std::to_string(t) + "_" + std::to_string(i % 10);
                SettingsStore::SetInt(key, i);
                SettingsStore::GetInt(key, 0);
                SettingsStore::HasKey(key);
                // Saves at i = 0, 50, 100 and 150, while other threads may be setting values or
                // saving too.
                if (i % 50 == 0) SettingsStore::Save();
            }
        });
    }
    for (auto& th : threads) th.join();
    // The last save inside a thread comes at i = 150, so this one is needed to store the later
    // values.
    ASSERT_TRUE(SettingsStore::Save());
    SettingsStore::Unload();
    // Key "_9" is written at i = 9, 19 and so on up to 199, so 199 must be what the file holds for
    // each thread.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(SettingsStore::GetInt("t" + std::to_string(t) + "_9", 0), 199);
}

}  // namespace
