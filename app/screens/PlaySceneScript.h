#pragma once
// The play screen, the centre of the app: the swipe panel of characters, the selected one's name
// in the snack bar, and a tap on it makes it speak the working recording through its voice while
// its mouth follows the talk level. The toolbar holds the record button and the more-options
// menu (load a saved recording, save the working recording, create a video).
//
// Playback follows the selected character's status: TALKING starts its effect, IDLE and
// POST_TALKING stop it. The audio engine lives from the screen's start (with a working
// recording) to its stop. Arriving with a new recording from the record screen, the screen counts
// it with the advertising service and waits behind the interstitial that may bring up.
//
//   audioEngine / voiceAnalyzer   on the nodes "AudioEngine" / "VoiceAnalyzer"
//   fakeRecordButton              "Canvas/FakeRecordButton" (stands in for the record button
//                                 while the record screen's microphone lands on it)
//   toolbar entries               "Buttons/Right/MoreOptionsGroup/MoreOptionsButton" and its
//                                 OptionsPanel's OpenFileButton, SaveFileButton, VideoButton,
//                                 ExportButton (its FormatButton picks the file format);
//                                 "Buttons/Left/RecordButton", "Buttons/Left/DebugThemeButton"
#include <string>

#include "app/audio/effects/AudioFileFormat.h"
#include "app/characters/CharacterScript.h"
#include "app/screens/ChirpPuppetSwipePanelSceneScript.h"
#include "app/ui/dialogs/LoadRecordingAlertDialog.h"
#include "app/ui/dialogs/SaveRecordingAlertDialog.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

class AudioEngine;
class VoiceAnalyzer;
class MoreOptionsButton;
class TextButtonScript;

class PlaySceneScript : public ChirpPuppetSwipePanelSceneScript {
public:
    enum class Status { UNDEFINED = 0, IDLE = 1, RECORD_VIDEO = 2 };

    static constexpr float SWIPE_PANEL_VIDEO_RECORD_SCALE = 1.3f;
    static constexpr float SWIPE_PANEL_VIDEO_RECORD_POS_Y_DIFF = 0.5f;
    static constexpr int SNACKBAR_CATEGORY_SELECTED_CHAR = 1;
    static inline PlaySceneScript* instance = nullptr;

    // Authored
    engine::Ref<SaveRecordingAlertDialog> saveRecordingAlertDialog;
    engine::Ref<LoadRecordingAlertDialog> loadRecordingAlertDialog;

    static void Describe(engine::Fields<PlaySceneScript>& f);

    // User actions
    void OnRecordButtonClick();
    void OnSaveRecordingButtonClick();
    void OnLoadRecordingButtonClick();
    void OnRecordVideoButtonClick();
    void OnDebugThemeButtonClick();
    // Renders the working recording through the selected character's voice into a file in the
    // export folder (background work), then says where it went and offers to show it.
    void OnExportVoiceButtonClick();
    // Steps the export's file format (WAV, FLAC, Ogg, MP3) and remembers it.
    void OnExportFormatButtonClick();
    static constexpr const char* KEY_EXPORT_FORMAT = "export_format";
    static AudioFileFormat GetExportFormat();
    // Where exports go; tests point it elsewhere. Empty: VoiceExporter::ExportFolder.
    static inline std::string exportFolderOverride;
    // Makes the audio file at `path` the working recording (background work), then plays it;
    // an unreadable file gives an alert and changes nothing.
    void ImportAudioFile(const std::string& path);
    // As ImportAudioFile, after the user agrees to replace the working recording (asked only
    // when there is one); a cancel changes nothing.
    void ConfirmImportAudioFile(const std::string& path);
    // A file to open once the screen is up: the command line's FILE, or a drop that came while
    // another screen or a dialog had the user's attention. Only a drop asks first: the
    // command line said what to open before anything was on the screen.
    static inline std::string pendingImport;
    static inline bool pendingImportAsks = false;

    Status GetStatus() const { return status; }
    bool IsDoingStatusTransition() const { return isDoingStatusTransition; }
    CharacterScript* GetSelectedCharacter() const { return selectedCharacter.get(); }
    engine::Node* GetCharacterInSnackbar() const { return characterInSnackbar.get(); }
    engine::Node* GetFakeRecordButton() const { return fakeRecordButton.get(); }
    bool IsScenePreloaded() const { return scenePreloaded; }

    // Hooks
    void OnSubSceneNodeAwake() override;
    void OnSubSceneNodeDestroy() override;
    void OnSubSceneNodeStart() override;
    void OnSubScenePreloading() override;
    bool SubSceneFinishedPreloading() override { return scenePreloaded; }
    void OnSubSceneCreate() override;
    void OnSubSceneResult(Wendor::SubScene* from, Wendor::Bundle& results) override;
    void OnSubSceneLoading() override;
    bool SubSceneFinishedLoading() override;
    void OnSubSceneShow() override;
    float OnSubSceneShowTransition(Wendor::SubSceneTransitionType type,
                                   SubScene* lastScene) override;
    void OnSubSceneStart() override;
    void OnSubSceneStop() override;
    void OnSubSceneUpdate() override;
    void OnSubSceneLateUpdate() override;
    float OnSubSceneHideTransition(Wendor::SubSceneTransitionType type,
                                   SubScene* nextScene) override;
    void OnSwipePanelSelectedItemChanged(engine::Node* selected, engine::Node* unselected) override;

private:
    void SetStatus(Status newStatus);
    void StopCharacterTalking();
    void SubscribeCharacter(CharacterScript* character);
    void UnsubscribeCharacter();
    void OnCharacterStatusChanged(CharacterScript::Status s, CharacterScript::Status old);
    void OnPlayStarted(uint32_t length, float freqFactor);
    void OnPlayStopped();
    void OnPlayTick(uint32_t position, uint32_t length, float freqFactor);
    void LoadSavedRecording(const Files::AudioFile& file);
    void UpdateNameMessage();
    void HandleDesktopKeys();
    void HandlePendingImport();
    void UpdateExportFormatLabel();
    engine::Routine PreloadingRoutine();
    engine::Routine StatusTransitionRoutine(float seconds);
    Wendor::SubScene* RecordScreen() const;
    engine::Node* ToolbarButton(const std::string& path) const;

    Status status = Status::IDLE;
    bool isDoingStatusTransition = false;
    AudioEngine* audioEngine = nullptr;
    VoiceAnalyzer* voiceAnalyzer = nullptr;
    engine::Ref<CharacterScript> selectedCharacter;
    engine::Ref<engine::Node> fakeRecordButton;
    engine::Ref<engine::Node> characterInSnackbar;
    engine::Ref<MoreOptionsButton> moreOptionsButton;
    engine::Ref<TextButtonScript> loadFileButton, saveFileButton, createVideoButton, exportButton;
    engine::Ref<engine::Node> exportFormatButton;
    engine::Ref<engine::Node> debugThemeButton;
    float swipePanelOriginalLocalPosY = 0.0f;
    bool scenePreloaded = false;
    bool importing = false;
    bool exporting = false;
    engine::EventHandle characterStatusHandle = 0;
    engine::EventHandle playStartedHandle = 0, playStoppedHandle = 0, playTickHandle = 0;
    engine::EventHandle videoStartedHandle = 0, videoCanceledHandle = 0, videoStoppedHandle = 0,
                        videoErrorHandle = 0;

    void StartVideoTake();
    void LeaveVideoTake();
    // Scale, place and toolbar as before the take, the banner back (once per take).
    void RestoreLayoutAfterTake(float seconds);
    bool takeLayoutToRestore = false;
    bool leavingScreen = false;  // in OnSubSceneStop: a take ending now needs no fade
    void OnVideoStarted();
    void OnVideoStopped();
    void OnVideoCanceled();
    void OnVideoError(const std::string& message);
};
