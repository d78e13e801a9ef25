/*
 * Runs one take from warm microphone to finished file, with a status that ties the screen hooks,
 * the microphone character, the monitors and the recorder together. Loading starts a paused
 * capture, the microphone's events and the back key drive SetStatus, and SetStatus unpauses or
 * pauses the capture and leaves for the next screen. The pause and hide hooks then finish the
 * file, so the recorder can still be capturing after the status has reached STOP. The voice
 * analyzer runs only between unpausing and the end of the take and feeds the level meter.
 * Recorder, analyzer, microphone and monitors are looked up once and may be null, so their users
 * test them first.
 */
#include "app/screens/RecordSceneScript.h"

#include <algorithm>

#include "app/audio/AudioRecorder.h"
#include "app/audio/VoiceAnalyzer.h"
#include "app/recordings/Files.h"
#include "app/screens/PlaySceneScript.h"
#include "app/screens/permission/AndroidPermissionSceneScript.h"
#include "app/shell/CommonScene.h"
#include "app/shell/Constants.h"
#include "app/ui/dialogs/AlertDialogManager.h"
#include "app/ui/micro/MicrophoneScript.h"
#include "app/ui/monitors/MonitorTimeScript.h"
#include "app/ui/monitors/MonitorVuScript.h"
#include "app/ui/snackbar/SnackBar.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "framework/graphics/InitialValues.h"
#include "framework/logging/Logger.h"
#include "framework/permissions/AndroidPermissionsManager.h"
#include "framework/persistence/Preferences.h"
#include "framework/subscenes/SubSceneManager.h"

using engine::Node;
using engine::Tween;
using Wendor::SubScene;

ENGINE_REGISTER_COMPONENT(RecordSceneScript);

void RecordSceneScript::Describe(engine::Fields<RecordSceneScript>& f) {
    f.Include<ChirpPuppetSceneScript>();
}

namespace {

// Gives null both when the path leads to no node and when the node lacks the component, so callers
// need only one test.
template <class T>
T* ComponentAt(Node* root, const char* path) {
    Node* n = root->Find(path);
    return n ? n->GetComponent<T>() : nullptr;
}

}  // namespace

// Hooks ---------------------------------------------------------------------------------------

void RecordSceneScript::OnSubSceneNodeAwake() {
    ChirpPuppetSceneScript::OnSubSceneNodeAwake();
    instance = this;
    audioRecorder = FindServiceComponent<AudioRecorder>("AudioRecorder");
    voiceAnalyzer = FindServiceComponent<VoiceAnalyzer>("VoiceAnalyzer");
    microphone = ComponentAt<MicrophoneScript>(node(), "Content/Microphone");
    timeMonitor = ComponentAt<MonitorTimeScript>(node(), "Content/MonitorTime");
    vuMonitor = ComponentAt<MonitorVuScript>(node(), "Content/MonitorVU");
    fakeRecordButton = node()->Find("Canvas/FakeRecordButton");
    // The toolbar's back arrow acts as the back key does (it stops a recording rather than
    // leaving with it); it is not the screen's back button, so the key works while a message
    // covers the arrow.
    if (Node* back = node()->Find("Canvas/ToolBar/Buttons/Left/BackButton"))
        if (auto* b = back->GetComponent<engine::Button>()) b->onClick.Add(this, [this] { OnBackButtonClick(); });
    if (!audioRecorder) Wendor::Logger::WriteError("RecordSceneScript -> no node \"AudioRecorder\"");
    if (!voiceAnalyzer) Wendor::Logger::WriteError("RecordSceneScript -> no node \"VoiceAnalyzer\"");
}

void RecordSceneScript::OnSubSceneNodeDestroy() {
    ChirpPuppetSceneScript::OnSubSceneNodeDestroy();
    // Cleared only while it still points here, so destroying an old screen does not wipe the
    // pointer of one that awoke after it.
    if (instance == this) instance = nullptr;
}

void RecordSceneScript::OnSubSceneCreate() {
    ChirpPuppetSceneScript::OnSubSceneCreate();
    // The permission is asked for when the screen is created; the answer comes back through
    // OnSubSceneResult. The message is captured by value, so the lambda does not depend on this
    // block's local.
    if (!HasRecordAudioPermission()) {
        if (SubScene* permission = PermissionScreen()) {
            const std::string deniedMsg = GetString("microphone_permission");
            ShowSubScene(permission, [deniedMsg](Wendor::Bundle& args) {
                args.PutString(ARGS_PERMISSION, RECORD_AUDIO_PERMISSION)
                    .PutString(ARGS_DENIED_MSG, deniedMsg)
                    .PutBool(ARGS_IS_CRITICAL, true);
            });
        }
    }
}

void RecordSceneScript::OnSubSceneResult(SubScene* from, Wendor::Bundle& results) {
    ChirpPuppetSceneScript::OnSubSceneResult(from, results);
    // A result without the granted flag counts as a denial and closes the screen. The test of from
    // matters because PermissionScreen() can be null too, and two nulls would compare equal.
    if (from && from == PermissionScreen() && !results.GetBool(RESULT_PERMISSION_GRANTED, false))
        FinishSubScene();
}

void RecordSceneScript::OnSubSceneLoading() {
    ChirpPuppetSceneScript::OnSubSceneLoading();
    StartRecordingPaused();
}

// Holds the loading phase until the capture really delivers, so a tap does not meet a microphone
// that is still starting.
bool RecordSceneScript::SubSceneFinishedLoading() {
    if (!subSceneShown || loadingTime < 0.0f) return false;
    // Any one of these ends the wait: no recorder, a first captured position, a capture that is
    // not running, or the timeout. With the position stuck at 0, a loadingTime of 5.0 still waits
    // and 5.1 goes on.
    return !audioRecorder || audioRecorder->GetRecordPosition() > 0 ||
           !audioRecorder->IsRecording() || loadingTime > LOADING_TIMEOUT_SECS;
}

void RecordSceneScript::OnSubSceneLoadingPause() {
    ChirpPuppetSceneScript::OnSubSceneLoadingPause();
    StopRecording();
}

// Starts a fresh paused capture, since the loading pause stopped the earlier one.
void RecordSceneScript::OnSubSceneLoadingResume() {
    ChirpPuppetSceneScript::OnSubSceneLoadingResume();
    StartRecordingPaused();
}

void RecordSceneScript::OnSubSceneShow() {
    ChirpPuppetSceneScript::OnSubSceneShow();
    // Cleared on show and not on hide, so the screen that follows can still read it.
    madeNewRecording = false;
    if (CommonScene::instance) CommonScene::instance->FadeOut(0);
    // An earlier hide transition may have left the microphone shrunk at the button's place, so its
    // position and scale are put back.
    if (microphone) {
        if (auto* iv = microphone->GetComponent<Wendor::InitialValues>()) {
            microphone->node()->SetLocalPosition(iv->GetInitialLocalPosition());
            microphone->node()->SetLocalScale(iv->GetInitialLocalScale());
        }
    }
    if (fakeRecordButton) {
        // Tweens go first: one still running from the last hide would raise the alpha again after
        // it is set to 0.
        Tween::Cancel(fakeRecordButton.get());
        if (auto* g = fakeRecordButton->GetComponent<engine::CanvasGroup>()) g->alpha = 0.0f;
        fakeRecordButton->SetActive(false);
    }
}

float RecordSceneScript::OnSubSceneShowTransition(Wendor::SubSceneTransitionType type,
                                                  SubScene* lastScene) {
    const float base = ChirpPuppetSceneScript::OnSubSceneShowTransition(type, lastScene);
    if (CommonScene::instance) CommonScene::instance->FadeIn(DefaultTransitionSecs());
    // Entering SLEEP resets the microphone and monitors and shows the hint; it works because
    // OnSubSceneHide left the status at UNDEFINED.
    SetStatus(Status::SLEEP);
    return std::max(base, DefaultTransitionSecs());
}

void RecordSceneScript::OnSubSceneResume() {
    ChirpPuppetSceneScript::OnSubSceneResume();
    // The microphone's events are listened to only between resume and pause; the handles are kept
    // so that OnSubScenePause can remove exactly these handlers.
    if (microphone) {
        wakeUpHandle = microphone->OnWakeUp.Add(this, [this] { SetStatus(Status::WAKE_UP); });
        startHandle = microphone->OnStartRecording.Add(this, [this] { SetStatus(Status::RECORD); });
        stopHandle = microphone->OnStopRecording.Add(this, [this] { SetStatus(Status::STOP); });
    }
    // Before a take began, the capture is simply started again, which does nothing if loading's
    // capture still runs. A take that was cut off by the pause is not continued: it goes to STOP
    // with what it has.
    if (status == Status::SLEEP || status == Status::WAKE_UP)
        StartRecordingPaused();
    else if (status == Status::RECORD)
        SetStatus(Status::STOP);
}

void RecordSceneScript::OnSubScenePause() {
    ChirpPuppetSceneScript::OnSubScenePause();
    if (microphone) {
        microphone->OnWakeUp.Remove(wakeUpHandle);
        microphone->OnStartRecording.Remove(startHandle);
        microphone->OnStopRecording.Remove(stopHandle);
    }
    wakeUpHandle = startHandle = stopHandle = 0;
    if (IsRecording()) StopRecording();
    // The capture ends here, so do the monitors: the time shown is the time captured, not
    // the time away as well (the return moves on with what was captured).
    StopMonitors();
    // The time limit is not started again on return, because a resume during RECORD goes straight
    // to STOP.
    StopAutoStop();
}

// Returns how long the hide takes. Only on the way to the play screen does the microphone fly;
// otherwise the screen just fades.
float RecordSceneScript::OnSubSceneHideTransition(Wendor::SubSceneTransitionType type,
                                                  SubScene* nextScene) {
    const float base = ChirpPuppetSceneScript::OnSubSceneHideTransition(type, nextScene);
    const float T = DefaultTransitionSecs();
    if (CommonScene::instance) CommonScene::instance->FadeOut(T);
    float extra = 0.0f;
    if (nextScene && nextScene == PlayScreen() && microphone && fakeRecordButton) {
        // Kept in front of the fade so that it stays visible while the rest goes dark; the end of
        // the alpha tween puts it behind again.
        microphone->MoveInfrontOfFadingSprite();
        Node* mic = microphone->node();
        auto* fakeRect = engine::RectTransform::Of(fakeRecordButton.get());
        // The button's place in the world, where the microphone lands.
        fakeRecordButton->SetActive(true);
        // The button was inactive until now, so the layout is brought up to date before its
        // position is read.
        engine::Canvas::ForceUpdateCanvases();
        const engine::Vec3 screenPoint = fakeRecordButton->position();
        engine::Vec3 target = screenPoint;
        // The button's position is used as a screen point, while the microphone moves in world
        // space, hence the conversion.
        if (engine::Camera* cam = GetMainCamera()) target = cam->ScreenToWorldPoint(screenPoint);
        // The flight outlasts the fade by 0.2 s: with T at 0.3 it takes 0.5, which is also what T
        // + extra adds up to below.
        const float d = T + 0.2f;
        Tween::Scale(mic, MICROPHONE_MINIMIZED_SCALE, d).SetEase(engine::Ease::OutExpo).Start();
        Tween::MoveX(mic, target.x, d).SetEase(engine::Ease::OutQuart).Start();
        Tween::MoveY(mic, target.y, d).SetEase(engine::Ease::OutQuart).Start();
        // The fake button starts at the centre of the screen, where the microphone stands.
        engine::Vec2 initialAnchored = fakeRect->anchoredPosition();
        // The landing place is settled before SetPosition moves the button to the centre. The
        // stored initial value is preferred, as the current one may come from an earlier,
        // unfinished flight.
        if (auto* iv = fakeRecordButton->GetComponent<Wendor::InitialValues>())
            initialAnchored = iv->GetInitialAnchoredPosition();
        engine::Vec3 centre{0, 0, 0};
        if (engine::Camera* cam = GetMainCamera()) centre = cam->WorldToScreenPoint({0, 0, 0});
        fakeRecordButton->SetPosition({centre.x, centre.y, fakeRecordButton->position().z});
        auto get = [fakeRect] { return fakeRect->anchoredPosition(); };
        auto set = [fakeRect](engine::Vec2 p) { fakeRect->SetAnchoredPosition(p); };
        // Both axes and the alpha have the button as target, so the single Cancel in
        // OnSubSceneShow ends all three.
        Tween::MoveAnchoredX(get, set, initialAnchored.x, d)
            .SetEase(engine::Ease::OutQuart)
            .SetTarget(fakeRecordButton.get())
            .Start();
        Tween::MoveAnchoredY(get, set, initialAnchored.y, d)
            .SetEase(engine::Ease::OutQuart)
            .SetTarget(fakeRecordButton.get())
            .Start();
        auto* group = fakeRecordButton->GetComponent<engine::CanvasGroup>();
        // The fade needs a group to act on; one added here stays on the button and is found again
        // at the next show.
        if (!group) group = fakeRecordButton->AddComponent<engine::CanvasGroup>();
        group->alpha = 0.0f;
        MicrophoneScript* micScript = microphone;
        Tween::Alpha([group] { return group->alpha; }, [group](float a) { group->alpha = a; },
                     1.0f, d)
            .SetEase(engine::Ease::InSine)
            .SetTarget(fakeRecordButton.get())
            .OnComplete([micScript] { micScript->MoveBehindFadingSprite(); })
            .Start();
        extra = 0.2f;
    }
    float total = T + extra;
    // After STOP the capture is only paused, so this is still true and the file gets finished
    // here. The stop waits until the animation is over: with T 0.3 and extra 0.2 it comes at 0.6
    // s, and the transition lasts 0.9 s, which leaves 0.3 s for it to run before the hide ends.
    if (IsRecording()) {
        Tween::DelayedCall(extra + T + 0.1f, [this] { StopRecording(); }).SetTarget(this).Start();
        total += 0.4f;
    }
    return std::max(base, total);
}

void RecordSceneScript::OnSubSceneHide() {
    ChirpPuppetSceneScript::OnSubSceneHide();
    // Needed for the next show: after leaving from SLEEP by the back key, SetStatus(SLEEP) would
    // otherwise return early and skip the resets and the messages.
    SetStatus(Status::UNDEFINED);
}

void RecordSceneScript::OnSubSceneUpdate() {
    ChirpPuppetSceneScript::OnSubSceneUpdate();
    // A microphone that went away (unplugged) ends the recording with what it captured. While
    // the screen is paused (the app in the background) the capture was stopped on purpose, and
    // the resume moves on.
    if (status == Status::RECORD && IsResumed() && audioRecorder && !audioRecorder->IsRecording()) {
        Wendor::Logger::WriteWarning("RecordSceneScript -> the microphone stopped delivering");
        // Called first so the file is finished before the status change leads away from the
        // screen.
        StopRecording();
        // A character that is recording is stopped through its own method, and its stop event
        // leads to STOP; otherwise the status is set directly.
        if (microphone && microphone->IsRecording())
            microphone->StopRecording();
        else
            SetStatus(Status::STOP);
    }
}

void RecordSceneScript::OnSubSceneLateUpdate() {
    ChirpPuppetSceneScript::OnSubSceneLateUpdate();
    if (status == Status::RECORD && vuMonitor && voiceAnalyzer)
        vuMonitor->SetAudioLevel(voiceAnalyzer->GetTalkLevel());
}

// Leaves from SLEEP and ends the take from RECORD. In WAKE_UP, STOP and UNDEFINED the key does
// nothing.
void RecordSceneScript::OnBackButtonClick() {
    if (status == Status::SLEEP)
        FinishSubScene();
    else if (status == Status::RECORD)
        SetStatus(Status::STOP);
}

// Also true for a paused capture, so it does not tell whether sound is being written; the status
// RECORD does.
bool RecordSceneScript::IsRecording() const { return audioRecorder && audioRecorder->IsRecording(); }

// Status --------------------------------------------------------------------------------------

void RecordSceneScript::SetStatus(Status newStatus) {
    // Makes repeated triggers harmless: a tap and the time limit arriving together produce one
    // STOP and one change of screen.
    if (newStatus == status) return;
    SnackBar* snack = SnackBar::instance;
    switch (newStatus) {
        case Status::SLEEP:
            if (snack) {
                // With a working recording present, a warning that it will be overwritten goes
                // ahead of the hint; without one only the hint is shown.
                if (Files::ExistsRecording())
                    snack->Show(GetString("recording_will_be_overwriten"), SnackBar::Length::Long, 0,
                                false);
                snack->Show(GetString("touch_microphone_to_start"), SnackBar::Length::Indefinite, 0,
                            true);
            }
            if (microphone) microphone->Reset();
            if (timeMonitor) timeMonitor->Reset();
            if (vuMonitor) vuMonitor->Reset();
            break;
        case Status::WAKE_UP:
            if (snack) snack->DismissAll();
            if (timeMonitor) timeMonitor->WakeUp();
            if (vuMonitor) vuMonitor->WakeUp();
            break;
        case Status::RECORD:
            // Checked again right before writing. On refusal the status stays as it was, and
            // closing the alert finishes the screen.
            if (!HasRecordAudioPermission()) {
                StopRecording();
                if (AlertDialogManager::instance)
                    AlertDialogManager::instance->ShowAlert(GetString("can_not_record_audio"),
                                                            GetString("microphone_permission"),
                                                            [this] { FinishSubScene(); });
                return;
            }
            if (snack)
                snack->Show(GetString("touch_microphone_to_stop"), SnackBar::Length::Indefinite, 0,
                            false);
            if (timeMonitor) timeMonitor->StartRecording(Constants::MAX_RECORDING_TIME);
            if (vuMonitor) vuMonitor->StartRecording();
            UnpauseStartedRecording();
            // Clears a timer left from before, so that at most one can end the take.
            StopAutoStop();
            autoStopRoutine = StartRoutine(AutoStopRoutine());
            break;
        case Status::STOP: {
            if (snack) snack->DismissAll();
            StopMonitors();
            // Only pauses; the hide transition or the screen's pause finishes the file.
            PauseRecording();
            StopAutoStop();
            madeNewRecording = true;
            status = newStatus;  // before leaving: the hide hooks see STOP
            SubScene* play = PlayScreen();
            // If the user came from the play screen, finishing returns to it; otherwise it is
            // opened on top. Without a play screen the status just rests at STOP.
            if (play && GetPreviousSubScene() == play)
                FinishSubScene();
            else if (play)
                ShowSubScene(play, [](Wendor::Bundle& args) { args.PutBool("RemoveFromStack", true); });
            // Skips the assignment at the end, which could overwrite an UNDEFINED set by the hide
            // hook while leaving.
            return;
        }
        case Status::UNDEFINED:
            break;
    }
    status = newStatus;
}

// Capture -------------------------------------------------------------------------------------

void RecordSceneScript::StopMonitors() {
    // Once: a second "stop" trigger would linger in the monitor's animator.
    if (timeMonitor && timeMonitor->IsRecording()) timeMonitor->StopRecording();
    if (vuMonitor && vuMonitor->IsRecording()) vuMonitor->StopRecording();
}

// Does nothing while a capture runs, so loading, loading resume and resume can all call it without
// starting a second one.
void RecordSceneScript::StartRecordingPaused() {
    if (audioRecorder && !audioRecorder->IsRecording())
        audioRecorder->StartRecordingPaused(Files::RECORDING_FILE_PATH);
}

// Turns the warm capture into a real take; if no capture is running, nothing is written and the
// analyzer stays off.
void RecordSceneScript::UnpauseStartedRecording() {
    if (!audioRecorder || !audioRecorder->IsRecording()) return;
    try {
        // The new take has not been saved anywhere, so the link to the old saved file is dropped.
        // A failure is only logged and the recording goes on.
        Files::SetRecordingSavedFilePath(std::nullopt);
    } catch (const std::exception& e) {
        Wendor::Logger::WriteError(std::string("RecordSceneScript -> ") + e.what());
    }
    audioRecorder->UnpauseRecording();
    if (!voiceAnalyzer) return;
    // The play screen uses the analyzer on the same node, so source and fall-off speed are set
    // anew for each take.
    voiceAnalyzer->spectrumDataSource = audioRecorder;
    voiceAnalyzer->levelDecreaseTime = VoiceAnalyzer::LEVEL_DECR_TIME_SLOW;
    // Starts from the amplitude StopAnalyzer stored after an earlier take, so the meter's scale
    // carries over from one to the next.
    voiceAnalyzer->SetMaxAmplitude(Wendor::Preferences::GetMaxAmplitudeForRecording());
    voiceAnalyzer->Execute();
}

void RecordSceneScript::StopAnalyzer() {
    // Pausing and then stopping calls this twice; the test keeps an analyzer that is not running
    // from being cancelled and its amplitude stored again.
    if (voiceAnalyzer && voiceAnalyzer->IsExecuting()) {
        voiceAnalyzer->Cancel(false);
        Wendor::Preferences::SetMaxAmplitudeForRecording(voiceAnalyzer->maxAmplitude);
    }
}

void RecordSceneScript::PauseRecording() {
    StopAnalyzer();
    if (IsRecording()) audioRecorder->PauseRecording();
}

void RecordSceneScript::StopRecording() {
    StopAnalyzer();
    // Also when the microphone went away on its own: the file written so far is finished.
    if (audioRecorder) audioRecorder->StopRecording();
}

engine::Routine RecordSceneScript::AutoStopRoutine() {
    co_await engine::Seconds(static_cast<float>(Constants::MAX_RECORDING_TIME));
    // Forgotten before the microphone is stopped: that leads to STOP and StopAutoStop, which would
    // otherwise stop this routine while it is still running.
    autoStopRoutine = 0;
    if (microphone && microphone->IsRecording()) microphone->StopRecording();
}

void RecordSceneScript::StopAutoStop() {
    // A handle of 0 means no timer is waiting, so this can be called at any time.
    if (autoStopRoutine) StopRoutine(autoStopRoutine);
    autoStopRoutine = 0;
}

// Neighbours ----------------------------------------------------------------------------------

bool RecordSceneScript::HasRecordAudioPermission() {
    // Asked afresh on each call and not remembered, so a change made while the app runs is
    // noticed.
    return Wendor::AndroidPermissions::AndroidPermissionsManager::IsPermissionGranted(
        RECORD_AUDIO_PERMISSION);
}

SubScene* RecordSceneScript::PermissionScreen() const {
    return AndroidPermissionSceneScript::instance;
}

// Null while no play screen exists; SetStatus and the hide transition both allow for that.
SubScene* RecordSceneScript::PlayScreen() const { return PlaySceneScript::instance; }
