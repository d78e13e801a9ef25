/*
 * Plays the current recording through the centred character of a swipe panel. The selected
 * character's status starts and stops the audio engine; the engine's start, tick and stop events
 * go back to that character, and the voice analyzer gives it a talk level while sound plays.
 * SetStatus moves the screen between idle and a video take, which borrows the panel layout and
 * must hand it back. Whatever replaces the working recording ends the engine first and begins it
 * again when the file work completes. Steps that need the user's attention are held back during
 * takes, transitions and popups.
 */
#include "app/screens/PlaySceneScript.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>
#include <iterator>

#include "app/audio/AudioEngine.h"
#include "app/audio/VoiceAnalyzer.h"
#include "app/characters/Seasons.h"
#include "app/recordings/AudioFileImporter.h"
#include "app/recordings/Files.h"
#include "app/recordings/VoiceExporter.h"
#include "app/screens/RecordSceneScript.h"
#include "app/services/AdvertisingService.h"
#include "app/shell/CommonScene.h"
#include "app/shell/Constants.h"
#include "app/ui/dialogs/AlertDialogManager.h"
#include "app/ui/snackbar/SnackBar.h"
#include "app/ui/toolbar/MoreOptionsButton.h"
#include "app/ui/toolbar/TextButtonScript.h"
#include "app/video/VideoRecorder.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "framework/logging/Logger.h"
#include "framework/persistence/Preferences.h"
#include "framework/threading/BackgroundWorker.h"

using engine::Node;
using Wendor::SubScene;

ENGINE_REGISTER_COMPONENT(PlaySceneScript);

void PlaySceneScript::Describe(engine::Fields<PlaySceneScript>& f) {
    f.Include<ChirpPuppetSwipePanelSceneScript>()
        .Field("saveRecordingAlertDialog", &PlaySceneScript::saveRecordingAlertDialog)
        .Field("loadRecordingAlertDialog", &PlaySceneScript::loadRecordingAlertDialog);
}

// Hooks ---------------------------------------------------------------------------------------

void PlaySceneScript::OnSubSceneNodeAwake() {
    // The base call comes first because swipePanel, read further down for its resting height, is a
    // member the base class looks after.
    ChirpPuppetSwipePanelSceneScript::OnSubSceneNodeAwake();
    instance = this;
    audioEngine = FindServiceComponent<AudioEngine>("AudioEngine");
    voiceAnalyzer = FindServiceComponent<VoiceAnalyzer>("VoiceAnalyzer");
    fakeRecordButton = node()->Find("Canvas/FakeRecordButton");
    // A toolbar node that isn't found leaves its member null, and later uses test for that, so a
    // layout without one of these buttons still works.
    if (Node* n = ToolbarButton("Buttons/Right/MoreOptionsGroup/MoreOptionsButton"))
        moreOptionsButton = n->GetComponent<MoreOptionsButton>();
    const std::string panel = "Buttons/Right/MoreOptionsGroup/OptionsPanel/";
    if (Node* n = ToolbarButton(panel + "OpenFileButton"))
        loadFileButton = n->GetComponent<TextButtonScript>();
    if (Node* n = ToolbarButton(panel + "SaveFileButton"))
        saveFileButton = n->GetComponent<TextButtonScript>();
    if (Node* n = ToolbarButton(panel + "VideoButton"))
        createVideoButton = n->GetComponent<TextButtonScript>();
    if (Node* n = ToolbarButton(panel + "ExportButton"))
        exportButton = n->GetComponent<TextButtonScript>();
    exportFormatButton = ToolbarButton(panel + "ExportButton/FormatButton");
    debugThemeButton = ToolbarButton("Buttons/Left/DebugThemeButton");
    // The resting height is taken once, before a take can move the panel. StartVideoTake offsets
    // from it and RestoreLayoutAfterTake returns to it, so repeated takes cannot add up to a
    // drift.
    if (swipePanel) swipePanelOriginalLocalPosY = swipePanel->node()->localPosition().y;
    // The load dialog renames through the save dialog beside it.
    if (loadRecordingAlertDialog && !loadRecordingAlertDialog->editRecordingAlertDialog)
        loadRecordingAlertDialog->editRecordingAlertDialog = saveRecordingAlertDialog;

    // The toolbar's buttons.
    auto bind = [](engine::Node* n, std::function<void()> f) {
        // A missing node, or one without a Button component, is skipped silently. The callers can
        // therefore pass lookups straight in.
        if (!n) return;
        if (auto* b = n->GetComponent<engine::Button>()) b->onClick.Add(std::move(f));
    };
    bind(ToolbarButton("Buttons/Left/RecordButton"), [this] { OnRecordButtonClick(); });
    if (loadFileButton) bind(loadFileButton->node(), [this] { OnLoadRecordingButtonClick(); });
    if (saveFileButton) bind(saveFileButton->node(), [this] { OnSaveRecordingButtonClick(); });
    if (createVideoButton) bind(createVideoButton->node(), [this] { OnRecordVideoButtonClick(); });
    if (exportButton) bind(exportButton->node(), [this] { OnExportVoiceButtonClick(); });
    bind(exportFormatButton.get(), [this] { OnExportFormatButtonClick(); });
    bind(debugThemeButton.get(), [this] { OnDebugThemeButtonClick(); });
}

void PlaySceneScript::OnSubSceneNodeDestroy() {
    ChirpPuppetSwipePanelSceneScript::OnSubSceneNodeDestroy();
    // The pointer is cleared only while it still names this object. If another instance has
    // already woken and registered itself, its registration survives.
    if (instance == this) instance = nullptr;
}

void PlaySceneScript::OnSubSceneNodeStart() {
    ChirpPuppetSwipePanelSceneScript::OnSubSceneNodeStart();
    if (loadFileButton) loadFileButton->SetText(GetString("load_recording"));
    if (saveFileButton) saveFileButton->SetText(GetString("save_recording"));
    if (createVideoButton) createVideoButton->SetText(GetString("create_and_share_video"));
    if (exportButton) exportButton->SetText(GetString("export_voice"));
    // Unlike the labels above, this text comes from the stored setting, so it is refreshed again
    // after each change of format.
    UpdateExportFormatLabel();
}

void PlaySceneScript::OnSubScenePreloading() {
    ChirpPuppetSwipePanelSceneScript::OnSubScenePreloading();
    StartRoutine(PreloadingRoutine());
}

// With neither a working recording nor a queued file there is nothing to play, so the record
// screen opens over this one. OnSubSceneResult deals with the user coming back empty-handed.
void PlaySceneScript::OnSubSceneCreate() {
    ChirpPuppetSwipePanelSceneScript::OnSubSceneCreate();
    // A file to open stands in for the first take.
    if (!Files::ExistsRecording() && pendingImport.empty())
        if (SubScene* record = RecordScreen()) ShowSubScene(record);
}

// Coming back from the record screen still without a recording closes this screen too. On a first
// run, for example, OnSubSceneCreate opens the record screen, the user backs out, no file exists,
// and the screen finishes rather than showing characters with nothing to say.
void PlaySceneScript::OnSubSceneResult(SubScene* from, Wendor::Bundle& results) {
    ChirpPuppetSwipePanelSceneScript::OnSubSceneResult(from, results);
    if (from && from == RecordScreen() && !Files::ExistsRecording()) FinishSubScene();
}

void PlaySceneScript::OnSubSceneLoading() {
    VideoRecorder* recorder =
        CommonScene::instance ? CommonScene::instance->videoRecorder : nullptr;
    // SetActive runs for both outcomes, so the button also comes back if the recorder has become
    // available since the last load.
    if (createVideoButton)
        createVideoButton->node()->SetActive(recorder && recorder->IsAvailable());
    if (debugThemeButton) debugThemeButton->SetActive(engine::Application::isDebugBuild);
    if (swipePanel) {
        Node* panel = swipePanel->node();
        for (int i = 0; i < panel->childCount(); ++i) {
            Node* item = panel->GetChild(i);
            // Items without a CharacterScript keep whatever active state they had.
            if (auto* c = item->GetComponent<CharacterScript>())
                item->SetActive(Wendor::SeasonsMethods::IsNow(c->seasonAvailable));
        }
    }
    // The season filter above has to run before this call: the base counts only active characters
    // when it picks the ones to load, so a late filter would spend load slots on characters that
    // are then hidden.
    ChirpPuppetSwipePanelSceneScript::OnSubSceneLoading();
    // A new recording may be followed by an interstitial; the screen waits behind it.
    RecordSceneScript* record = RecordSceneScript::instance;
    // All three conditions matter: coming from any other screen, or from the record screen without
    // a new take, must not count as a recording. CountNewRecording both counts and tells whether
    // an interstitial is due.
    if (record && GetLastSubScene() == record && record->MadeNewRecording()) {
        AdvertisingService& ads = AdvertisingService::Instance();
        if (ads.CountNewRecording()) ads.TryShowInterstitial();
    }
}

// While an interstitial shows, the loading phase is held open and the base is not even asked.
// Afterwards the base's own wait for character loads decides.
bool PlaySceneScript::SubSceneFinishedLoading() {
    if (AdvertisingService::Instance().IsInterstitialShowing()) return false;
    return ChirpPuppetSwipePanelSceneScript::SubSceneFinishedLoading();
}

// The screen is covered at once with a zero-length fade, and the show transition then fades it in.
// When arriving from the record screen, a fake record button takes the real one's place until that
// transition is over.
void PlaySceneScript::OnSubSceneShow() {
    ChirpPuppetSwipePanelSceneScript::OnSubSceneShow();
    if (CommonScene::instance) CommonScene::instance->FadeOut(0);
    const bool fromRecord = GetLastSubScene() && GetLastSubScene() == RecordScreen();
    if (Node* record = ToolbarButton("Buttons/Left/RecordButton")) record->SetActive(!fromRecord);
    if (fakeRecordButton) fakeRecordButton->SetActive(fromRecord);
}

float PlaySceneScript::OnSubSceneShowTransition(Wendor::SubSceneTransitionType type,
                                                SubScene* lastScene) {
    const float base = ChirpPuppetSwipePanelSceneScript::OnSubSceneShowTransition(type, lastScene);
    const float T = DefaultTransitionSecs();
    if (CommonScene::instance) CommonScene::instance->FadeIn(T);
    if (lastScene && lastScene == RecordScreen()) {
        // Swaps the buttons back once the fade of T seconds is done, undoing what OnSubSceneShow
        // set up for an arrival from the record screen.
        engine::Tween::DelayedCall(
            T,
            [this] {
                if (Node* record = ToolbarButton("Buttons/Left/RecordButton"))
                    record->SetActive(true);
                if (fakeRecordButton) fakeRecordButton->SetActive(false);
            })
            .SetTarget(this)
            .Start();
    }
    // The longer duration wins, so neither the base's transition nor the fade is cut off. With a
    // base of 0.2 and T of 0.3, the result is 0.3.
    return std::max(base, T);
}

void PlaySceneScript::OnSubSceneStart() {
    ChirpPuppetSwipePanelSceneScript::OnSubSceneStart();
    // Selection events report only changes, so the character that is already centred has to be
    // subscribed by hand here.
    SubscribeCharacter(swipePanel ? swipePanel->GetSelectedItem<CharacterScript>() : nullptr);
    if (audioEngine) {
        playStartedHandle = audioEngine->OnPlayStarted.Add(
            [this](uint32_t length, float factor) { OnPlayStarted(length, factor); });
        playStoppedHandle = audioEngine->OnPlayStopped.Add(this, [this] { OnPlayStopped(); });
        playTickHandle = audioEngine->OnPlayTick.Add(
            [this](uint32_t p, uint32_t l, float f) { OnPlayTick(p, l, f); });
        // This Begin is balanced by the End in OnSubSceneStop. In between, loading a saved take,
        // importing a file and recording a video each close the engine and open it again.
        if (Files::ExistsRecording()) audioEngine->Begin(Files::RECORDING_FILE_PATH, -1);
    }
    if (VideoRecorder* rec =
            CommonScene::instance ? CommonScene::instance->videoRecorder : nullptr) {
        // The recorder belongs to the common scene, not to this screen, so these subscriptions
        // last only from start to stop. The handles are kept for their removal.
        videoStartedHandle = rec->OnStarted.Add(this, [this] { OnVideoStarted(); });
        videoCanceledHandle = rec->OnCanceled.Add(this, [this] { OnVideoCanceled(); });
        videoStoppedHandle = rec->OnStopped.Add(this, [this] { OnVideoStopped(); });
        videoErrorHandle =
            rec->OnError.Add(this, [this](const std::string& m) { OnVideoError(m); });
    }
}

void PlaySceneScript::OnSubSceneStop() {
    ChirpPuppetSwipePanelSceneScript::OnSubSceneStop();
    VideoRecorder* rec = CommonScene::instance ? CommonScene::instance->videoRecorder : nullptr;
    // The flag must be up before the take is ended below, since LeaveVideoTake reads it to restore
    // the layout immediately instead of behind a fade of its own.
    leavingScreen = true;
    // The recorder's handlers are still attached here, so a cancel may already bring the status to
    // IDLE through OnVideoCanceled. The SetStatus call that follows is then skipped or does
    // nothing.
    if (rec && rec->IsRecording()) rec->CancelRecording();
    // A take still in its framing second (or waiting on its error alert) ends with the screen,
    // so no capture starts behind the next one.
    if (status == Status::RECORD_VIDEO) SetStatus(Status::IDLE);
    leavingScreen = false;
    // A take that ended as the screen went (the preview opening over it) had its fade cut short
    // by the navigator's: the layout comes back now, while the screen is covered.
    if (takeLayoutToRestore) RestoreLayoutAfterTake(0.0f);
    // The character is silenced while its status handler is still attached, so the change can
    // reach the audio engine. That is why UnsubscribeCharacter comes last in this method.
    StopCharacterTalking();
    if (audioEngine) {
        audioEngine->End();
        audioEngine->OnPlayStarted.Remove(playStartedHandle);
        audioEngine->OnPlayStopped.Remove(playStoppedHandle);
        audioEngine->OnPlayTick.Remove(playTickHandle);
    }
    playStartedHandle = playStoppedHandle = playTickHandle = 0;
    if (rec) {
        rec->OnStarted.Remove(videoStartedHandle);
        rec->OnCanceled.Remove(videoCanceledHandle);
        rec->OnStopped.Remove(videoStoppedHandle);
        rec->OnError.Remove(videoErrorHandle);
    }
    videoStartedHandle = videoCanceledHandle = videoStoppedHandle = videoErrorHandle = 0;
    UnsubscribeCharacter();
}

void PlaySceneScript::OnSubSceneUpdate() {
    ChirpPuppetSwipePanelSceneScript::OnSubSceneUpdate();
    UpdateNameMessage();
    HandleDesktopKeys();
    HandlePendingImport();
}

// Files dropped on the window wait in pendingImport until the screen is free, and this is tried
// again each frame. There is one slot: if a.wav and b.wav are dropped together, b.wav overwrites
// a.wav and is the one opened.
void PlaySceneScript::HandlePendingImport() {
    for (const std::string& dropped : engine::Input::droppedFiles()) {
        pendingImport = dropped;
        pendingImportAsks = true;
    }
    // An import replaces the working recording and stops the engine, so it must not start during
    // another import, a video take or a status transition.
    if (pendingImport.empty() || importing || !IsResumed() || status != Status::IDLE ||
        isDoingStatusTransition)
        return;
    if (Wendor::PopupManager::instance && Wendor::PopupManager::instance->IsShowing()) return;
    std::string path;
    // The swap empties the slot before anything starts. Otherwise the next free frame would open
    // the same file again.
    path.swap(pendingImport);
    // The question flag is used up together with its path. A file that ImportAudioFile puts back
    // in the slot because it was busy is therefore not asked about a second time.
    const bool ask = std::exchange(pendingImportAsks, false);
    if (ask)
        ConfirmImportAudioFile(path);
    else
        ImportAudioFile(path);
}

// The user is asked only when there is a recording to replace and a dialog manager to ask with. In
// other cases the import starts straight away.
void PlaySceneScript::ConfirmImportAudioFile(const std::string& path) {
    bool replaces = false;
    try {
        replaces = Files::ExistsRecording();
    } catch (const std::exception& e) {
        Wendor::Logger::WriteError(e);
    }
    if (!replaces || !AlertDialogManager::instance) {
        ImportAudioFile(path);
        return;
    }
    // Talking stops before the question appears, so the character doesn't go on speaking behind
    // the dialog.
    StopCharacterTalking();
    AlertDialogManager::instance->ShowConfirm(
        "",
        GetString("open_audio_file_confirm_x", std::filesystem::path(path).filename().string()),
        [this, path] { ImportAudioFile(path); });
}

void PlaySceneScript::HandleDesktopKeys() {
    // Arrows and the wheel swipe, Space and Enter tap the centred character: only while this
    // screen has the user's attention (no dialog, no move, no take).
    using engine::Input;
    using engine::KeyCode;
    if (!swipePanel || !swipePanel->enabled() || !IsResumed() || status != Status::IDLE ||
        isDoingStatusTransition || !IsTouchEnabled())
        return;
    if (Wendor::PopupManager::instance && Wendor::PopupManager::instance->IsShowing()) return;
    int step = 0;
    if (Input::GetKeyDown(KeyCode::Left)) step = -1;
    if (Input::GetKeyDown(KeyCode::Right)) step = 1;
    const engine::Vec2 wheel = Input::mouseScrollDelta();
    // Horizontal movement wins over vertical, and only the sign counts in the end: a wheel of x 0
    // and y 2 gives a scroll of -2 and a step of -1, one item however fast the wheel turns.
    const float scroll = wheel.x != 0.0f ? wheel.x : -wheel.y;  // wheel away: the next one
    // Wheel movement overrides an arrow key pressed in the same frame.
    if (scroll != 0.0f) step = scroll > 0.0f ? 1 : -1;
    // The item count is tested first because clamp needs its lower bound not to exceed the upper
    // one, and an empty panel would give the range 0 to -1.
    if (step != 0 && swipePanel->ItemCount() > 0) {
        // The ends do not wrap. With six items and index 5 selected, a step of 1 gives 6, which is
        // clamped back to 5.
        const int target =
            std::clamp(swipePanel->selectedItemIndex + step, 0, swipePanel->ItemCount() - 1);
        // A swipe still in motion is stopped first so that it doesn't compete with the new
        // selection.
        swipePanel->Stop();
        swipePanel->SelectItem(target, true);
        return;
    }
    // A tap by key counts only while the panel is at rest, when the selected character is the one
    // the user sees in the centre.
    if ((Input::GetKeyDown(KeyCode::Space) || Input::GetKeyDown(KeyCode::Return)) &&
        swipePanel->IsStopped() && selectedCharacter)
        selectedCharacter->OnClick();
}

void PlaySceneScript::OnSubSceneLateUpdate() {
    ChirpPuppetSwipePanelSceneScript::OnSubSceneLateUpdate();
    // The analyzer is started by OnPlayStarted and cancelled by OnPlayStopped, so its level is
    // passed on only while the engine is playing.
    if (audioEngine && audioEngine->IsPlaying() && selectedCharacter && voiceAnalyzer)
        selectedCharacter->SetTalkLevel(voiceAnalyzer->GetTalkLevel());
}

float PlaySceneScript::OnSubSceneHideTransition(Wendor::SubSceneTransitionType type,
                                                SubScene* nextScene) {
    const float base = ChirpPuppetSwipePanelSceneScript::OnSubSceneHideTransition(type, nextScene);
    if (CommonScene::instance) CommonScene::instance->FadeOut(DefaultTransitionSecs());
    // As in the show transition, the longer time is returned so that the fade to cover can
    // complete.
    return std::max(base, DefaultTransitionSecs());
}

void PlaySceneScript::OnSwipePanelSelectedItemChanged(Node* selected, Node* unselected) {
    // The base version is the load pass and has to run first. The audio handling after it works on
    // the newly selected character.
    ChirpPuppetSwipePanelSceneScript::OnSwipePanelSelectedItemChanged(selected, unselected);
    // With no selection, or an item without a CharacterScript, selectedCharacter becomes null; the
    // playback handlers test for that.
    SubscribeCharacter(selected ? selected->GetComponent<CharacterScript>() : nullptr);
    if (audioEngine) audioEngine->StopPlaying();
}

// Characters and playback ----------------------------------------------------------------------

void PlaySceneScript::SubscribeCharacter(CharacterScript* character) {
    // The old subscription has to go before selectedCharacter is changed, because
    // UnsubscribeCharacter removes the handle from whichever character that member names at the
    // time.
    UnsubscribeCharacter();
    selectedCharacter = character;
    if (character)
        characterStatusHandle = character->OnStatusChanged.Add(
            [this](CharacterScript::Status s, CharacterScript::Status old) {
                OnCharacterStatusChanged(s, old);
            });
}

// A handle of 0 means not subscribed, which makes a repeated call harmless. selectedCharacter
// itself is kept, so it can still be named after the subscription is gone.
void PlaySceneScript::UnsubscribeCharacter() {
    if (selectedCharacter && characterStatusHandle)
        selectedCharacter->OnStatusChanged.Remove(characterStatusHandle);
    characterStatusHandle = 0;
}

void PlaySceneScript::StopCharacterTalking() {
    if (selectedCharacter) selectedCharacter->StopTalking();
}

// Turns the character's status into engine commands: TALKING starts playback, IDLE and
// POST_TALKING stop it. Without an engine the whole handler is skipped, including the end of a
// video take.
void PlaySceneScript::OnCharacterStatusChanged(CharacterScript::Status s, CharacterScript::Status) {
    if (!audioEngine) return;
    switch (s) {
        case CharacterScript::Status::IDLE:
            audioEngine->StopPlaying();
            break;
        case CharacterScript::Status::TALKING:
            // The node's name doubles as the name of the voice effect, here as well as in the
            // export and the video take. Renaming a character's node therefore changes the effect
            // that is asked for.
            if (selectedCharacter) audioEngine->PlayEffect(selectedCharacter->node()->name());
            break;
        case CharacterScript::Status::POST_TALKING:
            audioEngine->StopPlaying();
            // In a video take the end of the talking is also the end of the film. Stopping the
            // recorder leads to OnVideoStopped, which returns to IDLE and opens the preview.
            if (status == Status::RECORD_VIDEO && CommonScene::instance &&
                CommonScene::instance->videoRecorder &&
                CommonScene::instance->videoRecorder->IsRecording())
                CommonScene::instance->videoRecorder->StopRecording();
            break;
        default:
            break;
    }
}

void PlaySceneScript::OnPlayStarted(uint32_t length, float freqFactor) {
    if (voiceAnalyzer) {
        // Source, maximum and decrease time are all set before Execute, so the analysis starts
        // with this playback's settings and not those of an earlier use.
        voiceAnalyzer->spectrumDataSource = audioEngine;
        // The maximum learned from earlier playback is preferred, then the one from recording. If
        // neither is stored, the empty optional is passed on as it is.
        std::optional<float> max = Wendor::Preferences::GetMaxAmplitudeForPlay();
        if (!max) max = Wendor::Preferences::GetMaxAmplitudeForRecording();
        voiceAnalyzer->SetMaxAmplitude(max);
        voiceAnalyzer->levelDecreaseTime = VoiceAnalyzer::LEVEL_DECR_TIME_FAST;
        voiceAnalyzer->Execute();
    }
    if (selectedCharacter) selectedCharacter->OnPlayStart(length, freqFactor);
}

void PlaySceneScript::OnPlayStopped() {
    // The status test keeps the two sides from stopping each other in circles. When the character
    // itself ended the talking it is no longer TALKING here, so only a stop that began in the
    // engine is passed on.
    if (selectedCharacter && selectedCharacter->GetStatus() == CharacterScript::Status::TALKING)
        selectedCharacter->StopTalking();
    if (voiceAnalyzer) {
        voiceAnalyzer->Cancel(false);
        // Stores the maximum the analyzer holds after this playback, which the next OnPlayStarted
        // reads back as its first choice.
        Wendor::Preferences::SetMaxAmplitudeForPlay(voiceAnalyzer->maxAmplitude);
    }
    if (selectedCharacter) selectedCharacter->OnPlayStop();
}

void PlaySceneScript::OnPlayTick(uint32_t position, uint32_t length, float freqFactor) {
    if (selectedCharacter) selectedCharacter->OnPlayTick(position, length, freqFactor);
}

// The name message --------------------------------------------------------------------------

void PlaySceneScript::UpdateNameMessage() {
    SnackBar* snack = SnackBar::instance;
    // No name is shown until the show transition has finished.
    if (!snack || !swipePanel || !IsShowTransitionFinished()) return;
    Node* selected = swipePanel->GetSelectedItem();
    // Takes the name away as soon as a moving panel selects another character. The category test
    // leaves other messages alone, and the comparison with characterInSnackbar keeps the name when
    // a small drag never changes the selection.
    if (!swipePanel->IsStopped() && (snack->IsShowing() || snack->IsShown()) &&
        snack->GetCurrent().category == SNACKBAR_CATEGORY_SELECTED_CHAR &&
        selected != characterInSnackbar.get()) {
        snack->Dismiss();
        return;
    }
    // The name appears only when the snack bar is hidden, so it never pushes out another message.
    // As this runs each frame, the name returns by itself once, say, a message about a loaded
    // recording has gone.
    if (status == Status::IDLE && !isDoingStatusTransition && swipePanel->IsStopped() &&
        snack->IsHidden() && selected) {
        if (auto* c = selected->GetComponent<CharacterScript>()) {
            snack->Show(c->GetLocalizedName(), SnackBar::Length::Indefinite,
                        SNACKBAR_CATEGORY_SELECTED_CHAR, false);
            characterInSnackbar = selected;
        }
    }
}

// User actions --------------------------------------------------------------------------------

void PlaySceneScript::OnRecordButtonClick() {
    if (SubScene* record = RecordScreen()) ShowSubScene(record);
}

// A recording that already has a saved copy only gets a message naming that copy; the save dialog
// opens for the others. If the lookup throws, the error is logged and the recording is treated as
// unsaved.
void PlaySceneScript::OnSaveRecordingButtonClick() {
    std::optional<std::string> savedPath;
    bool saved = false;
    try {
        saved = Files::RecordingHasBeenSaved(savedPath);
    } catch (const std::exception& e) {
        Wendor::Logger::WriteError(e);
    }
    if (saved && savedPath) {
        // The saved copy's display name, from its sidecar.
        std::string name;
        try {
            name = Files::GetSavedRecordingName(*savedPath);
        } catch (const std::exception& e) {
            Wendor::Logger::WriteError(e);
        }
        if (SnackBar::instance)
            SnackBar::instance->Show(GetString("recording_already_saved_as_x", name),
                                     SnackBar::Length::Long, 0, false);
        return;
    }
    StopCharacterTalking();
    if (audioEngine) audioEngine->StopPlaying();
    if (saveRecordingAlertDialog) saveRecordingAlertDialog->Show();
}

void PlaySceneScript::OnLoadRecordingButtonClick() {
    StopCharacterTalking();
    if (audioEngine) audioEngine->StopPlaying();
    // The dialog has two outcomes: a file picked from outside goes through ImportAudioFile, while
    // one of the saved recordings goes to LoadSavedRecording. The first handler is set before Show
    // so that it is in place once the dialog can be used.
    if (loadRecordingAlertDialog) {
        loadRecordingAlertDialog->onOpenAudioFile = [this](const std::string& path) {
            ImportAudioFile(path);
        };
        loadRecordingAlertDialog->Show(
            [this](const Files::AudioFile& f) { LoadSavedRecording(f); });
    }
}

void PlaySceneScript::OnRecordVideoButtonClick() {
    // This test is what lets StartVideoTake use the recorder without checking it again. Any new
    // caller that enters RECORD_VIDEO has to make the same check.
    if (!CommonScene::instance || !CommonScene::instance->videoRecorder) return;
    StopCharacterTalking();
    if (audioEngine) {
        audioEngine->StopPlaying();
        audioEngine->RemoveEffect();
    }
    // The panel must be still before the take begins, since StartVideoTake computes its framing
    // from the item selected at that moment.
    if (swipePanel) swipePanel->Stop();
    SetStatus(Status::RECORD_VIDEO);
}

void PlaySceneScript::OnDebugThemeButtonClick() {}

// A missing setting defaults to wav, and a stored name that is not recognised falls back to Wav as
// well, so callers always get a usable format.
AudioFileFormat PlaySceneScript::GetExportFormat() {
    return AudioFileFormats::FromName(engine::SettingsStore::GetString(KEY_EXPORT_FORMAT, "wav"))
        .value_or(AudioFileFormat::Wav);
}

void PlaySceneScript::OnExportFormatButtonClick() {
    static constexpr AudioFileFormat ORDER[] = {AudioFileFormat::Wav, AudioFileFormat::Flac,
                                                AudioFileFormat::Ogg, AudioFileFormat::Mp3};
    const AudioFileFormat now = GetExportFormat();
    size_t i = 0;
    while (i < std::size(ORDER) && ORDER[i] != now) ++i;
    // Steps through the list and wraps: at Mp3 the index is 3, and (3 + 1) % 4 is 0, which is Wav
    // again. A format absent from the list would leave the index at 4 and continue with Flac.
    const AudioFileFormat next = ORDER[(i + 1) % std::size(ORDER)];
    engine::SettingsStore::SetString(KEY_EXPORT_FORMAT, AudioFileFormats::Name(next));
    UpdateExportFormatLabel();
}

void PlaySceneScript::UpdateExportFormatLabel() {
    if (!exportFormatButton) return;
    Node* n = exportFormatButton->Find("Label");
    auto* label = n ? n->GetComponent<engine::Label>() : nullptr;
    if (!label) return;
    std::string name = AudioFileFormats::Name(GetExportFormat());
    // The cast to unsigned char is required because toupper is undefined for negative values,
    // which a plain char can hold.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    label->SetText(name);
}

void PlaySceneScript::OnExportVoiceButtonClick() {
    CharacterScript* character = selectedCharacter.get();
    // One export at a time: the flag is raised just before the work is built and lowered in its
    // completion. Without a character there is no effect to apply, and without a recording no
    // sound.
    if (exporting || !character || !Files::ExistsRecording()) return;
    StopCharacterTalking();
    if (audioEngine) audioEngine->StopPlaying();
    // The saved copy's display name names the file; an unsaved take is "recording".
    std::string recordingName;
    try {
        std::optional<std::string> savedPath;
        if (Files::RecordingHasBeenSaved(savedPath) && savedPath)
            recordingName = Files::GetSavedRecordingName(*savedPath);
    } catch (const std::exception& e) {
        Wendor::Logger::WriteError(e);
    }
    const std::string folder =
        exportFolderOverride.empty()
            ? VoiceExporter::ExportFolder(engine::Application::persistentDataPath())
            : exportFolderOverride;
    const std::string base =
        VoiceExporter::FileBaseName(recordingName, character->GetLocalizedName());
    // The effect uses the node's name, which doesn't depend on the language, while the localized
    // name above serves only for the file name.
    const std::string effect = character->node()->name();
    const AudioFileFormat format = GetExportFormat();
    // A copy of the take: a new recording or import may replace the working file meanwhile.
    const std::string recording = Files::RECORDING_FILE_PATH;
    exporting = true;
    // The work captures plain values and not this object, so it touches no screen state while it
    // runs on the worker.
    auto work = [recording, effect, folder, base, format] {
        return VoiceExporter::Export(recording, effect, folder, base, format);
    };
    auto complete = [this, folder](const VoiceExporter::Outcome& outcome) {
        // Cleared before the outcome is looked at, so a failed export doesn't block the next one.
        exporting = false;
        if (!outcome.ok) {
            Wendor::Logger::WriteError("Export -> " + outcome.reason);
            if (AlertDialogManager::instance)
                AlertDialogManager::instance->ShowAlert("", GetString("error"));
            return;
        }
        if (SnackBar::instance)
            SnackBar::instance->Show(
                GetString("voice_exported_x_in_y",
                          std::filesystem::path(outcome.path).filename().string(),
                          std::filesystem::path(folder).filename().string()),
                SnackBar::Length::Long, 0, false, [folder] { VoiceExporter::Reveal(folder); });
    };
    auto* worker = Wendor::BackgroundWorker::instance;
    // Without a worker the same two steps run one after the other on the spot, and the caller
    // waits for them.
    if (!worker) {
        complete(work());
        return;
    }
    worker->DoWork<VoiceExporter::Outcome>(
        true, true, work,
        [complete](const Wendor::BackgroundWorker::Result<VoiceExporter::Outcome>& r) {
            VoiceExporter::Outcome outcome = r.returnValue;
            // An exception is turned into a failed outcome, so the completion has one way of
            // reporting errors.
            if (r.exception) {
                outcome.ok = false;
                outcome.reason = Wendor::BackgroundWorker::UnhandledMessage(r.exception);
            }
            complete(outcome);
        });
}

// The only place where the status changes. Asking for the current status does nothing, which
// matters because stopping the screen, cancelling, an error and a finished take can each ask for
// IDLE in turn.
void PlaySceneScript::SetStatus(Status newStatus) {
    if (newStatus == status) return;
    float transition = 0.0f;
    if (swipePanel) {
        // This cancels the framing tweens of a take, among them the one whose completion starts
        // the capture, so leaving during the framing second doesn't film afterwards.
        engine::Tween::Cancel(swipePanel->node());
        swipePanel->SetEnabled(newStatus == Status::IDLE);
    }
    if (newStatus == Status::IDLE) {
        StopCharacterTalking();
        if (audioEngine) audioEngine->StopPlaying();
    }
    if (newStatus == Status::RECORD_VIDEO) {
        StartVideoTake();
        // One second matches the length of the framing tweens, so touch stays off until the
        // picture is set up.
        transition = 1.0f;
    }
    // The member still holds the old status here, which is how leaving a take is recognised. The
    // assignment below must stay after this test.
    if (status == Status::RECORD_VIDEO) {
        transition = DefaultTransitionSecs();
        LeaveVideoTake();
    }
    status = newStatus;
    if (transition > 0.0f) StartRoutine(StatusTransitionRoutine(transition));
}

void PlaySceneScript::StartVideoTake() {
    // Dereferenced without a test: the common scene and its recorder must exist, which
    // OnRecordVideoButtonClick checks before it changes the status.
    VideoRecorder* rec = CommonScene::instance->videoRecorder;
    if (ToolBar* bar = GetToolbar()) bar->Hide(DefaultTransitionSecs(), engine::Ease::Linear);
    if (SnackBar::instance) SnackBar::instance->DismissAll();
    rec->Prepare();
    rec->Show(1.0f);
    // No banner over the picture being recorded.
    AdvertisingService::Instance().SetBannerAdsEnabled(false);

    // The selected character, larger and a little higher, stays in the middle; its neighbours
    // leave the picture.
    if (swipePanel) {
        Node* panel = swipePanel->node();
        Node* selected = swipePanel->GetSelectedItem();
        const float x =
            selected ? swipePanel->GetSelectedPositionXFor(selected) : panel->position().x;
        const float grow = SWIPE_PANEL_VIDEO_RECORD_SCALE - 1.0f;
        engine::Tween::Scale(panel, SWIPE_PANEL_VIDEO_RECORD_SCALE, 1.0f)
            .SetEase(engine::Ease::OutCubic)
            .SetTarget(panel)
            .Start();
        // Scaling the panel also stretches the distance of its items from the panel's origin, so
        // its x must grow by the same factor. With a scale of 1.5 and x of -10, the character at
        // offset 10 moves to offset 15, the panel moves to -15, and the character stays at 0.
        engine::Tween::MoveX(panel, x + grow * x, 1.0f)
            .SetEase(engine::Ease::OutCubic)
            .SetTarget(panel)
            .Start();
        engine::Tween::MoveLocalY(
            panel, swipePanelOriginalLocalPosY + SWIPE_PANEL_VIDEO_RECORD_POS_Y_DIFF, 1.0f)
            .SetEase(engine::Ease::OutQuad)
            .SetTarget(panel)
            .OnComplete([this] {
                // The status is tested again because a second has passed since the tween began,
                // and the take may have ended in the meantime.
                if (status != Status::RECORD_VIDEO || !CommonScene::instance) return;
                if (VideoRecorder* r = CommonScene::instance->videoRecorder) r->StartRecording();
            })
            .Start();
        const int index = swipePanel->selectedItemIndex;
        // Only the direct neighbours are moved. At either end of the row one of the two indexes
        // lies outside it, which the null test covers.
        for (int i : {index - 1, index + 1}) {
            Node* item = swipePanel->GetItemAt(i);
            if (!item) continue;
            engine::Tween::MoveX(item, i < index ? -21.0f : 21.0f, 1.0f).SetTarget(item).Start();
        }
    }
    // The capture takes its sound at 16000 Hz.
    if (audioEngine && audioEngine->IsInitialized()) {
        // The engine has to be ended before it can begin with another sample rate. LeaveVideoTake
        // does the reverse when the take is over.
        audioEngine->End();
        audioEngine->Begin(Files::RECORDING_FILE_PATH,
                           Constants::ANDROID_VIDEO_CAPTURE_AUDIO_SAMPLE_RATE);
    }
}

void PlaySceneScript::LeaveVideoTake() {
    const float T = DefaultTransitionSecs();
    // A neighbour still sliding out would otherwise go on moving after the layout has been put
    // back.
    if (swipePanel)
        for (int i = 0; i < swipePanel->ItemCount(); ++i)
            if (Node* item = swipePanel->GetItemAt(i)) engine::Tween::Cancel(item);
    // Marks the layout as still borrowed. Either the fade callback below or OnSubSceneStop puts it
    // back, whichever comes first, and the other finds the flag cleared.
    takeLayoutToRestore = true;
    VideoRecorder* rec = CommonScene::instance ? CommonScene::instance->videoRecorder : nullptr;
    if (leavingScreen || !CommonScene::instance) {
        // The navigator's own fade hides the screen (and would cut this one short): the layout
        // comes back at once.
        if (rec) rec->Hide(0.0f);
        RestoreLayoutAfterTake(0.0f);
    } else {
        if (rec) rec->Hide(T);
        // The panel jumps back to its resting layout while the screen is covered, so the user
        // doesn't see the jump. The toolbar then returns during the fade in.
        CommonScene::instance->FadeOut(T, [this, T] {
            if (!takeLayoutToRestore) return;
            RestoreLayoutAfterTake(T);
            if (CommonScene::instance) CommonScene::instance->FadeIn(T);
        });
    }
    // A screen that is no longer started must not open the engine again, since nothing would be
    // left to end it.
    if (audioEngine && audioEngine->IsInitialized() && IsStarted()) {
        audioEngine->End();
        audioEngine->Begin(Files::RECORDING_FILE_PATH, -1);
    }
}

void PlaySceneScript::RestoreLayoutAfterTake(float seconds) {
    // Cleared first, so a fade callback that arrives later returns without restoring the layout or
    // fading in a second time.
    takeLayoutToRestore = false;
    AdvertisingService::Instance().SetBannerAdsEnabled(true);
    if (swipePanel) {
        Node* panel = swipePanel->node();
        panel->SetLocalScale({1.0f, 1.0f, 1.0f});
        engine::Vec3 p = panel->localPosition();
        p.x -= (SWIPE_PANEL_VIDEO_RECORD_SCALE - 1.0f) * p.x;
        // The height is set from the stored value and not by subtracting the offset, so it is
        // right even if the take was stopped halfway through its move.
        p.y = swipePanelOriginalLocalPosY;
        panel->SetLocalPosition(p);
        swipePanel->Refresh();
    }
    if (ToolBar* bar = GetToolbar()) bar->Show(seconds, MoveInEase());
}

// The effect is prepared before the click because the click stands for the user's tap and sets the
// character talking. When it has finished talking, OnCharacterStatusChanged stops the recorder.
void PlaySceneScript::OnVideoStarted() {
    if (audioEngine && selectedCharacter)
        audioEngine->PrepareForPlay(selectedCharacter->node()->name());
    if (selectedCharacter) selectedCharacter->Click();
}

void PlaySceneScript::OnVideoStopped() {
    // The take is closed before the preview opens. If the preview stops this screen before the
    // fade has restored the layout, OnSubSceneStop completes the job.
    SetStatus(Status::IDLE);
    if (CommonScene::instance && CommonScene::instance->videoRecorder)
        CommonScene::instance->videoRecorder->PreviewRecordedVideo();
}

void PlaySceneScript::OnVideoCanceled() {
    SetStatus(Status::IDLE);
    if (!engine::Application::isDebugBuild && AlertDialogManager::instance)
        AlertDialogManager::instance->ShowAlert("", GetString("video_recording_canceled"));
}

// The status stays RECORD_VIDEO until the alert is closed, so keys, dropped files and the name
// message keep waiting. Without a dialog manager the take ends at once.
void PlaySceneScript::OnVideoError(const std::string& message) {
    if (AlertDialogManager::instance)
        AlertDialogManager::instance->ShowAlert("", message, [this] { SetStatus(Status::IDLE); });
    else
        SetStatus(Status::IDLE);
}

// Blocks touch for the length of a status change. The flag covers what touch doesn't: the desktop
// keys, the queued import and the name message each test it.
engine::Routine PlaySceneScript::StatusTransitionRoutine(float seconds) {
    isDoingStatusTransition = true;
    SetTouchEnabled(false);
    co_await engine::Seconds(seconds);
    SetTouchEnabled(true);
    isDoingStatusTransition = false;
}

void PlaySceneScript::LoadSavedRecording(const Files::AudioFile& file) {
    // The engine is ended before the copy replaces the working file it reads from. The completion
    // begins it again whether or not the copy succeeded.
    if (audioEngine) audioEngine->End();
    auto* worker = Wendor::BackgroundWorker::instance;
    // Path and name are copied because the work and its completion may run after the caller's
    // AudioFile reference has gone.
    const std::string path = file.filePath;
    const std::string name = file.name;
    auto complete = [this, name](bool ok) {
        if (SnackBar::instance)
            SnackBar::instance->Show(
                ok ? GetString("recording_loaded_x", name) : GetString("error"),
                SnackBar::Length::Long, 0, false);
        // The working recording either way: a failed copy left it as it was, so the screen goes
        // on playing what a save would store.
        if (audioEngine) audioEngine->Begin(Files::RECORDING_FILE_PATH, -1);
    };
    if (!worker) {
        complete(Files::LoadSavedRecording(path));
        return;
    }
    worker->DoWork<bool>(
        true, true, [path] { return Files::LoadSavedRecording(path); },
        [complete](const Wendor::BackgroundWorker::Result<bool>& r) {
            // An exception counts as a failed load. It is tested first, so the return value is
            // used only when the work really returned.
            complete(!r.exception && r.returnValue);
        });
}

void PlaySceneScript::ImportAudioFile(const std::string& path) {
    // A request made during an import is parked, and HandlePendingImport picks it up once the
    // screen is free. There is a single slot, so a later request replaces an earlier one.
    if (importing) {
        pendingImport = path;
        return;
    }
    importing = true;
    StopCharacterTalking();
    // The import writes to the file the engine plays from, so the engine is ended before the work
    // starts.
    if (audioEngine) audioEngine->End();
    const std::string name = std::filesystem::path(path).filename().string();
    auto complete = [this, name](const AudioFileImporter::Outcome& outcome) {
        // Lowered on success and failure alike, because a flag left up would park each later
        // import for good.
        importing = false;
        if (outcome.ok) {
            // A new working recording: no saved copy holds it yet.
            try {
                Files::SetRecordingSavedFilePath(std::nullopt);
            } catch (const std::exception& e) {
                Wendor::Logger::WriteError(e);
            }
            if (SnackBar::instance)
                SnackBar::instance->Show(
                    outcome.truncated ? GetString("audio_file_opened_cut_x_y", name,
                                                  std::to_string(Constants::MAX_RECORDING_TIME))
                                      : GetString("audio_file_opened_x", name),
                    SnackBar::Length::Long, 0, false);
        } else if (AlertDialogManager::instance) {
            AlertDialogManager::instance->ShowAlert(
                GetString("audio_file_not_opened"),
                GetString("audio_file_x_not_opened_y", name, outcome.reason));
        }
        // Either way the working recording plays on: a failed import left it as it was.
        if (audioEngine && Files::ExistsRecording())
            audioEngine->Begin(Files::RECORDING_FILE_PATH, -1);
    };
    auto work = [path] {
        return AudioFileImporter::Import(path, Files::RECORDING_FILE_PATH,
                                         Constants::MAX_RECORDING_TIME);
    };
    auto* worker = Wendor::BackgroundWorker::instance;
    if (!worker) {
        complete(work());
        return;
    }
    worker->DoWork<AudioFileImporter::Outcome>(
        true, true, work,
        [complete](const Wendor::BackgroundWorker::Result<AudioFileImporter::Outcome>& r) {
            AudioFileImporter::Outcome outcome = r.returnValue;
            if (r.exception) {
                outcome.ok = false;
                // The alert shows the reason to the user, so an exception that left none gets a
                // general text, while a reason already given is kept.
                if (outcome.reason.empty()) outcome.reason = "it could not be read";
            }
            complete(outcome);
        });
}

// Goes once through the things the screen will need, in sequence: the engine, the two dialogs and
// the character templates. Each is closed or unloaded again, so the screen starts from a neutral
// state.
engine::Routine PlaySceneScript::PreloadingRoutine() {
    if (audioEngine && Files::ExistsRecording()) {
        audioEngine->Begin(Files::RECORDING_FILE_PATH, -1);
        // Ended again at once, since the engine is meant to be open only while the screen is
        // started; OnSubSceneStart begins it for real.
        audioEngine->End();
    }
    auto instant = [](Wendor::PopupOptions& o) { o.SetTransitionDuration(0); };
    if (loadRecordingAlertDialog) {
        // Shown without a selection handler, as no user can choose anything here. The dialog stays
        // up until its own loading is over and is then dismissed without a transition.
        loadRecordingAlertDialog->Show(nullptr, instant);
        LoadRecordingAlertDialog* load = loadRecordingAlertDialog.get();
        while (load->IsLoading()) co_await engine::NextFrame();
        if (Wendor::PopupManager::instance)
            Wendor::PopupManager::instance->Dismiss(load->node(), instant);
        co_await engine::NextFrame();
    }
    if (saveRecordingAlertDialog) {
        saveRecordingAlertDialog->Show(instant);
        co_await engine::NextFrame();
        if (Wendor::PopupManager::instance)
            Wendor::PopupManager::instance->Dismiss(saveRecordingAlertDialog->node(), instant);
    }
    // Every character once, all at the same time: start-up waits for the slowest load instead
    // of the sum of them all.
    for (CharacterLoader* loader : characterLoaders) loader->LoadTemplate();
    auto anyLoading = [this] {
        return std::any_of(
            characterLoaders.begin(), characterLoaders.end(), [](CharacterLoader* l) {
                // A loader on an inactive node or one that has failed is left out of the wait,
                // since either could keep the loop from ending.
                return l->IsLoading() && l->node()->activeInHierarchy() && !l->LoadFailed();
            });
    };
    while (anyLoading()) co_await engine::NextFrame();
    co_await engine::NextFrame();
    // All templates go again because keeping only the characters nearest the centre loaded is the
    // job of the base class's load pass.
    for (CharacterLoader* loader : characterLoaders) loader->UnloadTemplate();
    // Set last, after the waits and the unloading, so that preloading counts as done only when the
    // loaders are free for normal use.
    scenePreloaded = true;
}

// Neighbours ----------------------------------------------------------------------------------

SubScene* PlaySceneScript::RecordScreen() const { return RecordSceneScript::instance; }

Node* PlaySceneScript::ToolbarButton(const std::string& path) const {
    // Paths are relative to the toolbar. Without a shared toolbar the one in this screen's own
    // canvas is searched, so Buttons/Left/RecordButton becomes
    // Canvas/ToolBar/Buttons/Left/RecordButton.
    return toolbar ? toolbar->node()->Find(path) : node()->Find("Canvas/ToolBar/" + path);
}
