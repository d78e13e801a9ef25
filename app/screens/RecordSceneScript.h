#pragma once
// The record screen: a sleeping microphone character between a time monitor and a level meter.
// A tap wakes the microphone; at the end of its waking animation recording starts; a second tap
// (or the time limit, or the back key) stops it and the app moves on to the play screen, the
// microphone flying into the place of the play screen's record button.
//
// Status: SLEEP (shown) -> WAKE_UP (tap) -> RECORD (waking animation done) -> STOP (tap, time
// limit, back key, or coming back from the background) -> UNDEFINED (hidden).
//
// The capture runs paused from loading on (the microphone is warm, nothing is written), writes
// during RECORD into the working recording (Files::RECORDING_FILE_PATH), pauses at STOP and is
// stopped (the WAV finished) by the hide transition, by a pause of the screen or a loading pause.
// A microphone that goes away while recording stops the recording with what it captured.
//
//   audioRecorder   on the node "AudioRecorder"      microphone    "Content/Microphone"
//   voiceAnalyzer   on the node "VoiceAnalyzer"      timeMonitor   "Content/MonitorTime"
//   fakeRecordButton "Canvas/FakeRecordButton"       vuMonitor     "Content/MonitorVU"
#include <string>

#include "app/shell/ChirpPuppetSceneScript.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector.h"

class AudioRecorder;
class MicrophoneScript;
class MonitorTimeScript;
class MonitorVuScript;
class VoiceAnalyzer;

namespace engine {
class Button;
template <class C>
class Fields;
}  // namespace engine

class RecordSceneScript final : public ChirpPuppetSceneScript {
public:
    enum class Status { UNDEFINED = 0, SLEEP = 1, WAKE_UP = 2, RECORD = 3, STOP = 4 };

    static constexpr engine::Vec3 MICROPHONE_MINIMIZED_SCALE{0.12f, 0.12f, 0.12f};
    static constexpr float LOADING_TIMEOUT_SECS = 5.0f;  // a microphone that never delivers
    static inline RecordSceneScript* instance = nullptr;

    // Permission screen arguments and result
    static inline const std::string RECORD_AUDIO_PERMISSION = "android.permission.RECORD_AUDIO";
    static inline const std::string ARGS_PERMISSION = "args_permission_string";
    static inline const std::string ARGS_DENIED_MSG = "args_denied_msg";
    static inline const std::string ARGS_IS_CRITICAL = "args_critical_permission";
    static inline const std::string RESULT_PERMISSION_GRANTED = "result_permission_granted";

    static void Describe(engine::Fields<RecordSceneScript>& f);

    Status GetStatus() const { return status; }
    bool IsRecording() const;  // the recorder is capturing
    // A recording was made (and stopped) since the screen was last shown: the screen that
    // comes next counts it as a new recording.
    bool MadeNewRecording() const { return madeNewRecording; }
    static bool HasRecordAudioPermission();

    AudioRecorder* GetAudioRecorder() const { return audioRecorder; }
    MicrophoneScript* GetMicrophone() const { return microphone; }
    MonitorTimeScript* GetTimeMonitor() const { return timeMonitor; }
    MonitorVuScript* GetVuMonitor() const { return vuMonitor; }
    engine::Node* GetFakeRecordButton() const { return fakeRecordButton.get(); }

    // Hooks
    void OnSubSceneNodeAwake() override;
    void OnSubSceneNodeDestroy() override;
    void OnSubSceneCreate() override;
    void OnSubSceneResult(Wendor::SubScene* from, Wendor::Bundle& results) override;
    void OnSubSceneLoading() override;
    bool SubSceneFinishedLoading() override;
    void OnSubSceneLoadingPause() override;
    void OnSubSceneLoadingResume() override;
    void OnSubSceneShow() override;
    float OnSubSceneShowTransition(Wendor::SubSceneTransitionType type,
                                   SubScene* lastScene) override;
    void OnSubSceneResume() override;
    void OnSubScenePause() override;
    float OnSubSceneHideTransition(Wendor::SubSceneTransitionType type,
                                   SubScene* nextScene) override;
    void OnSubSceneHide() override;
    void OnSubSceneUpdate() override;
    void OnSubSceneLateUpdate() override;
    void OnBackButtonClick() override;

private:
    void SetStatus(Status newStatus);

    // Capture
    void StopMonitors();
    void StartRecordingPaused();
    void UnpauseStartedRecording();
    void PauseRecording();
    void StopRecording();
    void StopAnalyzer();

    engine::Routine AutoStopRoutine();
    void StopAutoStop();

    Wendor::SubScene* PermissionScreen() const;
    Wendor::SubScene* PlayScreen() const;

    Status status = Status::UNDEFINED;
    bool madeNewRecording = false;
    AudioRecorder* audioRecorder = nullptr;
    VoiceAnalyzer* voiceAnalyzer = nullptr;
    MicrophoneScript* microphone = nullptr;
    MonitorTimeScript* timeMonitor = nullptr;
    MonitorVuScript* vuMonitor = nullptr;
    engine::Ref<engine::Node> fakeRecordButton;
    engine::RoutineHandle autoStopRoutine = 0;
    engine::EventHandle wakeUpHandle = 0, startHandle = 0, stopHandle = 0;
};
