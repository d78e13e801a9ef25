#pragma once
// The iOS back-end for systems whose screen recorder drops the sound of the first recording
// after a long pause: before a start, when the last stop lies more than 365 days back (always
// for the first take after launch), it makes a silent warm-up recording (start, 0.2 s, stop,
// discard) and then starts the real one. A warm-up stop unanswered after 3 s, or failed, is
// retried with a new warm-up, at most 5 times, then reported as a stop failure. The warm-up
// raises no events; the recorder shows its loading indicator meanwhile (IsWarmingUp).
// Otherwise it behaves as IosVideoCapture (20 s answers, -5800, the delayed stop after errors).
#include <cstdint>
#include <functional>

#include "framework/video_capture/ScreenRecorderCapture.h"

namespace Wendor::VideoCapture {

class Ios11BugVideoCapture final : public ScreenRecorderCapture {
public:
    enum class State {
        FAKE_STARTING = 0,
        FAKE_STOPPING = 1,
        FAKE_STARTED = 2,
        STOPPED = 3,
        STARTING = 4,
        STARTED = 5,
        STOPPING = 6,
        ERROR = 7
    };
    static constexpr float WARM_UP_RECORD_SECS = 0.2f;
    static constexpr float WARM_UP_STOP_TIMEOUT_SECS = 3.0f;
    static constexpr int WARM_UP_MAX_RETRIES = 5;
    static constexpr int64_t WARM_UP_AFTER_MS = 31'536'000'000LL;  // 365 days

    // `nowMs`: wall-clock milliseconds (tests pass their own clock).
    explicit Ios11BugVideoCapture(IScreenRecordingPlatform& platform,
                                  std::function<int64_t()> nowMs = {});

    State state() const { return current; }
    // The warm-up recording runs (the loading indicator shows meanwhile).
    bool IsWarmingUp() const {
        return current == State::FAKE_STARTING || current == State::FAKE_STARTED ||
               current == State::FAKE_STOPPING;
    }
    int warmUpRetries() const { return retries; }

    bool IsRecording() override { return current == State::STARTED; }
    void StartRecording() override;
    void Update() override;

private:
    void BeginWarmUp();
    void BeginRealStart();
    void WarmUpStopFailed();
    void BeforeStart() override;
    void Started() override;
    void BeforeStop() override;
    void Stopped() override;
    void StopFailed(int code) override;
    void EnterError() override { current = State::ERROR; }
    bool InError() const override { return current == State::ERROR; }
    void EnterStarting() override { current = State::STARTING; }

    std::function<int64_t()> clock;
    State current = State::STOPPED;
    int64_t lastStopMs = 0;
    int retries = 0;
    float warmUpSeconds = 0.0f;
};

}  // namespace Wendor::VideoCapture
