#pragma once
// The controller of one video take: asks the capture back-end to start, shows the ending screen
// once the character has finished, stops the capture three seconds later and offers the preview.
// It neither plays sound nor moves the character: the play screen does, listening to OnStarted,
// OnStopped, OnCanceled and OnError. Lives in the common scene as "Canvas/VideoRecorder".
//
//   Status          Starting → Started → Stopping → Stopped (a video is there)
//                   Started/Canceling → Canceled (discarded) when the stop was not a regular one
//                   Error after any failure; a new take starts from Stopped, Canceled or Error
//
// Back-end events that arrive while the recorder's node is inactive are dropped. Main thread.
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/tween/TweenRecord.h"
#include "engine/ui/Button.h"
#include "framework/graphics/UiVisibility.h"
#include "framework/video_capture/IVideoCapture.h"

namespace engine {
template <class C>
class Fields;
}

class VideoRecorder : public engine::Component {
public:
    enum class Status {
        Starting = 0,
        Started = 1,
        Stopping = 2,
        Stopped = 3,
        Canceling = 4,
        Canceled = 5,
        Error = 6
    };
    static std::string StatusName(Status s);

    // Seconds the ending screen stays before the capture stops (the audio engine removes an
    // effect after the same delay).
    static float EndingWaitSeconds();

    Status status = Status::Stopped;
    Wendor::VideoCapture::IVideoCapture* videoCapture = nullptr;
    engine::Ref<engine::Node> endingScreen;  // authored; inactive when not shown
    float endingScreenHiddenPos = 0.0f;      // authored world y
    float endingScreenShownPos = 0.0f;       // authored world y
    engine::Event<> OnStarted, OnCanceled, OnStopped;
    engine::Event<const std::string&> OnError;
    engine::Ref<Wendor::UiVisibility> selfVisibility;
    engine::Ref<engine::Button> cancelRecordingButton;  // "StopRecordingButton"
    float recordingSeconds = 0.0f;
    bool initialized = false;
    bool isRecordingAvailable = false;
    std::optional<engine::TweenId> endingScreenTweenId;

    static void Describe(engine::Fields<VideoRecorder>& f);

    // Takes the back-end from the main camera's node (once).
    void Initialize();
    // Uses this back-end from now on (Initialize's choice, or one a test or platform gives).
    void UseVideoCapture(Wendor::VideoCapture::IVideoCapture* capture);

    void Show(float fadeInSeconds);
    void Hide(float fadeOutSeconds);
    bool IsAvailable();
    void Prepare();
    bool IsRecording();
    bool IsRecordingAvailable() const { return isRecordingAvailable; }
    bool IsEndingScreenShown() const;

    void StartRecording();
    void StopRecording();  // once per take, when the character stops talking
    void CancelRecording();
    void PreviewRecordedVideo();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Subscribe();
    void Unsubscribe();
    void SetStatus(Status next);
    void Error(const std::string& message);
    void FinishCaptureUi();
    void ShowEndingScreen();
    void HideEndingScreen();
    engine::Routine EndingRoutine();
    bool NodeActive() const;
    bool UsesWarmUpBackEnd() const;
    void HideLoadingIndicator();

    void OnVideoCaptureStarting();
    void OnVideoCaptureStarted();
    void OnVideoCaptureStopped();
    void OnVideoCaptureStartFailed(const std::string& message);
    void OnVideoCaptureStopFailed(const std::string& message);

    engine::RoutineHandle endingRoutine = 0;
    engine::EventHandle handles[6] = {};
    Wendor::VideoCapture::IVideoCapture* subscribedTo = nullptr;
    // Set when the back-end is a component (which may be destroyed first).
    engine::Ref<engine::Component> subscribedComponent;
    bool subscribedToComponent = false;
};
