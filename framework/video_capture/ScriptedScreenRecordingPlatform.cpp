/*
 * Plays a recorder from a script: a start or stop is logged, announced by its "before" event and
 * then answered within the same call, unless its answer is Later.
 */
#include "framework/video_capture/ScriptedScreenRecordingPlatform.h"

#include <algorithm>

namespace Wendor::VideoCapture {

void ScriptedScreenRecordingPlatform::StartRecording() {
    calls.push_back("start");
    OnBeforeStart();
    if (startAnswer == Answer::Confirm)
        ConfirmStart();
    else if (startAnswer == Answer::Fail)
        FailStart(failCode);
}

void ScriptedScreenRecordingPlatform::StopRecording() {
    calls.push_back("stop");
    OnBeforeStop();
    if (stopAnswer == Answer::Confirm)
        ConfirmStop();
    else if (stopAnswer == Answer::Fail)
        FailStop(failCode);
}

// The flag changes before the event, so a handler that asks IsRecording gets the new state. The
// Fail calls leave the flag as it was.
void ScriptedScreenRecordingPlatform::ConfirmStart() {
    recording = true;
    OnStarted();
}

void ScriptedScreenRecordingPlatform::FailStart(int code) { OnStartFailed(code); }

void ScriptedScreenRecordingPlatform::ConfirmStop() {
    recording = false;
    OnStopped();
}

void ScriptedScreenRecordingPlatform::FailStop(int code) { OnStopFailed(code); }

int ScriptedScreenRecordingPlatform::Count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

}  // namespace Wendor::VideoCapture
