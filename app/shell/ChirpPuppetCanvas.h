#pragma once
// Sizes a screen's UI layer to the part of the screen that the advert banner leaves free: the
// canvas on this node covers the screen above a strip of `adBannerHeight` world units at the
// bottom edge. With a background template, a copy of it fills the strip (behind the banner).
//
// Units: canvasWidth, canvasHeight and the strip background's height are the layer's own units;
// adBannerHeight is world units of the main camera. VerticalScale() converts between them (world
// units per layer unit). The full size is measured on creation and again when the screen's
// resolution changes.
#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {
class Camera;
template <class C>
class Fields;
}  // namespace engine

class ChirpPuppetCanvas : public engine::Component {
public:
    float canvasHeight = 0.0f;  // full size of the layer, its own units
    float canvasWidth = 0.0f;
    float adBannerHeight = 0.0f;  // the reserved bottom strip, world units

    // Authored, optional: what is drawn behind the banner strip. It is placed at its anchors
    // (anchored position 0): anchored to the layer's bottom edge with its pivot at its top, it
    // fills the strip, which lies just below the layer.
    engine::TemplateRef adBannerBgTemplate;
    static void Describe(engine::Fields<ChirpPuppetCanvas>& f);

    // Lays the UI out now, then shrinks the layer by the strip; places the strip background.
    void UpdateSize();
    void SetAdBannerHeight(float height);

    engine::Canvas* GetCanvas() const { return canvas.get(); }
    engine::RectTransform* GetAdBannerBg() const { return adBannerBg.get(); }  // null until needed
    // World units per layer unit, vertically (the main camera's view against the layer's scale).
    float VerticalScale() const;

    // The navigator's main camera, else the engine's; null when there is none.
    static engine::Camera* MainCamera();
    // Twice the main camera's orthographic size; 0 without a camera.
    static float VisibleWorldHeight();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void MeasureFullSize();

    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::RectTransform> adBannerBg;
    engine::EventHandle resolutionListener = 0;
};
