#pragma once
// The iOS back-end: drives the phone's screen recorder, which keeps the file and offers its own
// preview (the preview's end discards the recording).
//
// Starts and stops wait for the recorder's answer; with no answer for more than 20 s the wait
// ends as a failure with code -5800, as it does when a start finds the recorder already busy. A
// start confirmed after a failure, or a failure while the recorder records, is followed by a
// recorder stop 0.2 s later, so nothing keeps recording unseen. After ERROR only a new start is
// listened to.
#include <string>

#include "framework/video_capture/IScreenRecordingPlatform.h"
#include "framework/video_capture/IVideoCapture.h"

namespace Wendor::VideoCapture {

class IosVideoCapture final : public IVideoCapture {
public:
    enum class State { STOPPED = 0, STARTING = 1, STARTED = 2, STOPPING = 3, ERROR = 4 };
    static constexpr int ERROR_CODE = -5800;
    static constexpr float ANSWER_TIMEOUT_SECS = 20.0f;
    static constexpr float STOP_AFTER_ERROR_SECS = 0.2f;

    explicit IosVideoCapture(IScreenRecordingPlatform& platform);
    ~IosVideoCapture() override;

    State state() const { return current; }

    bool IsAvailable() override { return platform.IsAvailable(); }
    bool IsRecording() override { return current == State::STARTED; }
    void StartRecording() override;
    void StopRecording() override;
    void ShowRecordingPreview() override;
    void DiscardRecording() override { platform.DiscardRecording(); }
    std::optional<std::string> GetVideoFilePath() override { return std::nullopt; }
    void Update() override;

    // "record_video_error" and "try_again_later" on two lines.
    static std::string FailureMessage();

private:
    void Subscribe();
    void BeforeStart();
    void Started();
    void StartFailed(int code);
    void BeforeStop();
    void Stopped();
    void StopFailed(int code);
    void ReportStartFailed(int code);
    void ReportStopFailed(int code);

    IScreenRecordingPlatform& platform;
    State current = State::STOPPED;
    bool subscribed = false;
    engine::EventHandle handles[7] = {};
    bool waitingStart = false, waitingStop = false;
    float waitedSeconds = 0.0f;
    float stopIn = -1.0f;  // seconds until the delayed recorder stop; negative: none
};

}  // namespace Wendor::VideoCapture
