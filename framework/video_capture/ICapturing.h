#pragma once
// The capture library's object, one call per entry of its call table (the names are the
// library's). A library sits behind it: on a phone the companion library reached through the
// Java bridge; on the desktop our own encoder (DesktopCapturing).
//
// Every call comes from the main thread except captureAudioChunk, which comes from the mixer
// thread, concurrently with the others: implementations accept both.
#include <optional>
#include <string>
#include <vector>

namespace Wendor::VideoCapture {

class AndroidActivity;

class ICapturing {
public:
    virtual ~ICapturing() = default;

    // "(IIII)V": encoder size, frame rate and bit rate (the unit of the rate is the library's).
    virtual void initCapturing(int videoWidth, int videoHeight, int videoFrameRate,
                               int videoBitRate) = 0;
    // "()Z": the video can be written.
    virtual bool isExternalStorageMounted() = 0;
    // "(II)Z": audio rate in Hz and block length in samples (0, 0 without sound).
    virtual bool startCapturing(int audioSampleRate, int audioBlockLength) = 0;
    // "(I)V": the native id of the texture holding the camera's rendered image.
    virtual void captureFrame(int textureId) = 0;
    // "([FI)V": the block's samples and the number of valid ones. The array is the caller's and
    // is reused after the call: the library copies what it keeps. Called on the mixer thread,
    // which must never wait: no locks, no allocation.
    virtual void captureAudioChunk(const float* samples, int length) = 0;
    // "(Landroid/content/Context;)V" and "()V": the library's on-screen control.
    virtual void showNativeUiOverlay(AndroidActivity& activity) = 0;
    virtual void hideNativeUiOverlay() = 0;
    // "()Z": true when the file was finished.
    virtual bool stopCapturing() = 0;
    // "(Landroid/app/Activity;)Z", "()Z", "()Ljava/lang/String;"
    virtual bool previewRecordedVideo(AndroidActivity& activity) = 0;
    virtual bool discardRecordedVideo() = 0;
    virtual std::optional<std::string> getRecordedVideoFilePath() = 0;
};

}  // namespace Wendor::VideoCapture
