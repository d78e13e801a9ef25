#pragma once
// A screen recorder that does what it is told: each call is logged, and the answers come when
// the script says (at once, or later through the Confirm/Fail calls), so every timing the real
// platform shows can be replayed.
#include <string>
#include <vector>

#include "framework/video_capture/IScreenRecordingPlatform.h"

namespace Wendor::VideoCapture {

class ScriptedScreenRecordingPlatform final : public IScreenRecordingPlatform {
public:
    enum class Answer { Confirm, Fail, Later };  // Later: nothing until the script calls

    bool available = true;
    bool recording = false;
    Answer startAnswer = Answer::Confirm;
    Answer stopAnswer = Answer::Confirm;
    int failCode = -5807;
    std::vector<std::string> calls;  // "start", "stop", "discard", "preview"

    bool IsAvailable() override { return available; }
    bool IsRecording() override { return recording; }
    void StartRecording() override;
    void StopRecording() override;
    void DiscardRecording() override { calls.push_back("discard"); }
    void ShowPreview() override { calls.push_back("preview"); }

    // Answers a call that was left for later.
    void ConfirmStart();
    void FailStart(int code);
    void ConfirmStop();
    void FailStop(int code);
    void CompletePreview() { OnPreviewCompleted(); }

    int Count(const std::string& call) const;
};

}  // namespace Wendor::VideoCapture
