#pragma once
// Lowers the rendering resolution of high-density screens to a target height (or width) in
// quarter steps of the native size, remembers the native size, and tells how much of the
// screen's top and bottom lies outside the safe area (notches, rounded corners, gesture bars),
// in world units of the main camera. One component, on the app's root, reached through
// `instance`.
//
// On creation: record the native size, raise OnSetCameraSize with the main camera, refresh the
// safe area, and with `resize` set the optimal resolution. Setting both targets is an error
// (std::logic_error), which stops the creation.
#include <optional>

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/platform/Screen.h"

namespace engine {
class Camera;
}

namespace Wendor {

class ScreenManager : public engine::Component {
public:
    static inline ScreenManager* instance = nullptr;
    // Raised once on creation, for listeners that size the camera.
    static inline engine::Event<ScreenManager*, engine::Camera*> OnSetCameraSize;

    bool resize = true;
    int targetWidthPx = 0;      // 0: not used
    int targetHeightPx = 1080;  // 0: not used

    static void Describe(engine::Fields<ScreenManager>& f);

    int NativeWidthPx() const;  // the recorded native size; the current one while unrecorded
    int NativeHeightPx() const;
    static int CurrentWidthPx() { return engine::Screen::width(); }
    static int CurrentHeightPx() { return engine::Screen::height(); }
    float UnsafeAreaTopUnits();  // each refreshes first
    float UnsafeAreaBottomUnits();

    void RefreshSafeArea();
    engine::Camera* GetMainCamera();
    void SetOptimalResolution();
    // The native value when the target is 0 or not below it; else the nearest quarter step of
    // the native value (at least one quarter).
    static int GetOptimalDimensionPx(int target, int native);
    // The rendering resolution becomes width x height; the window's size and mode stay as they
    // are (full screen only when the user asks for it).
    void SetScreenResolution(int width, int height);

    std::optional<engine::SafeArea> lastSafeArea() const { return lastArea; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    int nativeWidthPx = 0, nativeHeightPx = 0;
    float unsafeAreaTopUnits = 0.0f, unsafeAreaBottomUnits = 0.0f;
    std::optional<engine::SafeArea> lastArea;
    engine::Ref<engine::Camera> mainCamera;
};

}  // namespace Wendor
