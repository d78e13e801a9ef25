#include "framework/video_capture/IosVideoCapture.h"

#include "engine/core/Time.h"
#include "framework/logging/Logger.h"
#include "framework/resources/ResourceManager.h"

namespace Wendor::VideoCapture {

IosVideoCapture::IosVideoCapture(IScreenRecordingPlatform& p) : platform(p) {}

IosVideoCapture::~IosVideoCapture() {
    if (!subscribed) return;
    platform.OnBeforeStart.Remove(handles[0]);
    platform.OnStarted.Remove(handles[1]);
    platform.OnStartFailed.Remove(handles[2]);
    platform.OnBeforeStop.Remove(handles[3]);
    platform.OnStopped.Remove(handles[4]);
    platform.OnStopFailed.Remove(handles[5]);
    platform.OnPreviewCompleted.Remove(handles[6]);
}

std::string IosVideoCapture::FailureMessage() {
    return ResourceManager::GetString("record_video_error") + "\n" +
           ResourceManager::GetString("try_again_later");
}

void IosVideoCapture::Subscribe() {
    if (subscribed) return;
    subscribed = true;
    handles[0] = platform.OnBeforeStart.Add([this] { BeforeStart(); });
    handles[1] = platform.OnStarted.Add([this] { Started(); });
    handles[2] = platform.OnStartFailed.Add([this](int code) { StartFailed(code); });
    handles[3] = platform.OnBeforeStop.Add([this] { BeforeStop(); });
    handles[4] = platform.OnStopped.Add([this] { Stopped(); });
    handles[5] = platform.OnStopFailed.Add([this](int code) { StopFailed(code); });
    handles[6] = platform.OnPreviewCompleted.Add([this] { platform.DiscardRecording(); });
}

void IosVideoCapture::StartRecording() {
    Subscribe();
    if (platform.IsRecording()) {
        current = State::STARTING;
        ReportStartFailed(ERROR_CODE);
        return;
    }
    platform.DiscardRecording();
    waitingStart = true;
    waitingStop = false;
    waitedSeconds = 0.0f;
    platform.StartRecording();
}

void IosVideoCapture::StopRecording() {
    Subscribe();
    waitingStop = true;
    waitedSeconds = 0.0f;
    platform.StopRecording();
}

void IosVideoCapture::ShowRecordingPreview() {
    Subscribe();
    platform.ShowPreview();
}

void IosVideoCapture::BeforeStart() {
    if (current == State::ERROR && !waitingStart) return;
    current = State::STARTING;
    OnRecordingStarting();
}

void IosVideoCapture::Started() {
    const bool expected = waitingStart;
    waitingStart = false;
    if (current == State::ERROR || !expected) {
        stopIn = STOP_AFTER_ERROR_SECS;  // too late: the take already failed
        return;
    }
    current = State::STARTED;
    OnRecordingStarted();
}

void IosVideoCapture::StartFailed(int code) {
    if (current == State::ERROR && !waitingStart) return;
    waitingStart = false;
    ReportStartFailed(code);
}

void IosVideoCapture::BeforeStop() {
    if (current == State::ERROR) return;
    current = State::STOPPING;
    OnRecordingStopping();
}

void IosVideoCapture::Stopped() {
    waitingStop = false;
    if (current == State::ERROR) return;
    current = State::STOPPED;
    OnRecordingStopped();
}

void IosVideoCapture::StopFailed(int code) {
    waitingStop = false;
    if (current == State::ERROR) return;
    ReportStopFailed(code);
}

void IosVideoCapture::ReportStartFailed(int code) {
    Logger::WriteError("IosVideoCapture -> start failed, code " + std::to_string(code));
    current = State::ERROR;
    if (platform.IsRecording()) stopIn = STOP_AFTER_ERROR_SECS;
    OnRecordingStartFailed(FailureMessage());
}

void IosVideoCapture::ReportStopFailed(int code) {
    Logger::WriteError("IosVideoCapture -> stop failed, code " + std::to_string(code));
    current = State::ERROR;
    OnRecordingStopFailed(FailureMessage());
}

void IosVideoCapture::Update() {
    const float dt = engine::Time::unscaledDeltaTime();
    if (stopIn >= 0.0f) {
        stopIn -= dt;
        if (stopIn <= 0.0f) {
            stopIn = -1.0f;
            platform.StopRecording();
        }
    }
    if (!waitingStart && !waitingStop) return;
    waitedSeconds += dt;
    if (waitedSeconds <= ANSWER_TIMEOUT_SECS) return;
    if (waitingStart) {
        waitingStart = false;
        ReportStartFailed(ERROR_CODE);
    } else {
        waitingStop = false;
        ReportStopFailed(ERROR_CODE);
    }
}

}  // namespace Wendor::VideoCapture
