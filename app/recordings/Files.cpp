/*
 * Keeps a working recording and a folder of saved ones in step through plain files: a saved
 * recording is a WAV plus a text sidecar with its display name, and a marker beside the working
 * recording names the saved copy it equals. Saving and loading copy the audio first and write the
 * marker last, so the marker names a copy already in place. The operations that change the library
 * run inside Guarded, which turns an exception into false, while the readers let it through. They
 * share the three paths, so Initialize has to run before any method that touches storage.
 */
#include "app/recordings/Files.h"

#include <algorithm>
#include <filesystem>
#include <locale>
#include <stdexcept>

#include "app/recordings/FileSystem.h"
#include "app/recordings/FileUtils.h"
#include "app/recordings/RecordingsLog.h"
#include "engine/platform/Application.h"
#include "engine/platform/OutputFile.h"
#include "framework/subscenes/SubSceneManager.h"

namespace fs = std::filesystem;

namespace {
// The suffix follows the extension, so a.wav has the sidecar a.wav.txt, and the listing, which
// wants names ending in .wav, passes over it.
std::string SidecarPath(const std::string& filePath) { return filePath + ".txt"; }

std::string FileNameWithoutExtension(const std::string& filePath) {
    return fs::path(filePath).stem().string();
}

// Only recordings of the library may be renamed, loaded or deleted: a WAV file directly in the
// library folder (its folder resolved, so ".." and links to elsewhere do not pass).
void CheckLibraryRecording(const std::string& filePath) {
    const fs::path path(filePath);
    const std::string name = path.filename().string();
    bool inside = false;
    // The length test comes before compare because size() - 4 is unsigned and would wrap on a
    // shorter name; it also turns away a bare .wav. The match is case-sensitive, so a.WAV is
    // refused.
    if (!Files::SAVED_RECORDINGS_FOLDER_PATH.empty() && name.size() > 4 && name[0] != '.' &&
        name.compare(name.size() - 4, 4, ".wav") == 0 && path.has_parent_path()) {
        // Two error codes, because a successful second call would clear an error left by the
        // first. A failure in either leaves inside false, so a folder that cannot be resolved is
        // refused.
        std::error_code a, b;
        const fs::path folder = fs::weakly_canonical(path.parent_path(), a);
        const fs::path library = fs::weakly_canonical(Files::SAVED_RECORDINGS_FOLDER_PATH, b);
        inside = !a && !b && folder == library;
    }
    if (!inside) throw std::invalid_argument("not a recording of the library: " + filePath);
}

void CreateLibraryFolder() {
    const fs::path folder = Files::SAVED_RECORDINGS_FOLDER_PATH;
    fs::create_directories(folder);
    if (!fs::is_directory(folder)) {
        throw fs::filesystem_error("not a folder", folder,
                                   std::make_error_code(std::errc::not_a_directory));
    }
}

// Passes the operation's bool on; anything thrown is logged under the step's name and becomes
// false. The lambdas can therefore throw at any point to give up, but what they have already
// written stays.
template <class Operation>
bool Guarded(const char* step, Operation&& operation) {
    try {
        return operation();
    } catch (const std::exception& e) {
        LogRecordingsError(step, e.what());
    } catch (...) {
        LogRecordingsError(step, "unknown error");
    }
    return false;
}
}  // namespace

void Files::Initialize() {
    const fs::path data = engine::Application::persistentDataPath();
    RECORDING_FILE_PATH = (data / "record.wav").string();
    RECORDING_SAVED_METADATA_FILE_PATH = RECORDING_FILE_PATH + ".txt";
    SAVED_RECORDINGS_FOLDER_PATH = (data / "saved_recordings").string();
}

void Files::RemoveAbandonedTemporaries() {
    // The working recording and its marker live in the first folder, saved recordings and sidecars
    // in the second. Temporaries are made beside their targets, so both folders are swept.
    for (const std::string& folder :
         {fs::path(RECORDING_FILE_PATH).parent_path().string(), SAVED_RECORDINGS_FOLDER_PATH})
        if (const int n = engine::OutputFile::RemoveAbandonedTemporaries(folder); n > 0)
            Wendor::Logger::Write("Files -> removed " + std::to_string(n) +
                                  " half-written file(s) left in " + folder);
}

bool Files::ExistsRecording() { return FileUtils::FileExists(RECORDING_FILE_PATH); }

std::string Files::SavedRecordingFileName(const std::tm& t) {
    // The result takes 29 characters for a four-digit year, for example
    // chirppuppet-20240305-0907.wav, so 64 leaves room. The minute is its finest part: two saves
    // within one minute get the same name, and SaveRecording has to number the second.
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "chirppuppet-%Y%m%d-%H%M.wav", &t);
    return buffer;
}

bool Files::SaveRecording(const std::string& name) {
    return Guarded("SaveRecording", [&] {
        CreateLibraryFolder();
        const std::string path = FileUtils::GetNotExistingFileName(
            (fs::path(SAVED_RECORDINGS_FOLDER_PATH) / SavedRecordingFileName(localTime()))
                .string());
        // A name found free above can be taken before the copy is done; the save then fails
        // instead of overwriting that file.
        FileUtils::CopyFileAtomically(RECORDING_FILE_PATH, path, /*replace=*/false);
        // The audio goes in before its name: a failure between the two leaves a recording that
        // lists under its file name, not a sidecar without audio.
        FileUtils::WriteFileAtomically(SidecarPath(path), std::string(FileUtils::UTF8_BOM) +
                                                              FileUtils::CleanDisplayName(name));
        SetRecordingSavedFilePath(path);
        return true;
    });
}

bool Files::RenameSavedRecording(const std::string& filePath, const std::string& name) {
    return Guarded("RenameSavedRecording", [&] {
        CheckLibraryRecording(filePath);
        // The check above looks at the name and folder only; without this one a sidecar could be
        // written for a recording that is gone.
        if (!FileUtils::FileExists(filePath)) {
            throw std::runtime_error("no saved recording at " + filePath);
        }
        FileUtils::WriteFileAtomically(
            SidecarPath(filePath),
            std::string(FileUtils::UTF8_BOM) + FileUtils::CleanDisplayName(name));
        return true;
    });
}

bool Files::LoadSavedRecording(const std::string& filePath) {
    return Guarded("LoadSavedRecording", [&] {
        CheckLibraryRecording(filePath);
        if (!FileUtils::FileExists(filePath)) {
            throw std::runtime_error("no saved recording at " + filePath);
        }
        // The working recording is replaced in one rename, never deleted first, so a failed
        // copy leaves it as it was. The old marker goes just before that rename: should the rename
        // or the new marker fail, the recording reads as "not saved", which is never a lie.
        FileUtils::CopyFileAtomically(filePath, RECORDING_FILE_PATH, /*replace=*/true, [] {
            FileSystem::Current().Remove(RECORDING_SAVED_METADATA_FILE_PATH);
        });
        SetRecordingSavedFilePath(filePath);
        return true;
    });
}

bool Files::DeleteSavedRecording(const std::string& filePath) {
    return Guarded("DeleteSavedRecording", [&] {
        CheckLibraryRecording(filePath);
        FileSystem& disk = FileSystem::Current();
        // Each file is removed only if present, so deleting a recording that is already gone, or
        // one without a sidecar, still returns true. The marker is left alone, since
        // RecordingHasBeenSaved checks that the file it names exists.
        if (fs::exists(filePath)) disk.Remove(filePath);
        if (fs::exists(SidecarPath(filePath))) disk.Remove(SidecarPath(filePath));
        return true;
    });
}

void Files::GetSavedRecordings(std::vector<AudioFile>& list) {
    list.clear();
    const fs::path folder = SAVED_RECORDINGS_FOLDER_PATH;
    if (!fs::is_directory(folder)) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string fileName = entry.path().filename().string();
        if (fileName.size() < 4 || fileName.compare(fileName.size() - 4, 4, ".wav") != 0) continue;
        std::error_code ec;
        // A folder can also be named x.wav. If the type cannot be read, is_directory gives false
        // and the entry stays in the list.
        if (entry.is_directory(ec)) continue;
        const std::string path = entry.path().string();
        list.push_back({path, GetSavedRecordingName(path)});
    }
    const std::locale& locale = Wendor::SubSceneManager::currentCulture();
    const auto& collate = std::use_facet<std::collate<char>>(locale);
    // Recordings with equal names keep the order in which the folder iteration gave them.
    std::stable_sort(list.begin(), list.end(), [&](const AudioFile& a, const AudioFile& b) {
        return collate.compare(a.name.data(), a.name.data() + a.name.size(), b.name.data(),
                               b.name.data() + b.name.size()) < 0;
    });
}

std::string Files::GetSavedRecordingName(const std::string& filePath) {
    const std::string sidecar = SidecarPath(filePath);
    if (FileUtils::FileExists(sidecar)) {
        const std::optional<std::string> line =
            FileUtils::FirstLine(FileSystem::Current().ReadFile(sidecar));
        // A sidecar without text would list as a blank row: show the file name instead.
        if (line && !line->empty()) return *line;
    }
    return FileNameWithoutExtension(filePath);
}

void Files::SetRecordingSavedFilePath(const std::optional<std::string>& filePath) {
    const bool clear = !filePath || filePath->empty();
    if (clear && fs::exists(RECORDING_SAVED_METADATA_FILE_PATH)) {
        FileSystem::Current().Remove(RECORDING_SAVED_METADATA_FILE_PATH);
        return;
    }
    FileUtils::WriteFileAtomically(RECORDING_SAVED_METADATA_FILE_PATH,
                                   clear ? std::string() : *filePath);
}

std::optional<std::string> Files::GetRecordingSavedFilePath() {
    if (!FileUtils::FileExists(RECORDING_SAVED_METADATA_FILE_PATH)) return std::nullopt;
    return FileUtils::FirstLine(FileSystem::Current().ReadFile(RECORDING_SAVED_METADATA_FILE_PATH));
}

// Does not compare the audio: the answer rests on the marker, so whatever changes the working
// recording has to clear it. A marker whose saved file has since been deleted counts as not saved.
bool Files::RecordingHasBeenSaved(std::optional<std::string>& savedRecordingFilePath) {
    std::optional<std::string> path = GetRecordingSavedFilePath();
    if (!path || path->empty() || !FileUtils::FileExists(*path)) {
        savedRecordingFilePath.reset();
        return false;
    }
    savedRecordingFilePath = std::move(path);
    return true;
}
