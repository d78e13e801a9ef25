#pragma once
// A back-end for trying the take without recording anything: every start and stop succeeds at
// once.
#include "framework/video_capture/IVideoCapture.h"

namespace Wendor::VideoCapture {

class FakeVideoCapture final : public IVideoCapture {
public:
    bool isRecording = false;

    bool IsAvailable() override { return true; }
    bool IsRecording() override { return isRecording; }
    void StartRecording() override;
    // Fires stopping and stopped even when not recording.
    void StopRecording() override;
    void ShowRecordingPreview() override {}
    void DiscardRecording() override {}
    std::optional<std::string> GetVideoFilePath() override { return std::nullopt; }
    void Update() override {}
};

}  // namespace Wendor::VideoCapture
