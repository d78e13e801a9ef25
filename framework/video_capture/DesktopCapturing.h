#pragma once
// The capture library's calls served on the desktop by our own encoder (VideoEncoder): H.264
// and AAC in MP4 files named fileNamePrefix + local date and time + ".mp4" inside the data
// folder's folderName.
//
// Pictures: captureFrame reads the part of the texture behind the id that the video shows back
// on the main thread (the only main-thread cost) and hands it to the encoder's worker; the
// take's clock is engine time since startCapturing, so fixed-step batch takes are reproducible
// and run faster than real time.
// Sound: captureAudioChunk copies into a lock-free ring (mixer thread).
// The on-screen control: a stop button in a corner of the screen that the video does not show;
// pressing it sends OnRecordButtonClick to the node named at construction, as the library's
// control does.
// Preview: the activity's previewVideo with the finished file.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "framework/video_capture/ICapturing.h"
#include "framework/video_capture/VideoEncoder.h"

namespace Wendor::VideoCapture {

class DesktopCapturing final : public ICapturing {
public:
    static inline const std::string OVERLAY_NODE_NAME = "~CaptureOverlay";
    static inline const std::string OVERLAY_BUTTON_NAME = "StopButton";

    DesktopCapturing(int screenWidth, int screenHeight, std::string folderName,
                     std::string fileNamePrefix, std::string nodeName);
    ~DesktopCapturing() override;

    // The video encoder's name (tests ask for one that does not exist).
    std::string videoCodec = "libx264";

    void initCapturing(int videoWidth, int videoHeight, int videoFrameRate,
                       int videoBitRate) override;
    bool isExternalStorageMounted() override;
    bool startCapturing(int audioSampleRate, int audioBlockLength) override;
    void captureFrame(int textureId) override;
    void captureAudioChunk(const float* samples, int length) override;
    void showNativeUiOverlay(AndroidActivity& activity) override;
    void hideNativeUiOverlay() override;
    bool stopCapturing() override;
    bool previewRecordedVideo(AndroidActivity& activity) override;
    bool discardRecordedVideo() override;
    std::optional<std::string> getRecordedVideoFilePath() override;

    // The folder the videos go to.
    std::string folder() const;
    // The reason the last start or stop failed (for the log); empty after a success.
    const std::string& lastError() const { return error; }
    const VideoEncoder& encoder() const { return writer; }
    engine::Node* overlay() const { return overlayNode.get(); }

private:
    void PressedStop();

    std::string folderName, fileNamePrefix, nodeName;
    VideoEncoder::Settings settings;
    VideoEncoder writer;
    double startTime = 0.0;
    std::optional<std::string> recordedVideo;
    std::string error;
    std::vector<uint32_t> readBack;  // used when the texture's pixels are not kept in memory
    engine::Ref<engine::Node> overlayNode;
};

}  // namespace Wendor::VideoCapture
