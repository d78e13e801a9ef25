#pragma once
// A video capture back-end as the video recorder sees it: start and stop a capture of what the
// main camera shows with the processed sound, preview or discard the last video.
//
// Events fire synchronously on the main thread; a back-end may fire several of them inside one
// call (starting, then started or start failed, before StartRecording returns).
#include <optional>
#include <string>

#include "engine/core/Event.h"

namespace Wendor::VideoCapture {

class IVideoCapture {
public:
    virtual ~IVideoCapture() = default;

    engine::Event<> OnRecordingStarting;                       // a start is under way
    engine::Event<> OnRecordingStopping;                       // a stop is under way
    engine::Event<> OnRecordingStarted;                        // capture runs
    engine::Event<> OnRecordingStopped;                        // file complete (or discarded)
    engine::Event<const std::string&> OnRecordingStartFailed;  // a user-readable message
    engine::Event<const std::string&> OnRecordingStopFailed;

    virtual bool IsAvailable() = 0;
    virtual bool IsRecording() = 0;
    virtual void StartRecording() = 0;
    virtual void StopRecording() = 0;
    virtual void ShowRecordingPreview() = 0;
    virtual void DiscardRecording() = 0;
    virtual std::optional<std::string> GetVideoFilePath() = 0;
    virtual void Update() = 0;  // once per frame, from the recorder
};

}  // namespace Wendor::VideoCapture
