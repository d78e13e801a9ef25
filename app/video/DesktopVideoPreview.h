#pragma once
// The desktop's side of the capture library's world: the environment the Android back-end talks
// to (DesktopAndroidEnvironment), and the "platform preview" of a finished take, which here is
// VideoPreviewScene opened over the current screen. When the user deletes the video there, the
// caller's part is done here: the file goes.
#include <string>

#include "framework/video_capture/DesktopAndroidEnvironment.h"

class DesktopVideoPreview {
public:
    // Makes the desktop environment current (once per process) and returns it.
    static Wendor::VideoCapture::DesktopAndroidEnvironment& Install();

    // Opens the preview of `videoPath` over the current screen; false when there is no preview
    // screen or navigator.
    static bool Open(const std::string& videoPath);
};
