#pragma once
// The phone's own screen recorder, as the iOS back-ends drive it: start, stop, discard, preview,
// and the events it answers with (on the main thread, at any later time). The recorder keeps the
// file itself. Served by the platform on a phone; ScriptedScreenRecordingPlatform in tests.
#include "engine/core/Event.h"

namespace Wendor::VideoCapture {

class IScreenRecordingPlatform {
public:
    virtual ~IScreenRecordingPlatform() = default;

    virtual bool IsAvailable() = 0;
    virtual bool IsRecording() = 0;
    virtual void StartRecording() = 0;
    virtual void StopRecording() = 0;
    virtual void DiscardRecording() = 0;
    virtual void ShowPreview() = 0;

    engine::Event<> OnBeforeStart;
    engine::Event<> OnStarted;
    engine::Event<int> OnStartFailed;  // error code
    engine::Event<> OnBeforeStop;
    engine::Event<> OnStopped;
    engine::Event<int> OnStopFailed;
    engine::Event<> OnPreviewCompleted;
};

}  // namespace Wendor::VideoCapture
