/*
 * Drives one video take as a status machine in front of a capture back-end. Public calls such as
 * StartRecording and StopRecording check the status, set the next one and only then call the
 * back-end; its events come back through the OnVideoCapture handlers, which settle the status and
 * raise the recorder's own events. A regular stop goes through a routine that shows the ending
 * screen and waits before the capture is stopped. The status at the moment the back-end reports
 * the stop decides whether the video is kept or discarded.
 */
#include "app/video/VideoRecorder.h"

#include "app/audio/AudioEngine.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "framework/logging/Logger.h"
#include "framework/resources/ResourceManager.h"
#include "framework/threading/BackgroundWorker.h"
#include "framework/video_capture/AndroidVideoCapture.h"
#include "framework/video_capture/FakeVideoCapture.h"
#include "framework/video_capture/Ios11BugVideoCapture.h"

ENGINE_REGISTER_COMPONENT(VideoRecorder);

using Wendor::Logger;
using Wendor::VideoCapture::IVideoCapture;

namespace {
constexpr float ENDING_SHOW_SECS = 0.5f;
constexpr float ENDING_HIDE_SECS = 0.3f;
}  // namespace

std::string VideoRecorder::StatusName(Status s) {
    switch (s) {
        case Status::Starting:
            return "Starting";
        case Status::Started:
            return "Started";
        case Status::Stopping:
            return "Stopping";
        case Status::Stopped:
            return "Stopped";
        case Status::Canceling:
            return "Canceling";
        case Status::Canceled:
            return "Canceled";
        case Status::Error:
            return "Error";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "Unknown";
}

float VideoRecorder::EndingWaitSeconds() { return AudioEngine::REMOVE_EFFECT_DELAY; }

void VideoRecorder::Describe(engine::Fields<VideoRecorder>& f) {
    f.Field("endingScreen", &VideoRecorder::endingScreen)
        .Field("endingScreenHiddenPos", &VideoRecorder::endingScreenHiddenPos)
        .Field("endingScreenShownPos", &VideoRecorder::endingScreenShownPos);
}

void VideoRecorder::Awake() {
    selfVisibility = GetComponent<Wendor::UiVisibility>();
    if (engine::Node* b = node()->Find("StopRecordingButton")) {
        cancelRecordingButton = b->GetComponent<engine::Button>();
        // Interactive only with the test back-end: there it is the way to abandon a take.
        if (cancelRecordingButton)
            cancelRecordingButton->onClick.Add([this] { CancelRecording(); });
    }
    Initialize();
}

// The button starts disabled whatever the scene says; SetStatus is the one place here that enables
// it.
void VideoRecorder::Start() {
    if (cancelRecordingButton) cancelRecordingButton->interactable = false;
}

// The tween's completion and the back-end's handlers hold a raw pointer to this recorder, so both
// must be gone before it is.
void VideoRecorder::OnDestroy() {
    if (endingScreenTweenId) engine::Tween::Cancel(*endingScreenTweenId);
    Unsubscribe();
}

// UseVideoCapture sets the same flag, so a back-end handed over before Awake is not replaced by
// the camera's. Without a main camera the back-end is null and StartRecording ends in Error.
void VideoRecorder::Initialize() {
    if (initialized) return;
    initialized = true;
    Logger::Write("VideoRecorder -> Initialize");
    IVideoCapture* capture = nullptr;
    if (engine::Camera* cam = engine::Camera::main())
        capture = cam->node()->GetComponent<Wendor::VideoCapture::AndroidVideoCapture>();
    UseVideoCapture(capture);
}

void VideoRecorder::UseVideoCapture(IVideoCapture* capture) {
    initialized = true;
    // Must run before the new handlers are added: the six handles are overwritten by Subscribe,
    // and the old ones would then be impossible to remove.
    Unsubscribe();
    videoCapture = capture;
    Subscribe();
}

void VideoRecorder::Subscribe() {
    if (!videoCapture) return;
    subscribedTo = videoCapture;
    // A back-end that is also a component can be destroyed with its node, so a Ref is kept to
    // notice that. Any other back-end has to outlive the subscription, because Unsubscribe calls
    // into it through the raw pointer.
    auto* component = dynamic_cast<engine::Component*>(videoCapture);
    subscribedToComponent = component != nullptr;
    subscribedComponent = component;
    handles[0] = videoCapture->OnRecordingStarting.Add([this] { OnVideoCaptureStarting(); });
    // Does nothing, but gives slot 1 a real handle, so the slots here and in Unsubscribe match one
    // to one.
    handles[1] = videoCapture->OnRecordingStopping.Add([] {});
    handles[2] = videoCapture->OnRecordingStarted.Add([this] { OnVideoCaptureStarted(); });
    handles[3] = videoCapture->OnRecordingStopped.Add([this] { OnVideoCaptureStopped(); });
    handles[4] = videoCapture->OnRecordingStartFailed.Add(
        [this](const std::string& m) { OnVideoCaptureStartFailed(m); });
    handles[5] = videoCapture->OnRecordingStopFailed.Add(
        [this](const std::string& m) { OnVideoCaptureStopFailed(m); });
}

void VideoRecorder::Unsubscribe() {
    if (!subscribedTo) return;
    // An empty Ref means the raw pointer dangles; removing handlers through it would touch freed
    // memory.
    if (subscribedToComponent && !subscribedComponent.get()) {
        subscribedTo = nullptr;  // destroyed with its events
        return;
    }
    subscribedTo->OnRecordingStarting.Remove(handles[0]);
    subscribedTo->OnRecordingStopping.Remove(handles[1]);
    subscribedTo->OnRecordingStarted.Remove(handles[2]);
    subscribedTo->OnRecordingStopped.Remove(handles[3]);
    subscribedTo->OnRecordingStartFailed.Remove(handles[4]);
    subscribedTo->OnRecordingStopFailed.Remove(handles[5]);
    subscribedTo = nullptr;
}

void VideoRecorder::Update() {
    // The status stays Started while the ending screen waits, so that time counts too; counting
    // ends once it turns to Stopping or Canceling.
    if (status == Status::Started) recordingSeconds += engine::Time::deltaTime();
    if (videoCapture) videoCapture->Update();
}

void VideoRecorder::Show(float fadeInSeconds) {
    if (!node()->activeSelf()) node()->SetActive(true);
    if (selfVisibility) selfVisibility->HideAndFadeIn(fadeInSeconds, engine::Ease::Linear);
}

void VideoRecorder::Hide(float fadeOutSeconds) {
    if (selfVisibility) selfVisibility->FadeOut(fadeOutSeconds, engine::Ease::Linear);
}

bool VideoRecorder::IsAvailable() { return videoCapture && videoCapture->IsAvailable(); }

// Call this before a new take: StartRecording does not reset the time, so a 12 s take followed by
// a 5 s one would read 17 s. During a take it changes nothing.
void VideoRecorder::Prepare() {
    if (status == Status::Stopped || status == Status::Canceled || status == Status::Error)
        recordingSeconds = 0.0f;
}

bool VideoRecorder::IsRecording() { return videoCapture && videoCapture->IsRecording(); }

bool VideoRecorder::NodeActive() const { return node()->activeInHierarchy(); }

bool VideoRecorder::UsesWarmUpBackEnd() const {
    return dynamic_cast<Wendor::VideoCapture::Ios11BugVideoCapture*>(videoCapture) != nullptr;
}

void VideoRecorder::HideLoadingIndicator() {
    if (UsesWarmUpBackEnd() && Wendor::BackgroundWorker::instance)
        Wendor::BackgroundWorker::instance->HideLoadingScreen(false);
}

void VideoRecorder::StartRecording() {
    Logger::Write("VideoRecorder -> StartRecording");
    // Cleared before any check, so even a start that fails gives up the previous take's
    // availability.
    isRecordingAvailable = false;
    if (!IsAvailable()) {
        Error(Wendor::ResourceManager::GetString("feature_not_supported"));
        return;
    }
    if (status == Status::Stopped || status == Status::Canceled || status == Status::Error) {
        // Set before the call, because a back-end that reports at once would set Started or Error
        // inside it, and Starting would then overwrite that.
        SetStatus(Status::Starting);
        videoCapture->StartRecording();
        auto* warmUp = dynamic_cast<Wendor::VideoCapture::Ios11BugVideoCapture*>(videoCapture);
        if (warmUp && warmUp->IsWarmingUp() && Wendor::BackgroundWorker::instance)
            Wendor::BackgroundWorker::instance->ShowLoadingScreen(true, false, false);
        return;
    }
    Error("Cannot record while status is " + StatusName(status));
}

void VideoRecorder::StopRecording() {
    Logger::Write("VideoRecorder -> StopRecording");
    if (status != Status::Started) return;
    endingRoutine = StartRoutine(EndingRoutine());
}

engine::Routine VideoRecorder::EndingRoutine() {
    ShowEndingScreen();
    co_await engine::Seconds(EndingWaitSeconds());
    // The routine ends here: the stop below may report back at once and must not stop it.
    endingRoutine = 0;
    // Must precede the stop: OnVideoCaptureStopped keeps the video only if it finds Stopping.
    SetStatus(Status::Stopping);
    videoCapture->StopRecording();
}

void VideoRecorder::CancelRecording() {
    Logger::Write("VideoRecorder -> CancelRecording");
    if (status != Status::Started) return;
    // With Canceling set, the same back-end stop leads OnVideoCaptureStopped to its discarding
    // branch.
    SetStatus(Status::Canceling);
    videoCapture->StopRecording();
}

void VideoRecorder::PreviewRecordedVideo() {
    Logger::Write("VideoRecorder -> PreviewRecordedVideo");
    if (status != Status::Stopped || !videoCapture) return;
    videoCapture->ShowRecordingPreview();
}

void VideoRecorder::OnVideoCaptureStarting() { HideLoadingIndicator(); }

void VideoRecorder::OnVideoCaptureStarted() {
    Logger::Write("VideoRecorder -> OnVideoCaptureStarted");
    if (!NodeActive()) return;
    SetStatus(Status::Started);
    OnStarted();
}

void VideoRecorder::OnVideoCaptureStopped() {
    Logger::Write("VideoRecorder -> OnVideoCaptureStopped");
    if (!NodeActive()) return;
    // Also stops a pending ending routine. If the capture ends by itself during the wait, the
    // status is still Started, the take counts as canceled, and the routine must not stop the
    // capture again later.
    FinishCaptureUi();
    if (status == Status::Stopping) {
        // Flag and status are set before the event, so listeners can already ask for the preview.
        isRecordingAvailable = true;
        SetStatus(Status::Stopped);
        OnStopped();
    } else {
        SetStatus(Status::Canceled);
        OnCanceled();
        if (videoCapture) videoCapture->DiscardRecording();
    }
}

void VideoRecorder::OnVideoCaptureStartFailed(const std::string& message) {
    Logger::Write("VideoRecorder -> OnVideoCaptureStartFailed");
    // Done before the activity check, so that the loading screen does not stay up when the node is
    // inactive.
    HideLoadingIndicator();
    if (NodeActive()) Error(message);
}

void VideoRecorder::OnVideoCaptureStopFailed(const std::string& message) {
    Logger::Write("VideoRecorder -> OnVideoCaptureStopFailed");
    HideLoadingIndicator();
    if (!NodeActive()) return;
    if (videoCapture) videoCapture->DiscardRecording();
    FinishCaptureUi();
    Error(message);
}

void VideoRecorder::FinishCaptureUi() {
    if (endingRoutine) StopRoutine(endingRoutine);
    endingRoutine = 0;
    HideEndingScreen();
}

void VideoRecorder::Error(const std::string& message) {
    Logger::Write("VideoRecorder -> Error: " + message);
    SetStatus(Status::Error);
    OnError(message);
}

void VideoRecorder::SetStatus(Status next) {
    Logger::Write("VideoRecorder -> SetStatus: " + StatusName(status) + " -> " + StatusName(next));
    // Only the fake back-end makes the button usable, and only while Started; with the others it
    // stays as Start left it.
    if (dynamic_cast<Wendor::VideoCapture::FakeVideoCapture*>(videoCapture) &&
        cancelRecordingButton)
        cancelRecordingButton->interactable = next == Status::Started;
    status = next;
}

// Still true while the screen slides out, as the node is deactivated only when that tween
// completes.
bool VideoRecorder::IsEndingScreenShown() const {
    const engine::Node* n = endingScreen.get();
    return n && n->activeSelf();
}

void VideoRecorder::ShowEndingScreen() {
    Logger::Write("VideoRecorder -> ShowEndingScreen");
    engine::Node* n = endingScreen.get();
    if (!n) return;
    // A hide still under way would otherwise pull against this move and deactivate the screen at
    // its end.
    if (endingScreenTweenId) engine::Tween::Cancel(*endingScreenTweenId);
    n->SetActive(true);
    engine::Vec3 p = n->position();
    // Only y is reset, so each show slides the full distance even if the last hide was cut short.
    p.y = endingScreenHiddenPos;
    n->SetPosition(p);
    endingScreenTweenId = engine::Tween::MoveY(n, endingScreenShownPos, ENDING_SHOW_SECS)
                              .SetEase(engine::Ease::OutBounce)
                              .OnComplete([this] { endingScreenTweenId.reset(); })
                              .Start();
}

void VideoRecorder::HideEndingScreen() {
    Logger::Write("VideoRecorder -> HideEndingScreen");
    engine::Node* n = endingScreen.get();
    if (!n) return;
    if (endingScreenTweenId) engine::Tween::Cancel(*endingScreenTweenId);
    // The node may be destroyed before the tween ends, so the callback holds a Ref and checks it
    // instead of keeping the raw pointer.
    engine::Ref<engine::Node> screen = n;
    endingScreenTweenId = engine::Tween::MoveY(n, endingScreenHiddenPos, ENDING_HIDE_SECS)
                              .SetEase(engine::Ease::InSine)
                              .OnComplete([this, screen] {
                                  if (engine::Node* s = screen.get()) s->SetActive(false);
                                  endingScreenTweenId.reset();
                              })
                              .Start();
}
