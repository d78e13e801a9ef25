/*
 * These tests cover the choice of a free file name, the decoding of a text's first line, and
 * writes and copies that either finish or change nothing. Name cases run with the temporary folder
 * as working directory. The atomic tests run on a replaceable file system whose faults are
 * switched on one at a time, and then compare a snapshot of the whole folder, so lost content and
 * forgotten temporaries show up in the same check. The last test looks at the temporaries
 * themselves: their names, and the refusal to write to a name that already exists.
 */
#include "app/recordings/FileUtils.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingsTestSupport.h"

using namespace recordings_test;

namespace {

// Runs inside a fresh folder so that candidate paths can be relative and the dot rule sees only
// the characters each case chooses.
class FileUtilsNames : public ::testing::Test {
protected:
    // The working directory belongs to the whole process, so the old one is remembered for
    // TearDown.
    void SetUp() override {
        previous = fs::current_path();
        fs::current_path(temp.path());
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time that is removed.
    void TearDown() override { fs::current_path(previous); }

    testsupport::TempDir temp;
    fs::path previous;
};

struct NameCase {
    const char* input;
    std::vector<const char*> files;    // existing files
    std::vector<const char*> folders;  // existing folders
    const char* expected;
};

// Only the last path component decides. The suffix goes before its last dot, unless its first dot
// is at index 0 or 1; then it goes at the end. In "take.v2.wav" the first dot is at 4, so the last
// one at 7 is used and the result is "take.v2_1.wav".
TEST_F(FileUtilsNames, SuffixGoesBeforeTheNamesLastDotOrAtTheEnd) {
    const NameCase cases[] = {
        {"take.wav", {}, {}, "take.wav"},                              // free: unchanged
        {"take.wav", {"take.wav"}, {}, "take_1.wav"},                  // file clash
        {"take.wav", {}, {"take.wav"}, "take_1.wav"},                  // folder clash
        {"take.wav", {"take.wav", "take_1.wav"}, {}, "take_2.wav"},    // never take_1_1
        {"take.wav", {"take.wav"}, {"take_1.wav"}, "take_2.wav"},      // folder candidate
        {"take.wav", {"take.wav", "take_2.wav"}, {}, "take_1.wav"},    // first free wins
        {"take.v2.wav", {"take.v2.wav"}, {}, "take.v2_1.wav"},         // last dot
        {"noext", {"noext"}, {}, "noext_1"},                           // no dot: append
        {".wav", {".wav"}, {}, ".wav_1"},                              // first dot at 0
        {"a.wav", {"a.wav"}, {}, "a.wav_1"},                           // first dot at 1
        {"./take.wav", {"take.wav"}, {}, "./take_1.wav"},              // the name counts
        {".x/take.wav", {".x/take.wav"}, {".x"}, ".x/take_1.wav"},     // hidden folder
        {"a/b.wav", {"a/b.wav"}, {"a"}, "a/b.wav_1"},                  // dot at 1 of the name
        {"dir.d/noext", {"dir.d/noext"}, {"dir.d"}, "dir.d/noext_1"},  // dot in the folder
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.input);
        // Folders come first because some of the files lie inside them.
        for (const char* folder : c.folders) fs::create_directories(folder);
        for (const char* file : c.files) WriteBytes(file, "x");
        EXPECT_EQ(FileUtils::GetNotExistingFileName(c.input), c.expected);
        // Empties the folder, otherwise names from this case would count as taken in the next one.
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    }
}

// A check that follows links would report this name as free, since the link's target does not
// exist. The link itself has to count.
TEST_F(FileUtilsNames, DanglingLinkCountsAsTaken) {
    fs::create_symlink("nowhere.wav", "take.wav");
    EXPECT_EQ(FileUtils::GetNotExistingFileName("take.wav"), "take_1.wav");
}

// No content at all, or only the byte order mark, gives no value, while an empty line before a
// line break gives an empty string. In the malformed cases one U+FFFD (EF BF BD) stands for each
// bad byte: the surrogate ED A0 80 becomes three of them. The NUL case passes its length because a
// plain literal would end at the NUL.
TEST(FileUtilsFirstLine, DecodesTheFirstLineOfUtf8Text) {
    const struct {
        const char* label;
        std::string bytes;
        std::optional<std::string> expected;
    } cases[] = {
        {"empty", "", std::nullopt},
        {"mark only", "\xEF\xBB\xBF", std::nullopt},
        {"plain", "Hello", "Hello"},
        {"after mark", "\xEF\xBB\xBFHola se\xC3\xB1or", "Hola se\xC3\xB1or"},
        {"first of many", "one\ntwo", "one"},
        {"windows ending", "one\r\ntwo", "one"},
        {"empty first line", "\ntwo", ""},
        {"mark not at start is text", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
        {"stray byte", "a\xFFz", "a\xEF\xBF\xBDz"},
        {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut sequence", "\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"four bytes", "\xF0\x9F\x90\xA6", "\xF0\x9F\x90\xA6"},
        {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FileUtils::FirstLine(c.bytes), c.expected);
    }
}

class FileUtilsAtomic : public ::testing::Test {
protected:
    testsupport::TempDir temp;
    FaultyFileSystem faulty;
    // Directs file operations to the object above until the test ends. It holds on to that object,
    // so it must be declared after it and thereby destroyed first.
    FileSystem::ScopedOverride useFaulty{faulty};
};

TEST_F(FileUtilsAtomic, WriteReplacesTheWholeFile) {
    const std::string path = (temp / "note.txt").string();
    // Longer than the new text, so overwriting in place without cutting the file would leave a
    // visible tail.
    WriteBytes(path, "old content that is longer");
    FileUtils::WriteFileAtomically(path, "new");
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(Snapshot(temp.path()).size(), 1u) << "no temporary left behind";
}

TEST_F(FileUtilsAtomic, FailedWriteOrRenameKeepsTheOldFile) {
    const std::string path = (temp / "note.txt").string();
    WriteBytes(path, "old content");
    // Each pass turns on one fault: the first stops while writing the new content, the second when
    // it should move into place. Comparing the whole folder also catches a temporary that was not
    // cleaned up.
    for (bool* fault : {&faulty.failWriteHalfway, &faulty.failRename}) {
        *fault = true;
        EXPECT_THROW(FileUtils::WriteFileAtomically(path, "new content, never seen"),
                     fs::filesystem_error);
        *fault = false;
        EXPECT_EQ(Snapshot(temp.path()),
                  (std::map<std::string, std::string>{{"note.txt", "old content"}}));
    }
}

TEST_F(FileUtilsAtomic, CopyWithoutReplaceRefusesAnExistingTarget) {
    WriteBytes(temp / "a.wav", "AAAA");
    WriteBytes(temp / "b.wav", "BBBB");
    EXPECT_THROW(
        FileUtils::CopyFileAtomically((temp / "a.wav").string(), (temp / "b.wav").string(), false),
        fs::filesystem_error);
    // The refusal must leave both files as they were; the same call with replacement allowed then
    // succeeds, which shows the flag alone made the difference.
    EXPECT_EQ(Snapshot(temp.path()),
              (std::map<std::string, std::string>{{"a.wav", "AAAA"}, {"b.wav", "BBBB"}}));
    FileUtils::CopyFileAtomically((temp / "a.wav").string(), (temp / "b.wav").string(), true);
    EXPECT_EQ(ReadBytes(temp / "b.wav"), "AAAA");
}

TEST_F(FileUtilsAtomic, CopyCancelledBeforeCommitLeavesNothing) {
    WriteBytes(temp / "a.wav", "AAAA");
    // The callback runs before the copy takes its final name. An exception from it abandons the
    // copy and reaches the caller, and neither c.wav nor a temporary remains.
    EXPECT_THROW(FileUtils::CopyFileAtomically((temp / "a.wav").string(), (temp / "c.wav").string(),
                                               true, [] { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_EQ(Snapshot(temp.path()).size(), 1u);
}

}  // namespace

// Two writers (the recorder's thread and a load, or two instances of the app) never share a
// temporary, and a link planted under a temporary's name is never written through.
TEST_F(FileUtilsAtomic, TemporariesAreUniqueShortAndCreatedOnlyAsNewFiles) {
    // The name has 254 characters, one below the usual limit of 255 on Linux file systems. A
    // temporary made by adding to it would be too long to create.
    const std::string longName = (temp / (std::string(250, 'n') + ".wav")).string();
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        // The target is the same each time, so the names must differ by themselves; insert reports
        // false for a repeat. The parent must be the target's folder because a rename replaces a
        // file in one step only within one file system.
        const fs::path t = FileUtils::TemporaryPathFor(longName);
        EXPECT_EQ(t.parent_path(), temp.path());
        EXPECT_EQ(t.filename().string()[0], '.');
        EXPECT_LT(t.filename().string().size(), 20u);
        EXPECT_TRUE(seen.insert(t.string()).second) << t;
    }
    FileUtils::WriteFileAtomically(longName, "long");
    EXPECT_EQ(ReadBytes(longName), "long");

    WriteBytes(temp / "victim", "precious");
    fs::create_symlink(temp / "victim", temp / ".planted");
    WriteBytes(temp / ".existing", "mine");
    WriteBytes(temp / "source", "copy me");
    // This is the fixture's override with its faults off, so a refusal below comes from the
    // existing entry and not from an injected error.
    FileSystem& disk = FileSystem::Current();
    for (const char* name : {".planted", ".existing"}) {
        SCOPED_TRACE(name);
        // Both calls must create the file themselves. Accepting an existing entry would write
        // through the link into "victim" or overwrite ".existing".
        EXPECT_THROW(disk.WriteFile(temp / name, "overwritten"), fs::filesystem_error);
        EXPECT_THROW(disk.CopyFile(temp / "source", temp / name), fs::filesystem_error);
    }
    EXPECT_EQ(ReadBytes(temp / "victim"), "precious");
    EXPECT_EQ(ReadBytes(temp / ".existing"), "mine");
}
