#include "app/shell/ChirpPuppetCanvas.h"

#include <cmath>
#include <stdexcept>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/subscenes/SubSceneManager.h"

using namespace engine;

ENGINE_REGISTER_COMPONENT(ChirpPuppetCanvas);

void ChirpPuppetCanvas::Describe(Fields<ChirpPuppetCanvas>& f) {
    f.Field("adBannerBgTemplate", &ChirpPuppetCanvas::adBannerBgTemplate);
}

Camera* ChirpPuppetCanvas::MainCamera() {
    if (auto* nav = Wendor::SubSceneManager::instance; nav && nav->mainCamera)
        return nav->mainCamera.get();
    return Camera::main();
}

float ChirpPuppetCanvas::VisibleWorldHeight() {
    const Camera* camera = MainCamera();
    return camera ? 2.0f * camera->orthographicSize : 0.0f;
}

float ChirpPuppetCanvas::VerticalScale() const {
    // Root canvases span the screen: screen pixels per layer unit is the scale factor, and the
    // camera shows VisibleWorldHeight() over the screen's height in pixels.
    const float screenPixels = Canvas::screenSize().y;
    if (!canvas || screenPixels <= 0.0f) return 0.0f;
    return canvas->scaleFactor() * VisibleWorldHeight() / screenPixels;
}

void ChirpPuppetCanvas::Awake() {
    canvas = node()->GetComponent<Canvas>();
    if (!canvas)
        throw std::logic_error("ChirpPuppetCanvas on '" + node()->Path() + "' needs a Canvas");
    resolutionListener = Screen::OnResolutionChanged.Add([this](int, int) {
        MeasureFullSize();
        UpdateSize();
    });
    MeasureFullSize();
    UpdateSize();
}

void ChirpPuppetCanvas::OnDestroy() {
    Screen::OnResolutionChanged.Remove(resolutionListener);
    resolutionListener = 0;
}

void ChirpPuppetCanvas::MeasureFullSize() {
    const float scale = VerticalScale();
    const Camera* camera = MainCamera();
    canvasHeight = scale > 0.0f ? VisibleWorldHeight() / scale : 0.0f;
    canvasWidth = camera ? canvasHeight * camera->aspect() : 0.0f;
}

void ChirpPuppetCanvas::UpdateSize() {
    Canvas::ForceUpdateCanvases();
    const float scale = VerticalScale();
    const float worldHeight = VisibleWorldHeight();
    // The layer follows the screen in pixels: the strip becomes a bottom inset, which leaves the
    // layer (canvasWidth, canvasHeight - adBannerHeight / scale) large and centred adBannerHeight
    // / 2 above the screen's centre.
    const float pixelsPerUnit = worldHeight > 0.0f ? Canvas::screenSize().y / worldHeight : 0.0f;
    // A strip that is not a finite size above 0 reserves nothing.
    const float strip = std::isfinite(adBannerHeight) && adBannerHeight > 0.0f ? adBannerHeight : 0.0f;
    canvas->bottomInsetPixels = strip * pixelsPerUnit;
    canvas->UpdateLayout();

    if (adBannerBgTemplate.isNull()) return;
    if (!adBannerBg) {
        auto bgTemplate = adBannerBgTemplate.get();
        if (!bgTemplate) return;  // released or failed to load: no strip background
        InstantiateParams params;
        params.parent = node();
        adBannerBg = RectTransform::Of(Instantiate(*bgTemplate, params));
    }
    if (scale > 0.0f)
        adBannerBg->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                              strip / scale);
}

void ChirpPuppetCanvas::SetAdBannerHeight(float height) {
    adBannerHeight = height;
    UpdateSize();
}
