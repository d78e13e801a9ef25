#pragma once
// Sets the scale factor of the canvas on its node: canvas units per screen pixel follow from a
// reference resolution the UI was authored for, matched by width, by height or in between.
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace engine {

template <class C>
class Fields;

class CanvasScaler final : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    float scaleFactor = 1.0f;                  // ConstantPixelSize
    Vec2 referenceResolution{800.0f, 600.0f};  // ScaleWithScreenSize
    float matchWidthOrHeight = 0.0f;           // 0: match width, 1: match height
    float referencePixelsPerUnit = 100.0f;     // sprite pixels per canvas unit at scale 1

    // Screen pixels per canvas unit for this screen size (geometric blend of the two axes, so
    // halving one axis and doubling the other at match 0.5 keeps the scale).
    float ScaleFactorFor(Vec2 screen) const;

    static void Describe(Fields<CanvasScaler>& f);
};

}  // namespace engine
