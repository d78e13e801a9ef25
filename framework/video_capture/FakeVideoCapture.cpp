/*
 * Fires both start events, or both stop events, inside the one call, with isRecording already
 * changed before the first.
 */
#include "framework/video_capture/FakeVideoCapture.h"

namespace Wendor::VideoCapture {

void FakeVideoCapture::StartRecording() {
    isRecording = true;
    OnRecordingStarting();
    OnRecordingStarted();
}

void FakeVideoCapture::StopRecording() {
    isRecording = false;
    OnRecordingStopping();
    OnRecordingStopped();
}

}  // namespace Wendor::VideoCapture
