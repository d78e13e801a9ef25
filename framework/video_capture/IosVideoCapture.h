#pragma once
// The iOS back-end: drives the phone's screen recorder, which keeps the file and offers its own
// preview (the preview's end discards the recording).
//
// Starts and stops wait for the recorder's answer; with no answer for more than 20 s the wait
// ends as a failure with code -5800, as it does when a start finds the recorder already busy. A
// start confirmed after a failure, or a failure while the recorder records, is followed by a
// recorder stop 0.2 s later, so nothing keeps recording unseen. After ERROR only a new start is
// listened to.
#include "framework/video_capture/ScreenRecorderCapture.h"

namespace Wendor::VideoCapture {

class IosVideoCapture final : public ScreenRecorderCapture {
public:
    enum class State { STOPPED = 0, STARTING = 1, STARTED = 2, STOPPING = 3, ERROR = 4 };

    explicit IosVideoCapture(IScreenRecordingPlatform& platform);

    State state() const { return current; }

    bool IsRecording() override { return current == State::STARTED; }
    void StartRecording() override;
    void Update() override;

private:
    void BeforeStart() override;
    void Started() override;
    void BeforeStop() override;
    void Stopped() override;
    void EnterError() override { current = State::ERROR; }
    bool InError() const override { return current == State::ERROR; }
    void EnterStarting() override { current = State::STARTING; }

    State current = State::STOPPED;
};

}  // namespace Wendor::VideoCapture
