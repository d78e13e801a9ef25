#pragma once
// Conversions between pixels, density-independent pixels (dp, 160 per inch) and world units of
// an orthographic camera (orthographic size o = half the visible height in world units, aspect
// r = width / height). nearest() rounds halves to the even neighbour.
//
//   ScreenHeightUnits(cam) = 2 o          ScreenWidthUnits(cam) = 2 o r
//   ConvertDpToPx(dp)      = nearest(dpi dp / 160)      ConvertPxToDp(px) = 160 / dpi px
//   ConvertUnitsToPx(u)    = nearest(NativeHeightPx / (2 o) u)
//   ConvertPxToUnits(px)   = 2 o / NativeHeightPx px
// The density is the platform's, or fallbackScreenDPI when it reports none. NativeHeightPx is
// the ScreenManager's recorded native height (the current height without a manager). A null
// camera means the main camera; std::logic_error when there is none.
#include <string>

namespace engine {
class Camera;
}

namespace Wendor {

class ScreenUtils {
public:
    static constexpr float fallbackScreenDPI = 96.0f;

    static float ScreenHeightUnits(const engine::Camera* camera = nullptr);
    static float ScreenWidthUnits(const engine::Camera* camera = nullptr);
    static float ScreenDpi();
    static int ConvertDpToPx(float dp);
    static float ConvertPxToDp(float px);
    static int ConvertUnitsToPx(float units, const engine::Camera* camera = nullptr);
    static float ConvertPxToUnits(float px, const engine::Camera* camera = nullptr);

    // "../" once per folder between the persistent data folder and the file-system root
    // (cached), for building relative paths to absolute ones.
    static const std::string& PersistentDataPathToRoot();

    static int Nearest(double value);  // halves to even
};

}  // namespace Wendor
