/*
 * Turns a screen size into a scale factor, either fixed or derived from the reference resolution,
 * with 1 as the answer for unusable sizes.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"

namespace engine {

float CanvasScaler::ScaleFactorFor(Vec2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    // Keeps zero and negative sizes out of the divisions and logarithms below.
    if (screen.x <= 0.0f || screen.y <= 0.0f || referenceResolution.x <= 0.0f ||
        referenceResolution.y <= 0.0f)
        return 1.0f;
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    const float lw = std::log2(screen.x / referenceResolution.x);
    const float lh = std::log2(screen.y / referenceResolution.y);
    // A 1600 x 600 screen against 800 x 600 has lw = 1 and lh = 0; match 0.5 gives 2^0.5, about
    // 1.41.
    return std::exp2(lw + (lh - lw) * m);
}

ENGINE_REGISTER_COMPONENT(CanvasScaler);

void CanvasScaler::Describe(Fields<CanvasScaler>& f) {
    f.Field("uiScaleMode", &CanvasScaler::uiScaleMode,
            {{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
             {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}})
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
        .Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
}

}  // namespace engine
