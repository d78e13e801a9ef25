#pragma once
// The app's store of recordings on the device.
//
//   <data>/record.wav                      the working recording (recorder writes, player reads)
//   <data>/record.wav.txt                  saved-copy marker: full path of the saved recording of
//                                          which the working recording is an unchanged copy
//                                          (UTF-8, no byte-order mark, no line terminator)
//   <data>/saved_recordings/               the library
//       chirppuppet-YYYYMMDD-HHMM[_n].wav  a saved recording, named from the local time of saving
//       chirppuppet-...wav.txt             its display name (UTF-8 with byte-order mark)
//
// All members are static; the only state is the three paths set by Initialize. Nothing is lost
// on a failure: every write goes to a hidden temporary and is renamed into place, so a crash or a
// full disk leaves each listed file either as it was or complete.
//
// Failures: SaveRecording, RenameSavedRecording, LoadSavedRecording and DeleteSavedRecording
// catch every error, log it and return false. GetSavedRecordingName, GetSavedRecordings,
// GetRecordingSavedFilePath, SetRecordingSavedFilePath and RecordingHasBeenSaved let storage
// errors (std::exception) escape to the caller.
//
// No locking: the dialogs run at most one of these at a time, on a background worker.
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Files {
public:
    // One entry of the library list.
    struct AudioFile {
        std::string filePath;  // full path of the saved WAV file
        std::string name;      // display name
    };

    static inline std::string RECORDING_FILE_PATH;                 // <data>/record.wav
    static inline std::string RECORDING_SAVED_METADATA_FILE_PATH;  // RECORDING_FILE_PATH + ".txt"
    static inline std::string SAVED_RECORDINGS_FOLDER_PATH;        // <data>/saved_recordings

    // Sets the three paths from engine::Application::persistentDataPath(). Call once, first.
    static void Initialize();
    // Removes what writers killed outright left in the data and library folders; a temporary
    // another running instance is still writing stays. Call at start-up, after Initialize.
    static void RemoveAbandonedTemporaries();

    // Whether the working recording exists.
    static bool ExistsRecording();

    // Library operations; false (and a logged reason) on any failure. The three that take a path
    // accept only a recording of the library (a ".wav" file directly in
    // SAVED_RECORDINGS_FOLDER_PATH); any other path is refused. Display names are stored on one
    // line: control characters become spaces (FileUtils::CleanDisplayName).
    static bool SaveRecording(const std::string& name);  // working recording -> library
    static bool RenameSavedRecording(const std::string& filePath, const std::string& name);
    static bool LoadSavedRecording(const std::string& filePath);  // library -> working recording
    static bool DeleteSavedRecording(const std::string& filePath);

    // Fills `list` with the library sorted by display name in the collation of the navigator's
    // culture (SubSceneManager::currentCulture(), the app's language, whatever the process's
    // environment says). Empty when the library folder does not exist.
    static void GetSavedRecordings(std::vector<AudioFile>& list);

    // The first line of the sidecar; the file name without folder and extension when there is no
    // sidecar or it holds no text.
    static std::string GetSavedRecordingName(const std::string& filePath);

    // Saved-copy marker. nullopt or "" clears it.
    static void SetRecordingSavedFilePath(const std::optional<std::string>& filePath);
    static std::optional<std::string> GetRecordingSavedFilePath();  // nullopt: no path held
    // Whether the working recording is an unchanged copy of a saved recording that still exists;
    // the path goes to `savedRecordingFilePath` (nullopt when false).
    static bool RecordingHasBeenSaved(std::optional<std::string>& savedRecordingFilePath);

    // "chirppuppet-" + YYYYMMDD + "-" + HHMM + ".wav" for a local date and time.
    static std::string SavedRecordingFileName(const std::tm& localTime);

    // Source of the local date and time used to name saved recordings; tests replace it.
    static inline std::function<std::tm()> localTime = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local;
    };
};
