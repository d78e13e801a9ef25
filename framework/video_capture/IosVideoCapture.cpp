/*
 * Turns the recorder's answers into state changes and events, with waitingStart and waitingStop
 * marking the answers still awaited. StartRecording only asks; the overrides move current along as
 * answers come, and Update sees to the delayed stop and the answer timeout.
 */
#include "framework/video_capture/IosVideoCapture.h"

#include "engine/core/Time.h"

namespace Wendor::VideoCapture {

IosVideoCapture::IosVideoCapture(IScreenRecordingPlatform& p)
    : ScreenRecorderCapture(p, "IosVideoCapture") {}

void IosVideoCapture::StartRecording() {
    if (StartFindsRecorderBusy()) return;
    BeginStart();
}

void IosVideoCapture::BeforeStart() {
    // After a failure only a start that is still awaited leads out of ERROR; a late one is
    // ignored.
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

void IosVideoCapture::Update() {
    const float dt = engine::Time::unscaledDeltaTime();
    RunDelayedStop(dt);
    CheckAnswerTimeout(dt);
}

}  // namespace Wendor::VideoCapture
