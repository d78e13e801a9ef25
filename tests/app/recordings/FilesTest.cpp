/*
 * These tests drive the library of saved recordings: saving the working recording as a copy, then
 * listing, renaming, loading and deleting copies. A copy is a WAV file with a text sidecar holding
 * its shown name, and a separate marker file records which copy the working recording matches.
 * Most checks compare folder snapshots or raw bytes, so unwanted side effects are seen as well as
 * results. Failures are provoked by missing or misplaced files, by paths outside the library and
 * by a file system with switchable faults. Commands then return false and log the reason, while
 * the queries tested with a read fault let the exception through.
 */
#include "app/recordings/Files.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingsTestSupport.h"
#include "app/recordings/FileUtils.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "framework/resources/StringResourceManager.h"
#include "framework/subscenes/SubSceneManager.h"

using namespace recordings_test;

namespace {

// Kept as a std::string so that expected sidecar contents can be built with the plus operator.
const std::string BOM(FileUtils::UTF8_BOM);

// Keeps the order of the list, so comparing the result also checks the sorting.
std::vector<std::string> Names(const std::vector<Files::AudioFile>& list) {
    std::vector<std::string> names;
    for (const auto& f : list) names.push_back(f.name);
    return names;
}

// The list starts with a stale entry, so each use also proves that GetSavedRecordings replaces the
// old contents instead of adding to them.
std::vector<Files::AudioFile> Listing() {
    std::vector<Files::AudioFile> list{{"stale", "entry"}};
    Files::GetSavedRecordings(list);
    return list;
}

using FilesPaths = LibraryTest;

TEST_F(FilesPaths, ComeFromTheDataFolder) {
    EXPECT_EQ(Files::RECORDING_FILE_PATH, (data / "record.wav").string());
    EXPECT_EQ(Files::RECORDING_SAVED_METADATA_FILE_PATH, (data / "record.wav.txt").string());
    EXPECT_EQ(Files::SAVED_RECORDINGS_FOLDER_PATH, (data / "saved_recordings").string());
    EXPECT_FALSE(Files::ExistsRecording());
    Record("RIFF");
    EXPECT_TRUE(Files::ExistsRecording());
}

// Month, day, hour and minute are padded to two digits: 5 December at 3:07 gives 20231205-0307.
TEST(FilesNames, FollowTheLocalDateAndTime) {
    const struct {
        int year, month, day, hour, minute;
        const char* expected;
    } cases[] = {
        {2024, 1, 31, 15, 42, "chirppuppet-20240131-1542.wav"},
        {2023, 12, 5, 3, 7, "chirppuppet-20231205-0307.wav"},
        {2025, 6, 9, 0, 0, "chirppuppet-20250609-0000.wav"},
        {2025, 6, 9, 23, 59, "chirppuppet-20250609-2359.wav"},
    };
    for (const auto& c : cases) {
        // The tm structure counts years from 1900 and months from 0, so January 2024 is stored as
        // 124 and 0.
        std::tm t{};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        EXPECT_EQ(Files::SavedRecordingFileName(t), c.expected);
    }
}

using FilesSave = LibraryTest;

// The clock stands still between the saves, so both ask for the same file name and the second gets
// "_1". Its sidecar must follow the suffixed name, or it would overwrite the first one's.
TEST_F(FilesSave, TwoSavesInOneMinuteGetTheirOwnFilesAndNames) {
    Record("first take");
    ASSERT_TRUE(Files::SaveRecording("Hello"));
    Record("second take");
    ASSERT_TRUE(Files::SaveRecording("Se\xC3\xB1or"));

    const std::string first = SavedPath("chirppuppet-20240131-1542.wav");
    const std::string second = SavedPath("chirppuppet-20240131-1542_1.wav");
    EXPECT_EQ(Snapshot(Library()),
              (std::map<std::string, std::string>{
                  {"chirppuppet-20240131-1542.wav", "first take"},
                  {"chirppuppet-20240131-1542.wav.txt", BOM + "Hello"},
                  {"chirppuppet-20240131-1542_1.wav", "second take"},
                  {"chirppuppet-20240131-1542_1.wav.txt", BOM + "Se\xC3\xB1or"},
              }));
    // The marker now names the second copy, as plain UTF-8 without mark or line end.
    EXPECT_EQ(ReadBytes(Files::RECORDING_SAVED_METADATA_FILE_PATH), second);
    std::optional<std::string> saved;
    EXPECT_TRUE(Files::RecordingHasBeenSaved(saved));
    EXPECT_EQ(saved, second);
    // The second save must not have touched the first copy's name.
    EXPECT_EQ(Files::GetSavedRecordingName(first), "Hello");
}

// A data folder with a dot of its own ("/.x/"): the second save of a minute still gets a ".wav"
// name, so it is listed.
TEST_F(FilesSave, ASecondSaveUnderADottedDataFolderIsListed) {
    engine::Application::SetPersistentDataPath((temp.path() / ".x" / "data").string());
    // Called again after the folder changes, so that the library's paths are built from the new
    // one.
    Files::Initialize();
    Record("first take");
    ASSERT_TRUE(Files::SaveRecording("One"));
    Record("second take");
    ASSERT_TRUE(Files::SaveRecording("Two"));
    // If the dot in the folder name misled the suffix rule, the second file would end in ".wav_1"
    // and drop out of this list.
    EXPECT_EQ(Names(Listing()), (std::vector<std::string>{"One", "Two"}));
    EXPECT_TRUE(fs::exists(SavedPath("chirppuppet-20240131-1542_1.wav")));
}

// What the user types stays one line of the sidecar and of the list.
TEST_F(FilesSave, ControlCharactersInANameBecomeSpaces) {
    // Each control character becomes one space, however many bytes it takes: carriage return plus
    // tab gives two spaces, while the two bytes of U+0085 give one. The NUL case states its length
    // so that the NUL is part of the typed name.
    const struct {
        std::string typed, stored;
    } cases[] = {
        {"two\nlines", "two lines"},
        {"cr\r\ttab", "cr  tab"},
        {std::string("nul\0", 4) + "del\x7F", "nul del "},
        {"c1\xC2\x85next", "c1 next"},                                       // U+0085
        {"sep\xE2\x80\xA8par\xE2\x80\xA9", "sep par "},                      // U+2028, U+2029
        {"Se\xC3\xB1or \xF0\x9F\x90\xA6", "Se\xC3\xB1or \xF0\x9F\x90\xA6"},  // kept
    };
    Record("take");
    ASSERT_TRUE(Files::SaveRecording("x"));
    const std::string saved = SavedPath("chirppuppet-20240131-1542.wav");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(Files::RenameSavedRecording(saved, c.typed));
        // Reads the raw sidecar as well as the decoded name, because reading only the first line
        // would hide a line break left in the file.
        EXPECT_EQ(ReadBytes(saved + ".txt"), BOM + c.stored);
        EXPECT_EQ(Files::GetSavedRecordingName(saved), c.stored);
    }
    // Saving has to replace the characters too, not only renaming.
    Record("take 2");
    ASSERT_TRUE(Files::SaveRecording("a\nb"));
    EXPECT_EQ(ReadBytes(SavedPath("chirppuppet-20240131-1542_1.wav.txt")), BOM + "a b");
}

// The library folder is created even though there is nothing to copy, but neither a sidecar nor
// the marker may appear for a copy that was not made.
TEST_F(FilesSave, WithoutAWorkingRecordingFailsAndLeavesNoSidecar) {
    LogCapture log;
    EXPECT_FALSE(Files::SaveRecording("Nothing"));
    EXPECT_TRUE(fs::is_directory(Library()));
    EXPECT_TRUE(fs::is_empty(Library()));
    EXPECT_FALSE(fs::exists(Files::RECORDING_SAVED_METADATA_FILE_PATH));
    EXPECT_TRUE(log.Logged("SaveRecording", "No such file"));
}

using FilesListing = LibraryTest;

// Left out are folders even when named ".wav", files in subfolders, other extensions and the
// dotted partial file. The order follows the shown names, not the file names: b.wav is shown as
// "zebra" and comes last. Without a sidecar, or with one holding only the mark, the file name
// without extension is shown.
TEST_F(FilesListing, ListsOnlyWavFilesOfTheFolderSortedByName) {
    fs::create_directories(Library() / "folder.wav");
    fs::create_directories(Library() / "sub");
    WriteBytes(Library() / "sub" / "deep.wav", "x");
    WriteBytes(Library() / "readme.txt", "x");
    WriteBytes(Library() / ".chirppuppet-20240131-1542.wav.part", "half");
    WriteBytes(Library() / "b.wav", "x");
    WriteBytes(Library() / "b.wav.txt", BOM + "zebra");
    WriteBytes(Library() / "c.wav", "x");
    WriteBytes(Library() / "c.wav.txt", BOM + "monkey\nsecond line");
    WriteBytes(Library() / "chirppuppet-20230101-0000.wav", "x");  // sidecar removed
    WriteBytes(Library() / "e.wav", "x");
    WriteBytes(Library() / "e.wav.txt", BOM);  // holds no line
    WriteBytes(Library() / "f.wav", "x");
    WriteBytes(Library() / "f.wav.txt", "aardvark");  // written without mark

    const std::vector<Files::AudioFile> list = Listing();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"aardvark", "chirppuppet-20230101-0000", "e",
                                                     "monkey", "zebra"}));
    for (const auto& f : list) {
        EXPECT_EQ(fs::path(f.filePath).parent_path(), Library());
        EXPECT_TRUE(fs::is_regular_file(f.filePath)) << f.filePath;
    }
}

TEST_F(FilesListing, MissingFolderOrAFileInItsPlaceGivesAnEmptyList) {
    // The first call runs before the library folder has been created. The second finds a plain
    // file under its name. Neither may throw.
    EXPECT_TRUE(Listing().empty());
    WriteBytes(Library(), "not a folder");
    EXPECT_TRUE(Listing().empty());
}

TEST_F(FilesListing, RenameRewritesOnlyTheSidecarAndResorts) {
    Record("aaa");
    ASSERT_TRUE(Files::SaveRecording("Alpha"));
    // One minute later, so the second recording gets a file name of its own without a suffix.
    now.tm_min = 43;
    Record("bbb");
    ASSERT_TRUE(Files::SaveRecording("Beta"));
    const std::string alpha = SavedPath("chirppuppet-20240131-1542.wav");
    ASSERT_EQ(Names(Listing()), (std::vector<std::string>{"Alpha", "Beta"}));

    ASSERT_TRUE(Files::RenameSavedRecording(alpha, "Gamma"));
    // Gamma sorts after Beta, so the renamed entry moves from first to second place.
    EXPECT_EQ(Names(Listing()), (std::vector<std::string>{"Beta", "Gamma"}));
    // A rename changes only the shown name. The audio keeps its bytes and its path, so a marker
    // that names this path stays valid.
    EXPECT_EQ(ReadBytes(alpha), "aaa");
    EXPECT_EQ(ReadBytes(alpha + ".txt"), BOM + "Gamma");
    // Two recordings with one sidecar each.
    EXPECT_EQ(Snapshot(Library()).size(), 4u);

    LogCapture log;
    // Renaming a missing recording must not leave a sidecar without audio.
    EXPECT_FALSE(Files::RenameSavedRecording(SavedPath("gone.wav"), "X"));
    EXPECT_FALSE(fs::exists(SavedPath("gone.wav.txt")));
    EXPECT_TRUE(log.Logged("RenameSavedRecording", "gone.wav"));
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    // The old value is copied into a string, since the pointer from getenv may become invalid once
    // the variable is set again.
    ScopedEnv(const char* name, const std::string& value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // An unset variable is not the same as an empty one, so a variable that did not exist
        // before is removed again.
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    void Set(const std::string& value) { setenv(name, value.c_str(), 1); }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name;
    std::optional<std::string> previous;
};

// Constructing a std::locale from a name the system cannot provide throws runtime_error, which
// makes this a test for presence.
bool LocaleInstalled(const char* name) {
    try {
        std::locale{name};
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// The list follows the app's language (the navigator's culture), not the process's environment:
// under LC_ALL=C a Spanish culture still puts "apple" before "Banana". The culture's locale is
// generated privately when the system has none (glibc reads LOCPATH on every locale lookup).
TEST_F(FilesListing, SortsByTheNavigatorsCultureWhateverTheEnvironmentSays) {
    Record("x");
    for (const char* name : {"banana", "Apple", "cherry"}) {
        ASSERT_TRUE(Files::SaveRecording(name));
    }
    // After the two renames the names are "apple", "Banana" and "cherry". Comparing bytes would
    // put "Banana" first, because capital letters come before small ones in ASCII, so the case
    // tells the two orders apart.
    ASSERT_TRUE(Files::RenameSavedRecording(SavedPath("chirppuppet-20240131-1542.wav"), "apple"));
    ASSERT_TRUE(
        Files::RenameSavedRecording(SavedPath("chirppuppet-20240131-1542_1.wav"), "Banana"));

    // Sets the variable to its present value, or to empty, mainly so that it is restored at the
    // end whichever path the test takes.
    ScopedEnv locPath("LOCPATH", std::getenv("LOCPATH") ? std::getenv("LOCPATH") : "");
    if (!LocaleInstalled("es_ES.UTF-8")) {
        // The locale is built inside the test's temporary folder, so nothing is installed on the
        // system. LOCPATH then points to that folder.
        const std::string command = "localedef -i es_ES -f UTF-8 '" +
                                    (temp.path() / "es_ES.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no es_ES.UTF-8 locale available";
        locPath.Set(temp.path().string());
        // Asks again, because a successful localedef run does not yet prove that the library can
        // load the result.
        if (!LocaleInstalled("es_ES.UTF-8")) GTEST_SKIP() << "generated locale not usable";
    }
    ScopedEnv lcAll("LC_ALL", "C");
    // Must be set before the manager below is created, since that is when the manager has to pick
    // up the Spanish culture.
    Wendor::StringResourceManager::SetLanguageOverride("es");
    {
        engine::World world;
        engine::Node::Create("SubSceneManager")->AddComponent<Wendor::SubSceneManager>();
        world.Step();
        // Removed again once the manager has started, so the override does not reach later tests.
        // The next check makes sure the culture did not fall back to "C".
        Wendor::StringResourceManager::SetLanguageOverride("");
        ASSERT_NE(Wendor::SubSceneManager::currentCulture().name(), "C");
        // An environment naming an absent locale changes nothing either.
        for (const char* locale : {"C", "xx_NOWHERE.UTF-8"}) {
            lcAll.Set(locale);
            EXPECT_EQ(Names(Listing()), (std::vector<std::string>{"apple", "Banana", "cherry"}))
                << locale;
        }
    }
}

using FilesLoad = LibraryTest;

TEST_F(FilesLoad, MakesTheSavedCopyTheWorkingRecordingUntilItIsDeleted) {
    Record("saved take");
    ASSERT_TRUE(Files::SaveRecording("Mine"));
    const std::string saved = SavedPath("chirppuppet-20240131-1542.wav");
    Record("a newer take");
    // Without this the marker would still name the copy of the older take, although the working
    // recording has changed.
    Files::SetRecordingSavedFilePath(std::nullopt);  // a new recording clears the marker
    // Starts with a value to prove that the call clears it when it answers false.
    std::optional<std::string> out = "junk";
    EXPECT_FALSE(Files::RecordingHasBeenSaved(out));
    EXPECT_EQ(out, std::nullopt);

    ASSERT_TRUE(Files::LoadSavedRecording(saved));
    // Loading copies the audio and sets the marker in one operation, so the working recording
    // counts as saved at once.
    EXPECT_EQ(ReadBytes(Files::RECORDING_FILE_PATH), "saved take");
    EXPECT_TRUE(Files::RecordingHasBeenSaved(out));
    EXPECT_EQ(out, saved);

    ASSERT_TRUE(Files::DeleteSavedRecording(saved));
    EXPECT_TRUE(fs::is_empty(Library()));
    // The answer depends on whether the named file exists, not only on the marker. Deleting the
    // copy is therefore enough to make the working recording unsaved.
    EXPECT_FALSE(Files::RecordingHasBeenSaved(out));
    EXPECT_EQ(out, std::nullopt);
    // The marker is left alone: it names a file that is gone.
    EXPECT_EQ(Files::GetRecordingSavedFilePath(), saved);
    EXPECT_TRUE(Files::ExistsRecording());
}

TEST_F(FilesLoad, MissingFileFailsAndKeepsTheWorkingRecording) {
    Record("keep me");
    LogCapture log;
    EXPECT_FALSE(Files::LoadSavedRecording(SavedPath("gone.wav")));
    // The snapshot covers the whole data folder, so a marker or a temporary left by the failed
    // load would show as an extra entry.
    EXPECT_EQ(Snapshot(data), (std::map<std::string, std::string>{{"record.wav", "keep me"}}));
    EXPECT_TRUE(log.Logged("LoadSavedRecording", "gone.wav"));
}

// Deleting is about the end state: a recording that is already gone counts as success, and its
// sidecar is cleaned up all the same.
TEST_F(FilesLoad, DeleteOfAMissingFileSucceedsAndRemovesAnOrphanSidecar) {
    fs::create_directories(Library());
    WriteBytes(SavedPath("x.wav.txt"), BOM + "orphan");
    EXPECT_TRUE(Files::DeleteSavedRecording(SavedPath("x.wav")));
    EXPECT_TRUE(fs::is_empty(Library()));
}

// Only recordings of the library are renamed, loaded or deleted; anything else is refused with a
// logged error and left as it was.
TEST_F(FilesLoad, OperationsRefusePathsOutsideTheLibrary) {
    Record("working");
    ASSERT_TRUE(Files::SaveRecording("Mine"));
    const std::string saved = SavedPath("chirppuppet-20240131-1542.wav");
    WriteBytes(temp.path() / "elsewhere.wav", "precious");
    WriteBytes(temp.path() / "elsewhere.wav.txt", "precious name");
    fs::create_directories(Library() / "sub");
    WriteBytes(Library() / "sub" / "deep.wav", "deep");
    fs::create_directories(temp.path() / "other");
    // A linked folder inside the library makes a path that starts with the library's folder but
    // leads elsewhere. Comparing only the beginning of the path would accept it, and also the one
    // with "..".
    fs::create_symlink(temp.path() / "other", Library() / "linked");
    WriteBytes(temp.path() / "other" / "via.wav", "via link");
    WriteBytes(SavedPath("notes.txt"), "not a recording");
    const std::string paths[] = {
        Files::RECORDING_FILE_PATH,
        Files::RECORDING_SAVED_METADATA_FILE_PATH,
        (temp.path() / "elsewhere.wav").string(),
        (Library() / ".." / "record.wav").string(),
        (Library() / "sub" / "deep.wav").string(),
        (Library() / "linked" / "via.wav").string(),
        SavedPath("notes.txt"),
        SavedPath(".hidden.wav"),
        "",
        "chirppuppet-20240131-1542.wav",  // relative: not in the library folder
    };
    // Taken over the whole temporary folder and not just the library, since these paths point to
    // files outside it.
    const auto before = Snapshot(temp.path());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // A new capture for each path, so a message logged for an earlier path cannot satisfy the
        // checks of this one.
        LogCapture log;
        EXPECT_FALSE(Files::DeleteSavedRecording(path));
        EXPECT_FALSE(Files::RenameSavedRecording(path, "X"));
        EXPECT_FALSE(Files::LoadSavedRecording(path));
        EXPECT_TRUE(log.Logged("DeleteSavedRecording", "not a recording of the library"));
        EXPECT_TRUE(log.Logged("RenameSavedRecording", "not a recording of the library"));
        EXPECT_TRUE(log.Logged("LoadSavedRecording", "not a recording of the library"));
    }
    EXPECT_EQ(Snapshot(temp.path()), before);
    // A recording of the library still works, also named through "." segments.
    EXPECT_TRUE(Files::RenameSavedRecording((Library() / "." / fs::path(saved).filename()).string(),
                                            "Renamed"));
    // Asked with the plain path, which shows that the spelling with "." reached the same sidecar.
    EXPECT_EQ(Files::GetSavedRecordingName(saved), "Renamed");
    EXPECT_TRUE(Files::DeleteSavedRecording(saved));
    EXPECT_FALSE(fs::exists(saved));
}

using FilesMarker = LibraryTest;

TEST_F(FilesMarker, HoldsOnePathOrNothing) {
    EXPECT_EQ(Files::GetRecordingSavedFilePath(), std::nullopt);
    Files::SetRecordingSavedFilePath("/some/where.wav");
    EXPECT_EQ(ReadBytes(Files::RECORDING_SAVED_METADATA_FILE_PATH), "/some/where.wav");
    EXPECT_EQ(Files::GetRecordingSavedFilePath(), "/some/where.wav");
    std::optional<std::string> out;
    // A marker alone is not enough: the path it holds must also name an existing file.
    EXPECT_FALSE(Files::RecordingHasBeenSaved(out)) << "names a file that does not exist";

    // With a marker present, an empty path removes the file instead of storing an empty line.
    Files::SetRecordingSavedFilePath("");
    EXPECT_FALSE(fs::exists(Files::RECORDING_SAVED_METADATA_FILE_PATH));
    // Clearing with no marker present leaves an empty one, which holds no path.
    Files::SetRecordingSavedFilePath(std::nullopt);
    EXPECT_EQ(Files::GetRecordingSavedFilePath(), std::nullopt);
    EXPECT_FALSE(Files::RecordingHasBeenSaved(out));

    // The reader skips a byte order mark and stops at the first line break, although the marker is
    // written with neither.
    WriteBytes(Files::RECORDING_SAVED_METADATA_FILE_PATH, BOM + "/first\n/second");
    EXPECT_EQ(Files::GetRecordingSavedFilePath(), "/first");
}

// Faults: a failed operation reports false with its reason and every stored byte survives.
class FilesFaults : public LibraryTest {
protected:
    // Leaves one saved copy named "old" and a newer working recording that is not marked as saved.
    // The snapshot is taken last, so it is the exact state a failed operation has to preserve.
    void SetUp() override {
        LibraryTest::SetUp();
        Record("working take");
        ASSERT_TRUE(Files::SaveRecording("old"));
        saved = SavedPath("chirppuppet-20240131-1542.wav");
        Record("newer working take");
        Files::SetRecordingSavedFilePath(std::nullopt);
        before = Snapshot(data);
    }

    std::string saved;
    std::map<std::string, std::string> before;
    // Not active by itself. Each test installs it with a ScopedOverride, so the setup above runs
    // without faults.
    FaultyFileSystem faulty;
    LogCapture log;
};

TEST_F(FilesFaults, WriteStoppingHalfWayLosesNothing) {
    FileSystem::ScopedOverride useFaulty(faulty);
    // Saving and loading both fail in the copy step, while renaming copies nothing and needs the
    // write fault further down.
    faulty.failCopyHalfway = true;
    EXPECT_FALSE(Files::SaveRecording("New"));
    EXPECT_FALSE(Files::LoadSavedRecording(saved));
    faulty.failCopyHalfway = false;
    faulty.failWriteHalfway = true;
    EXPECT_FALSE(Files::RenameSavedRecording(saved, "Renamed"));
    // One comparison covers the three failures: no half copy, no temporary, no changed name and no
    // marker.
    EXPECT_EQ(Snapshot(data), before);
    EXPECT_TRUE(log.Logged("SaveRecording", "Input/output error"));
    EXPECT_TRUE(log.Logged("LoadSavedRecording", "Input/output error"));
    EXPECT_TRUE(log.Logged("RenameSavedRecording", "Input/output error"));
    EXPECT_EQ(Names(Listing()), std::vector<std::string>{"old"});
}

TEST_F(FilesFaults, SidecarFailureAfterTheCopyKeepsTheCopyUnderItsFileName) {
    FileSystem::ScopedOverride useFaulty(faulty);
    // Copies still work and only written files fail. Saving copies the audio first, so it gets
    // that far and then fails at the sidecar.
    faulty.failWriteHalfway = true;
    EXPECT_FALSE(Files::SaveRecording("New"));
    auto expected = before;
    // The finished audio is kept rather than rolled back. Nothing else may differ, so neither a
    // sidecar nor a marker for the new copy exists.
    expected["saved_recordings/chirppuppet-20240131-1542_1.wav"] = "newer working take";
    EXPECT_EQ(Snapshot(data), expected);
    EXPECT_EQ(Names(Listing()), (std::vector<std::string>{"chirppuppet-20240131-1542_1", "old"}));
}

// The first load sets the marker, and the second fails when the new audio should move into place.
// The marker must be withdrawn during that failed load, by a step that works while renames fail.
// Otherwise the edited audio would be reported as identical to the saved copy.
TEST_F(FilesFaults, FailedRenameIntoPlaceLeavesTheRecordingUnsavedNotWrong) {
    ASSERT_TRUE(Files::LoadSavedRecording(saved));
    Record("edited after load");  // stands in for a state the marker must not vouch for
    FileSystem::ScopedOverride useFaulty(faulty);
    faulty.failRename = true;
    EXPECT_FALSE(Files::LoadSavedRecording(saved));
    EXPECT_EQ(ReadBytes(Files::RECORDING_FILE_PATH), "edited after load");
    std::optional<std::string> out;
    EXPECT_FALSE(Files::RecordingHasBeenSaved(out));
    // The copy still exists, so the answer false above cannot come from a missing file; the marker
    // itself must be gone or empty.
    EXPECT_EQ(ReadBytes(saved), "working take");
    EXPECT_TRUE(log.Logged("LoadSavedRecording", "cannot rename"));
}

// The plain file must be neither removed nor overwritten to make room for the folder, and the real
// library survives under another name.
TEST_F(FilesFaults, FileWhereTheLibraryFolderShouldBe) {
    fs::rename(Library(), data / "moved");
    WriteBytes(Library(), "squatter");
    EXPECT_FALSE(Files::SaveRecording("New"));
    EXPECT_EQ(ReadBytes(Library()), "squatter");
    EXPECT_EQ(ReadBytes(Files::RECORDING_FILE_PATH), "newer working take");
    EXPECT_TRUE(log.Logged("SaveRecording", "saved_recordings"));
    EXPECT_TRUE(Listing().empty());
}

TEST_F(FilesFaults, MissingDataFolder) {
    // Takes the library, the marker and the working recording away together. Queries then answer
    // false or empty, and commands fail with a logged reason instead of throwing.
    fs::remove_all(data);
    EXPECT_FALSE(Files::ExistsRecording());
    EXPECT_TRUE(Listing().empty());
    EXPECT_FALSE(Files::LoadSavedRecording(saved));
    EXPECT_FALSE(Files::SaveRecording("New"));
    EXPECT_TRUE(log.Logged("SaveRecording", "record.wav"));
    std::optional<std::string> out;
    EXPECT_FALSE(Files::RecordingHasBeenSaved(out));
}

TEST_F(FilesFaults, ReadOnlyLibraryFolder) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes through folder permissions; the injected failures above "
                        "cover the same paths";
    }
    // Read and execute still allow listing the folder and opening its files. Creating, replacing
    // or removing entries needs the write permission that is missing here.
    fs::permissions(Library(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(Files::SaveRecording("New"));
    EXPECT_FALSE(Files::RenameSavedRecording(saved, "Renamed"));
    EXPECT_FALSE(Files::DeleteSavedRecording(saved));
    // Restored before the comparison so that the temporary folder can be removed afterwards.
    fs::permissions(Library(), fs::perms::owner_all);
    EXPECT_EQ(Snapshot(data), before);
    EXPECT_TRUE(log.Logged("SaveRecording", "Permission denied"));
}

// A read error must not look like "no name" or "not saved", so these queries throw instead of
// returning a default.
TEST_F(FilesFaults, ReadErrorsEscapeFromTheQueries) {
    FileSystem::ScopedOverride useFaulty(faulty);
    faulty.failRead = true;
    EXPECT_THROW(Files::GetSavedRecordingName(saved), fs::filesystem_error);
    std::vector<Files::AudioFile> list;
    EXPECT_THROW(Files::GetSavedRecordings(list), fs::filesystem_error);
    // Works while reads fail, because setting the marker only writes. It gives the next two calls
    // a marker to stumble over.
    Files::SetRecordingSavedFilePath(saved);
    EXPECT_THROW(Files::GetRecordingSavedFilePath(), fs::filesystem_error);
    std::optional<std::string> out;
    EXPECT_THROW(Files::RecordingHasBeenSaved(out), fs::filesystem_error);
    faulty.failRead = false;
    // Setting the marker throws on failure as well. The old path must stay readable in full, which
    // a marker overwritten in place could not promise.
    faulty.failWriteHalfway = true;
    EXPECT_THROW(Files::SetRecordingSavedFilePath("/elsewhere.wav"), fs::filesystem_error);
    EXPECT_EQ(Files::GetRecordingSavedFilePath(), saved) << "old marker kept whole";
}

}  // namespace
