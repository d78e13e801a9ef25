#include "framework/video_capture/Ios11BugVideoCapture.h"

#include <chrono>

#include "engine/core/Time.h"
#include "framework/logging/Logger.h"
#include "framework/video_capture/IosVideoCapture.h"

namespace Wendor::VideoCapture {

Ios11BugVideoCapture::Ios11BugVideoCapture(IScreenRecordingPlatform& p,
                                           std::function<int64_t()> nowMs)
    : platform(p), clock(std::move(nowMs)) {
    if (!clock)
        clock = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
}

Ios11BugVideoCapture::~Ios11BugVideoCapture() {
    if (!subscribed) return;
    platform.OnBeforeStart.Remove(handles[0]);
    platform.OnStarted.Remove(handles[1]);
    platform.OnStartFailed.Remove(handles[2]);
    platform.OnBeforeStop.Remove(handles[3]);
    platform.OnStopped.Remove(handles[4]);
    platform.OnStopFailed.Remove(handles[5]);
    platform.OnPreviewCompleted.Remove(handles[6]);
}

void Ios11BugVideoCapture::Subscribe() {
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

void Ios11BugVideoCapture::StartRecording() {
    Subscribe();
    if (platform.IsRecording()) {
        current = State::STARTING;
        ReportStartFailed(ERROR_CODE);
        return;
    }
    if (clock() - lastStopMs > WARM_UP_AFTER_MS) {
        retries = 0;
        BeginWarmUp();
    } else {
        BeginRealStart();
    }
}

void Ios11BugVideoCapture::BeginWarmUp() {
    current = State::FAKE_STARTING;
    platform.DiscardRecording();
    waitingStart = true;
    waitingStop = false;
    waitedSeconds = 0.0f;
    platform.StartRecording();
}

void Ios11BugVideoCapture::BeginRealStart() {
    current = State::STOPPED;
    platform.DiscardRecording();
    waitingStart = true;
    waitingStop = false;
    waitedSeconds = 0.0f;
    platform.StartRecording();
}

void Ios11BugVideoCapture::StopRecording() {
    Subscribe();
    waitingStop = true;
    waitedSeconds = 0.0f;
    platform.StopRecording();
}

void Ios11BugVideoCapture::ShowRecordingPreview() {
    Subscribe();
    platform.ShowPreview();
}

void Ios11BugVideoCapture::BeforeStart() {
    if (IsWarmingUp()) return;
    if (current == State::ERROR && !waitingStart) return;
    current = State::STARTING;
    OnRecordingStarting();
}

void Ios11BugVideoCapture::Started() {
    const bool expected = waitingStart;
    waitingStart = false;
    if (current == State::FAKE_STARTING && expected) {
        current = State::FAKE_STARTED;
        warmUpSeconds = 0.0f;
        return;
    }
    if (current == State::ERROR || !expected) {
        stopIn = STOP_AFTER_ERROR_SECS;
        return;
    }
    current = State::STARTED;
    OnRecordingStarted();
}

void Ios11BugVideoCapture::StartFailed(int code) {
    if (current == State::ERROR && !waitingStart) return;
    waitingStart = false;
    ReportStartFailed(code);
}

void Ios11BugVideoCapture::BeforeStop() {
    if (IsWarmingUp() || current == State::ERROR) return;
    current = State::STOPPING;
    OnRecordingStopping();
}

void Ios11BugVideoCapture::Stopped() {
    waitingStop = false;
    if (current == State::FAKE_STOPPING) {
        BeginRealStart();  // discards the warm-up recording first
        return;
    }
    if (current == State::ERROR || IsWarmingUp()) return;
    current = State::STOPPED;
    lastStopMs = clock();
    OnRecordingStopped();
}

void Ios11BugVideoCapture::StopFailed(int code) {
    waitingStop = false;
    if (current == State::FAKE_STOPPING) {
        WarmUpStopFailed();
        return;
    }
    if (current == State::ERROR) return;
    ReportStopFailed(code);
}

void Ios11BugVideoCapture::WarmUpStopFailed() {
    waitingStop = false;
    if (retries < WARM_UP_MAX_RETRIES) {
        ++retries;
        Logger::WriteWarning("Ios11BugVideoCapture -> warm-up stop failed, retry " +
                             std::to_string(retries));
        BeginWarmUp();
        return;
    }
    ReportStopFailed(ERROR_CODE);
}

void Ios11BugVideoCapture::ReportStartFailed(int code) {
    Logger::WriteError("Ios11BugVideoCapture -> start failed, code " + std::to_string(code));
    current = State::ERROR;
    if (platform.IsRecording()) stopIn = STOP_AFTER_ERROR_SECS;
    OnRecordingStartFailed(IosVideoCapture::FailureMessage());
}

void Ios11BugVideoCapture::ReportStopFailed(int code) {
    Logger::WriteError("Ios11BugVideoCapture -> stop failed, code " + std::to_string(code));
    current = State::ERROR;
    OnRecordingStopFailed(IosVideoCapture::FailureMessage());
}

void Ios11BugVideoCapture::Update() {
    const float dt = engine::Time::unscaledDeltaTime();
    if (stopIn >= 0.0f) {
        stopIn -= dt;
        if (stopIn <= 0.0f) {
            stopIn = -1.0f;
            platform.StopRecording();
        }
    }
    if (current == State::FAKE_STARTED) {
        warmUpSeconds += dt;
        if (warmUpSeconds >= WARM_UP_RECORD_SECS) {
            current = State::FAKE_STOPPING;
            waitingStop = true;
            waitedSeconds = 0.0f;
            platform.StopRecording();
        }
        return;
    }
    if (!waitingStart && !waitingStop) return;
    waitedSeconds += dt;
    if (current == State::FAKE_STOPPING) {
        if (waitedSeconds > WARM_UP_STOP_TIMEOUT_SECS) WarmUpStopFailed();
        return;
    }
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
