#pragma once
// What the Android back-end reaches through the Java bridge: static fields of platform classes,
// the current activity, and the capture library's class. A phone build serves it with the Java
// native interface; the desktop serves it with DesktopAndroidEnvironment; tests script it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/video_capture/ICapturing.h"

namespace Wendor::VideoCapture {

// The app's current activity as the capture library uses it.
class AndroidActivity {
public:
    // Opens the platform's preview of a finished video; false when there is none to open.
    std::function<bool(const std::string& videoPath)> previewVideo;
};

// The library class: method lookup by name and signature, and construction.
class ICapturingClass {
public:
    virtual ~ICapturingClass() = default;
    virtual bool HasMethod(const std::string& name, const std::string& signature) = 0;
    // "(Landroid/content/Context;IILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
    // null when construction fails. The library sends OnRecordButtonClick to the node by name.
    virtual std::unique_ptr<ICapturing> NewObject(AndroidActivity& activity, int screenWidth,
                                                  int screenHeight, const std::string& folderName,
                                                  const std::string& fileNamePrefix,
                                                  const std::string& nodeName) = 0;
};

class IAndroidEnvironment {
public:
    virtual ~IAndroidEnvironment() = default;
    // A static int field ("android/os/Build$VERSION", "SDK_INT"); nullopt when missing.
    virtual std::optional<int> GetStaticIntField(const std::string& className,
                                                 const std::string& field) = 0;
    // The player class's "currentActivity"; throws std::runtime_error when there is none.
    virtual std::shared_ptr<AndroidActivity> GetCurrentActivity() = 0;
    // The capture library's class; null when it is not there.
    virtual ICapturingClass* FindCapturingClass() = 0;

    // The environment in use (null: none, every Android call finds nothing).
    static IAndroidEnvironment* Current() { return current; }
    static void SetCurrent(IAndroidEnvironment* environment) { current = environment; }

private:
    static inline IAndroidEnvironment* current = nullptr;
};

}  // namespace Wendor::VideoCapture
