/*
 * Records the screen's native size, lowers the rendering resolution from it and measures the
 * unsafe strips at the top and bottom in camera units. Awake runs these steps in a fixed order;
 * afterwards the unsafe-area getters measure again when the safe area has changed. The main
 * camera, cached on first use, supplies both the unit scale and the aspect ratio.
 */
#include "framework/screen/ScreenManager.h"

#include <stdexcept>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "framework/logging/Logger.h"
#include "framework/screen/ScreenUtils.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(Wendor::ScreenManager, "ScreenManager");

namespace {

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

void ScreenManager::Describe(engine::Fields<ScreenManager>& f) {
    f.Field("resize", &ScreenManager::resize)
        .Field("targetWidthPx", &ScreenManager::targetWidthPx)
        .Field("targetHeightPx", &ScreenManager::targetHeightPx);
}

// The native size has to be read before SetOptimalResolution, which changes what the current size
// reports. Listeners get their turn before the safe area is measured, because its units depend on
// the camera's orthographic size; the camera they receive may be null.
void ScreenManager::Awake() {
    instance = this;
    nativeWidthPx = CurrentWidthPx();
    nativeHeightPx = CurrentHeightPx();
    Logger::Write("ScreenManager -> Native resolution is: " + Size(nativeWidthPx, nativeHeightPx));
    OnSetCameraSize.Invoke(this, GetMainCamera());
    RefreshSafeArea();
    if (resize) SetOptimalResolution();
}

void ScreenManager::OnDestroy() {
    // Clears the pointer only if it is still this object's, so a newer instance stays reachable.
    if (instance == this) instance = nullptr;
}

int ScreenManager::NativeWidthPx() const {
    return nativeWidthPx != 0 ? nativeWidthPx : CurrentWidthPx();
}
int ScreenManager::NativeHeightPx() const {
    return nativeHeightPx != 0 ? nativeHeightPx : CurrentHeightPx();
}

engine::Camera* ScreenManager::GetMainCamera() {
    if (!mainCamera) mainCamera = engine::Camera::main();
    return mainCamera.get();
}

float ScreenManager::UnsafeAreaTopUnits() {
    RefreshSafeArea();
    return unsafeAreaTopUnits;
}

float ScreenManager::UnsafeAreaBottomUnits() {
    RefreshSafeArea();
    return unsafeAreaBottomUnits;
}

void ScreenManager::RefreshSafeArea() {
    const engine::SafeArea area = engine::Screen::safeArea();
    if (lastArea && *lastArea == area) return;
    engine::Camera* cam = GetMainCamera();
    if (!cam) {
        Logger::WriteWarning("ScreenManager -> no main camera to measure the safe area");
        return;  // measured once a camera exists
    }
    // Stored only once a camera is found; otherwise the next call would see an unchanged area and
    // skip the measurement.
    lastArea = area;
    const float units = ScreenUtils::ScreenHeightUnits(cam);
    const float h = static_cast<float>(CurrentHeightPx());
    // The area's y counts from the bottom. With 10 units over 2400 px, y 48 and height 2232, the
    // top strip is 2400 - 2280 = 120 px or 0.5 units, and the bottom 48 px or 0.2.
    unsafeAreaTopUnits = units / h * (h - static_cast<float>(area.y + area.height));
    unsafeAreaBottomUnits = static_cast<float>(area.y) * units / h;
    Logger::Write("ScreenManager -> Safe area: x " + std::to_string(area.x) + ", y " +
                  std::to_string(area.y) + ", " + Size(area.width, area.height) + "; unsafe top " +
                  std::to_string(unsafeAreaTopUnits) + " units, bottom " +
                  std::to_string(unsafeAreaBottomUnits) + " units");
}

int ScreenManager::GetOptimalDimensionPx(int target, int native) {
    if (target <= 0 || target >= native) return native;
    // Target 1080 of native 2400 gives 1.8, rounded to 2 quarters: 1200 px. Target 200 gives 0.33,
    // rounds to 0 and is raised to 1: 600 px.
    int q = ScreenUtils::Nearest(
        static_cast<double>(static_cast<float>(target) / static_cast<float>(native) * 4.0f));
    // A target below an eighth of the screen would round to no pixels at all: keep a quarter.
    if (q < 1) q = 1;
    return static_cast<int>(q * 0.25 * native);
}

void ScreenManager::SetOptimalResolution() {
    if (targetWidthPx != 0 && targetHeightPx != 0)
        throw std::logic_error(
            "Please set targetHeightPx or targetWidthPx, but not both. Leave at least one of them "
            "as 0");
    engine::Camera* cam = GetMainCamera();
    // Without a camera the screen's own ratio serves; the cast avoids integer division.
    const double aspect =
        cam ? cam->aspect() : static_cast<double>(CurrentWidthPx()) / CurrentHeightPx();
    if (targetHeightPx != 0) {
        // Steps are taken from the native height, not the current one, so repeated calls do not
        // shrink the screen further.
        const int h = GetOptimalDimensionPx(targetHeightPx, NativeHeightPx());
        if (h != CurrentHeightPx()) SetScreenResolution(ScreenUtils::Nearest(aspect * h), h);
    } else if (targetWidthPx != 0) {
        const int w = GetOptimalDimensionPx(targetWidthPx, NativeWidthPx());
        if (w != CurrentWidthPx()) SetScreenResolution(w, ScreenUtils::Nearest(w / aspect));
    }
}

void ScreenManager::SetScreenResolution(int width, int height) {
    Logger::Write("ScreenManager -> SetScreenResolution: " +
                  Size(CurrentWidthPx(), CurrentHeightPx()) + " -> " + Size(width, height));
    // The rendering resolution only: the window's size and mode stay the user's (a phone's
    // screen is full screen anyway).
    engine::Screen::SetResolution(width, height, engine::Screen::fullScreen());
}

}  // namespace Wendor
