/*
 * Turns the recorder's events, or their absence, into failure reports for a deriving back-end.
 * BeginStart and StopRecording raise a wait flag and call the recorder; a failure event or
 * CheckAnswerTimeout lowers it here, while a successful answer is left to the deriving class's
 * Started and Stopped. Both failure paths put the back-end in its error state before listeners are
 * told. RunDelayedStop and CheckAnswerTimeout measure time only by the seconds passed to them, so
 * both need regular calls.
 */
#include "framework/video_capture/ScreenRecorderCapture.h"

#include "framework/logging/Logger.h"
#include "framework/resources/ResourceManager.h"

namespace Wendor::VideoCapture {

ScreenRecorderCapture::ScreenRecorderCapture(IScreenRecordingPlatform& p, std::string name)
    : platform(p), logName(std::move(name)) {}

// The handlers capture this, so they must leave the recorder before the object goes. Each index
// has to match the event it was filled from in Subscribe.
ScreenRecorderCapture::~ScreenRecorderCapture() {
    if (!subscribed) return;
    platform.OnBeforeStart.Remove(handles[0]);
    platform.OnStarted.Remove(handles[1]);
    platform.OnStartFailed.Remove(handles[2]);
    platform.OnBeforeStop.Remove(handles[3]);
    platform.OnStopped.Remove(handles[4]);
    platform.OnStopFailed.Remove(handles[5]);
    platform.OnPreviewCompleted.Remove(handles[6]);
}

std::string ScreenRecorderCapture::FailureMessage() {
    return ResourceManager::GetString("record_video_error") + "\n" +
           ResourceManager::GetString("try_again_later");
}

void ScreenRecorderCapture::Subscribe() {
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

bool ScreenRecorderCapture::StartFindsRecorderBusy() {
    Subscribe();
    if (!platform.IsRecording()) return false;
    EnterStarting();
    ReportStartFailed(ERROR_CODE);
    return true;
}

void ScreenRecorderCapture::BeginStart() {
    platform.DiscardRecording();
    // Set before StartRecording, because a recorder may answer inside that call; set afterwards,
    // an answered start would still count as waiting.
    waitingStart = true;
    waitingStop = false;
    waitedSeconds = 0.0f;
    platform.StartRecording();
}

void ScreenRecorderCapture::StopRecording() {
    Subscribe();
    waitingStop = true;
    waitedSeconds = 0.0f;
    platform.StopRecording();
}

void ScreenRecorderCapture::ShowRecordingPreview() {
    Subscribe();
    platform.ShowPreview();
}

void ScreenRecorderCapture::StartFailed(int code) {
    // A late answer to a start already reported as failed is dropped, while a new start made from
    // the error state still has waitingStart set and is reported.
    if (InError() && !waitingStart) return;
    waitingStart = false;
    ReportStartFailed(code);
}

void ScreenRecorderCapture::StopFailed(int code) {
    // Cleared even in the error state, or the timeout would later act on a stop that has been
    // answered.
    waitingStop = false;
    if (InError()) return;
    ReportStopFailed(code);
}

void ScreenRecorderCapture::ReportStartFailed(int code) {
    Logger::WriteError(logName + " -> start failed, code " + std::to_string(code));
    EnterError();
    if (platform.IsRecording()) stopIn = STOP_AFTER_ERROR_SECS;
    OnRecordingStartFailed(FailureMessage());
}

void ScreenRecorderCapture::ReportStopFailed(int code) {
    Logger::WriteError(logName + " -> stop failed, code " + std::to_string(code));
    EnterError();
    OnRecordingStopFailed(FailureMessage());
}

void ScreenRecorderCapture::RunDelayedStop(float dt) {
    if (stopIn < 0.0f) return;
    stopIn -= dt;
    if (stopIn <= 0.0f) {
        // Cleared first, so the stop is sent once. The call goes straight to the recorder and
        // opens no wait for an answer. With dt 0.1 the 0.2 s run out on the second call.
        stopIn = -1.0f;
        platform.StopRecording();
    }
}

void ScreenRecorderCapture::CheckAnswerTimeout(float dt) {
    if (!Waiting()) return;
    waitedSeconds += dt;
    // Exactly 20 s still waits: steps of 0.5 s reach it on the 40th call and fail on the 41st.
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
