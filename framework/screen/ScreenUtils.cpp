/*
 * Converts between world units, pixels and density-independent pixels, and builds a relative path
 * up to the file system root. Unit conversions use the given camera, or the main one when it is
 * null, and throw std::logic_error if neither exists.
 */
#include "framework/screen/ScreenUtils.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "framework/screen/ScreenManager.h"

namespace Wendor {

namespace {

const engine::Camera& CameraOr(const engine::Camera* c) {
    if (!c) c = engine::Camera::main();
    if (!c) throw std::logic_error("ScreenUtils: there is no main camera");
    return *c;
}

// Prefers the recorded native height, so conversions keep their scale after ScreenManager lowers
// the resolution.
float NativeHeight() {
    if (ScreenManager* m = ScreenManager::instance) return static_cast<float>(m->NativeHeightPx());
    return static_cast<float>(engine::Screen::height());
}

}  // namespace

// In the default rounding mode ties go to the even number: 2.5 gives 2, 3.5 gives 4.
int ScreenUtils::Nearest(double v) { return static_cast<int>(std::nearbyint(v)); }

float ScreenUtils::ScreenHeightUnits(const engine::Camera* c) {
    return 2.0f * CameraOr(c).orthographicSize;
}

float ScreenUtils::ScreenWidthUnits(const engine::Camera* c) {
    const engine::Camera& cam = CameraOr(c);
    return 2.0f * cam.orthographicSize * cam.aspect();
}

float ScreenUtils::ScreenDpi() {
    const float dpi = engine::Screen::dpi();
    return dpi > 0.0f ? dpi : fallbackScreenDPI;
}

// At 320 dpi, 24 dp become 320 * 24 / 160 = 48 px.
int ScreenUtils::ConvertDpToPx(float dp) {
    return Nearest(static_cast<double>(ScreenDpi()) * dp / 160.0);
}

float ScreenUtils::ConvertPxToDp(float px) { return 160.0f / ScreenDpi() * px; }

// Orthographic size 5 on 2400 px gives 240 px per unit.
int ScreenUtils::ConvertUnitsToPx(float units, const engine::Camera* c) {
    return Nearest(static_cast<double>(NativeHeight()) / (2.0 * CameraOr(c).orthographicSize) *
                   units);
}

float ScreenUtils::ConvertPxToUnits(float px, const engine::Camera* c) {
    return 2.0f * CameraOr(c).orthographicSize / NativeHeight() * px;
}

// Built once, on the first call: "/data/app/files" gives "../../../". The empty part left by a
// trailing slash adds no step.
const std::string& ScreenUtils::PersistentDataPathToRoot() {
    static const std::string path = [] {
        std::string s;
        const std::filesystem::path p =
            std::filesystem::path(engine::Application::persistentDataPath()).lexically_normal();
        for (const auto& part : p.relative_path())
            if (!part.empty() && part != ".") s += "../";
        return s;
    }();
    return path;
}

}  // namespace Wendor
