/*
 * Stands in for the Android platform on the desktop: it reports a fixed SDK level and builds
 * DesktopCapturing objects. HasMethod accepts the same names and signatures that
 * AndroidVideoCapture looks up, so the component runs its usual path here. A method added to that
 * lookup needs an entry in this table too, or its flag stays false.
 */
#include "framework/video_capture/DesktopAndroidEnvironment.h"

#include <map>

#include "framework/video_capture/DesktopCapturing.h"

namespace Wendor::VideoCapture {

// The activity starts with an empty previewVideo; a std::function must be assigned before it is
// called, or the call throws.
DesktopAndroidEnvironment::DesktopAndroidEnvironment()
    : activity(std::make_shared<AndroidActivity>()) {}

std::optional<int> DesktopAndroidEnvironment::GetStaticIntField(const std::string& className,
                                                                const std::string& field) {
    if (className == "android/os/Build$VERSION" && field == "SDK_INT") return SDK_LEVEL;
    return std::nullopt;
}

bool DesktopAndroidEnvironment::HasMethod(const std::string& name, const std::string& signature) {
    static const std::map<std::string, std::string> table = {
        {"<init>",
         "(Landroid/content/Context;IILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"},
        {"initCapturing", "(IIII)V"},
        {"isExternalStorageMounted", "()Z"},
        {"startCapturing", "(II)Z"},
        {"captureFrame", "(I)V"},
        {"captureAudioChunk", "([FI)V"},
        {"showNativeUiOverlay", "(Landroid/content/Context;)V"},
        {"hideNativeUiOverlay", "()V"},
        {"stopCapturing", "()Z"},
        {"previewRecordedVideo", "(Landroid/app/Activity;)Z"},
        {"discardRecordedVideo", "()Z"},
        {"getRecordedVideoFilePath", "()Ljava/lang/String;"},
    };
    // Both name and signature must match. The name is the map's key, so the table holds one
    // signature per name and cannot list overloads.
    auto it = table.find(name);
    return it != table.end() && it->second == signature;
}

std::unique_ptr<ICapturing> DesktopAndroidEnvironment::NewObject(AndroidActivity& /*activity*/,
                                                                 int screenWidth, int screenHeight,
                                                                 const std::string& folderName,
                                                                 const std::string& fileNamePrefix,
                                                                 const std::string& nodeName) {
    // The caller owns the new object; the activity is not used here.
    return std::make_unique<DesktopCapturing>(screenWidth, screenHeight, folderName, fileNamePrefix,
                                              nodeName);
}

}  // namespace Wendor::VideoCapture
