/*
 * Reads the SDK level through the current environment; a missing environment and a missing field
 * both give 0.
 */
#include "framework/video_capture/AndroidUtils.h"

#include "framework/video_capture/AndroidEnvironment.h"

namespace Wendor {

int AndroidUtils::GetSDKLevel() {
    auto* env = VideoCapture::IAndroidEnvironment::Current();
    if (!env) return 0;
    return env->GetStaticIntField("android/os/Build$VERSION", "SDK_INT").value_or(0);
}

}  // namespace Wendor
