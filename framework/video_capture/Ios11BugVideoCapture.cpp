/*
 * Runs a start in one or two passes over the same recorder: a short silent recording when the last
 * stop is long ago, then the real one. The recorder's answers reach the same overrides in both
 * passes, and current tells them apart, so the warm-up states hold back the events that the real
 * pass raises. Update drives what no answer triggers: the warm-up's stop, its timeout and the
 * delayed stop.
 */
#include "framework/video_capture/Ios11BugVideoCapture.h"

#include <chrono>
#include <string>

#include "engine/core/Time.h"
#include "framework/logging/Logger.h"

namespace Wendor::VideoCapture {

Ios11BugVideoCapture::Ios11BugVideoCapture(IScreenRecordingPlatform& p,
                                           std::function<int64_t()> nowMs)
    : ScreenRecorderCapture(p, "Ios11BugVideoCapture"), clock(std::move(nowMs)) {
    if (!clock)
        clock = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
}

void Ios11BugVideoCapture::StartRecording() {
    if (StartFindsRecorderBusy()) return;
    // lastStopMs starts at 0, so on the system clock the first start warms up. Retries are counted
    // per start, so they are reset here and not in BeginWarmUp, which each retry calls.
    if (clock() - lastStopMs > WARM_UP_AFTER_MS) {
        retries = 0;
        BeginWarmUp();
    } else {
        BeginRealStart();
    }
}

void Ios11BugVideoCapture::BeginWarmUp() {
    current = State::FAKE_STARTING;
    BeginStart();
}

void Ios11BugVideoCapture::BeginRealStart() {
    // Leaves the warm-up states first, so that BeforeStart no longer returns early and the
    // starting event is raised.
    current = State::STOPPED;
    BeginStart();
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
    // A late or unasked start belongs to no take, so it is given a delayed stop instead of a
    // started event.
    if (current == State::ERROR || !expected) {
        stopIn = STOP_AFTER_ERROR_SECS;
        return;
    }
    current = State::STARTED;
    OnRecordingStarted();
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
    if (current == State::FAKE_STOPPING) {
        WarmUpStopFailed();
        return;
    }
    ScreenRecorderCapture::StopFailed(code);
}

void Ios11BugVideoCapture::WarmUpStopFailed() {
    waitingStop = false;
    // Five retries after the first attempt make at most six warm-ups for one start.
    if (retries < WARM_UP_MAX_RETRIES) {
        ++retries;
        Logger::WriteWarning("Ios11BugVideoCapture -> warm-up stop failed, retry " +
                             std::to_string(retries));
        BeginWarmUp();
        return;
    }
    ReportStopFailed(ERROR_CODE);
}

void Ios11BugVideoCapture::Update() {
    const float dt = engine::Time::unscaledDeltaTime();
    RunDelayedStop(dt);
    if (current == State::FAKE_STARTED) {
        warmUpSeconds += dt;
        if (warmUpSeconds >= WARM_UP_RECORD_SECS) {
            // State and wait are set before the call, so an answer given inside StopRecording is
            // already taken as the warm-up's.
            current = State::FAKE_STOPPING;
            waitingStop = true;
            waitedSeconds = 0.0f;
            platform.StopRecording();
        }
        return;
    }
    if (current == State::FAKE_STOPPING) {
        if (!Waiting()) return;
        waitedSeconds += dt;
        if (waitedSeconds > WARM_UP_STOP_TIMEOUT_SECS) WarmUpStopFailed();
        return;
    }
    CheckAnswerTimeout(dt);
}

}  // namespace Wendor::VideoCapture
