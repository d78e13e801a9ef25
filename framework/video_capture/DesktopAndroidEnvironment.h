#pragma once
// The Android side as the desktop serves it: a recent API level, an activity whose preview
// callback the app sets, and the capture library class backed by DesktopCapturing.
#include <memory>

#include "framework/video_capture/AndroidEnvironment.h"

namespace Wendor::VideoCapture {

class DesktopAndroidEnvironment : public IAndroidEnvironment, public ICapturingClass {
public:
    static constexpr int SDK_LEVEL = 33;

    DesktopAndroidEnvironment();

    std::shared_ptr<AndroidActivity> activity;  // never null

    // IAndroidEnvironment
    std::optional<int> GetStaticIntField(const std::string& className,
                                         const std::string& field) override;
    std::shared_ptr<AndroidActivity> GetCurrentActivity() override { return activity; }
    ICapturingClass* FindCapturingClass() override { return this; }

    // ICapturingClass
    bool HasMethod(const std::string& name, const std::string& signature) override;
    std::unique_ptr<ICapturing> NewObject(AndroidActivity& activity, int screenWidth,
                                          int screenHeight, const std::string& folderName,
                                          const std::string& fileNamePrefix,
                                          const std::string& nodeName) override;
};

}  // namespace Wendor::VideoCapture
