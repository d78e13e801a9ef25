#pragma once
// What both iOS back-ends share in driving the phone's screen recorder: the subscription to its
// events (once, on the first call; the preview's end discards the recording), a start or stop
// that waits for the recorder's answer and fails with code -5800 after 20 s without one, the
// failure reports with their two-line message, and the recorder stop 0.2 s after an error that
// left it recording.
//
// A back-end derives from it, keeps its own states and answers the recorder's events.
#include <string>

#include "framework/video_capture/IScreenRecordingPlatform.h"
#include "framework/video_capture/IVideoCapture.h"

namespace Wendor::VideoCapture {

class ScreenRecorderCapture : public IVideoCapture {
public:
    static constexpr int ERROR_CODE = -5800;
    static constexpr float ANSWER_TIMEOUT_SECS = 20.0f;
    static constexpr float STOP_AFTER_ERROR_SECS = 0.2f;

    ~ScreenRecorderCapture() override;

    bool IsAvailable() override { return platform.IsAvailable(); }
    void StopRecording() override;
    void ShowRecordingPreview() override;
    void DiscardRecording() override { platform.DiscardRecording(); }
    std::optional<std::string> GetVideoFilePath() override { return std::nullopt; }

    // "record_video_error" and "try_again_later" on two lines.
    static std::string FailureMessage();

protected:
    // `logName` heads the error log lines of the failures.
    ScreenRecorderCapture(IScreenRecordingPlatform& platform, std::string logName);

    // The recorder's events.
    virtual void BeforeStart() = 0;
    virtual void Started() = 0;
    virtual void BeforeStop() = 0;
    virtual void Stopped() = 0;
    // Reported unless the back-end is in ERROR without waiting for a start.
    void StartFailed(int code);
    // Reported unless the back-end is in ERROR.
    virtual void StopFailed(int code);
    // The back-end's own states: entering ERROR, being in it, and STARTING.
    virtual void EnterError() = 0;
    virtual bool InError() const = 0;
    virtual void EnterStarting() = 0;

    void Subscribe();
    // Subscribes; when the recorder already records, the start fails at once (true).
    bool StartFindsRecorderBusy();
    // Discards the previous recording and starts the recorder, waiting for its answer.
    void BeginStart();
    void ReportStartFailed(int code);
    void ReportStopFailed(int code);
    // Update's parts: the delayed recorder stop, and the 20 s wait for an answer.
    void RunDelayedStop(float dt);
    void CheckAnswerTimeout(float dt);
    bool Waiting() const { return waitingStart || waitingStop; }

    IScreenRecordingPlatform& platform;
    bool waitingStart = false, waitingStop = false;
    float waitedSeconds = 0.0f;
    float stopIn = -1.0f;  // seconds until the delayed recorder stop; negative: none

private:
    std::string logName;
    bool subscribed = false;
    engine::EventHandle handles[7] = {};
};

}  // namespace Wendor::VideoCapture
