#pragma once
// Small queries of the Android platform.
namespace Wendor {

class AndroidUtils {
public:
    // android.os.Build.VERSION.SDK_INT; 0 when the platform cannot be asked.
    static int GetSDKLevel();
};

}  // namespace Wendor
