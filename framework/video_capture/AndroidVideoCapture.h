#pragma once
// The Android capture back-end: a component on the main camera's node that hands every due
// camera picture (as a texture id) and every mixed audio block to the capture library, which
// encodes the video, shows its on-screen control during a take and offers its preview.
//
// Set-up runs on the component's first frame (a routine): wait one frame, take the current
// activity, look up the library class and its methods, construct the capture object. Without an
// object every start fails with "record_video_error".
//
// Frames: after each rendered frame, while running, the picture is passed when it is due
// (nextCaptureTime counts from the capture moment, so at 30 fps on a 60 Hz display every second
// frame goes). Audio: the audio source's blocks arrive on the mixer thread and go straight to the
// library, which copies them (nothing is allocated on the mixer thread). isRunning is set before
// the audio callback is registered and cleared before it is unregistered.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "framework/video_capture/AndroidEnvironment.h"
#include "framework/video_capture/IAudioDataSource.h"
#include "framework/video_capture/IVideoCapture.h"

namespace engine {
template <class C>
class Fields;
}

namespace Wendor::VideoCapture {

class AndroidVideoCapture : public engine::Component, public IVideoCapture {
public:
    static inline const std::string CAPTURING_CLASS = "com/wendor/capturing/Capturing";

    // Authored settings
    engine::Ref<engine::Node> audioDataSourceNode;
    int videoWidth = 480;
    int videoHeight = 360;
    int videoFrameRate = 30;
    int videoBitRate = 320;
    std::string folderName = "VideoCaptures";
    std::string fileNamePrefix = "game_capturing-";

    static void Describe(engine::Fields<AndroidVideoCapture>& f);

    // IVideoCapture
    bool IsAvailable() override;
    bool IsRecording() override { return isRunning.load(); }
    void StartRecording() override { StartCapturing(); }
    void StopRecording() override { StopCapturing(); }
    void ShowRecordingPreview() override;
    void DiscardRecording() override;
    std::optional<std::string> GetVideoFilePath() override;
    void Update() override {}

    // The library's message when the user presses its on-screen control (the text is ignored).
    void OnRecordButtonClick(const std::string& androidMessage);

    bool StartCapturing();
    void StopCapturing();

    // State, for the screens and tests
    bool HasCapturingObject() const { return capturingObject != nullptr; }
    float startTime = 0.0f;        // engine time when the capture started
    float nextCaptureTime = 0.0f;  // seconds since startTime

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Routine Initialize();
    void OnFrameRendered();
    void CaptureAudioChunk(const float* samples, int length);

    // Method identifiers, class-wide: looked up once for a library class.
    struct Methods {
        const ICapturingClass* lookedUpIn = nullptr;
        bool constructor = false, initCapturing = false, isExternalStorageMounted = false,
             startCapturing = false, captureFrame = false, captureAudioChunk = false,
             showNativeUiOverlay = false, hideNativeUiOverlay = false, stopCapturing = false,
             previewRecordedVideo = false, discardRecordedVideo = false,
             getRecordedVideoFilePath = false;
    };
    static Methods methods;

    std::unique_ptr<ICapturing> capturingObject;
    std::atomic<bool> isRunning{false};
    std::shared_ptr<AndroidActivity> activity;
    IAudioDataSource* audioDataSource = nullptr;
    engine::EventHandle audioHandle = 0;
    uint64_t frameSystem = 0;
};

}  // namespace Wendor::VideoCapture
