/*
 * Keeps a list of the enabled canvases and fits the roots among them to the screen: on enabling,
 * on a size override and again in each LateUpdate, where the layout below is then rebuilt against
 * the fitted size. Whether a canvas is a root is not stored but found by walking up the parents at
 * each query, so reparenting, or disabling a canvas above, counts from the next query on.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/platform/Screen.h"
#include "engine/render/SortingLayers.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

Vec2 screenOverride{};  // 0: follow Screen

std::vector<Canvas*>& Enabled() {
    static std::vector<Canvas*> list;
    return list;
}

}  // namespace

void Canvas::SetScreenSize(Vec2 pixels) {
    screenOverride = pixels;
    for (Canvas* c : Enabled())
        if (c->isRootCanvas()) c->FitToScreen();
}

Vec2 Canvas::screenSize() {
    // Both axes must be positive for the override to count; {800, 0} still follows the Screen.
    if (screenOverride.x > 0.0f && screenOverride.y > 0.0f) return screenOverride;
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

// A disabled canvas above does not count, so a nested canvas becomes a root once no enabled one is
// left over it.
bool Canvas::isRootCanvas() const {
    for (Node* n = node()->parent(); n; n = n->parent())
        if (auto* c = n->GetComponent<Canvas>(); c && c->enabled()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* top = this;
    for (Node* n = node()->parent(); n; n = n->parent())
        if (auto* c = n->GetComponent<Canvas>(); c && c->enabled()) top = c;
    return top;
}

int Canvas::sortingLayerIndex() const { return SortingLayers::IndexOf(sortingLayerName); }

// The scaler is looked up on the topmost enabled canvas, so a nested canvas shares its root's
// factor and a scaler on its own node has no effect on it.
float Canvas::scaleFactor() const {
    const Canvas* root = this;
    for (Node* n = node()->parent(); n; n = n->parent())
        if (auto* c = n->GetComponent<Canvas>(); c && c->enabled()) root = c;
    auto* scaler = root->node()->GetComponent<CanvasScaler>();
    return scaler && scaler->enabled() ? scaler->ScaleFactorFor(screenSize()) : 1.0f;
}

RectTransform* Canvas::rectTransform() const { return RectTransform::Of(node()); }

Canvas* Canvas::SortingCanvasOf(const Node* node) {
    Canvas* found = nullptr;
    for (const Node* n = node; n; n = n->parent()) {
        auto* c = n->GetComponent<Canvas>();
        if (!c || !c->enabled()) continue;
        found = c;
        if (c->overrideSorting) return c;
    }
    return found;  // the root canvas, or null
}

// The vector is shared and refilled by each call, so a reference kept from an earlier call changes
// with the next one.
const std::vector<Canvas*>& Canvas::RootCanvases() {
    static std::vector<Canvas*> roots;
    roots.clear();
    for (Canvas* c : Enabled())
        if (c->isRootCanvas()) roots.push_back(c);
    return roots;
}

void Canvas::ForceUpdateCanvases() {
    // A copy, not a reference: a call to RootCanvases during layout would refill the shared vector
    // under this loop.
    auto roots = RootCanvases();
    for (Canvas* c : roots) c->UpdateLayout();
}

void Canvas::UpdateLayout() {
    if (isRootCanvas()) FitToScreen();
    LayoutRebuilder::RebuildIfNeeded(node());
}

void Canvas::FitToScreen() {
    // Overlay canvases ignore the transforms above them: world units are screen pixels.
    RectTransform* rt = rectTransform();
    const Vec2 screenPixels = screenSize();
    const float s = scaleFactor();
    Vec3 scale{s, s, 1.0f};
    if (Node* p = node()->parent()) {
        // Dividing by the parent's scale cancels it: with s = 2 under a parent scaled by 4 the
        // local scale is 0.5. A zero parent scale cannot be cancelled, so s is used as it is.
        const Vec3 ps = p->lossyScale();
        if (ps.x != 0.0f && ps.y != 0.0f) scale = {s / ps.x, s / ps.y, 1.0f};
    }
    if (node()->localScale() != scale) node()->SetLocalScale(scale);
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0.5f, 0.5f});
    // The finite check comes first because std::clamp would let a NaN through into the size and
    // position.
    const float inset = std::isfinite(bottomInsetPixels)
                            ? std::clamp(bottomInsetPixels, 0.0f, screenPixels.y)
                            : 0.0f;
    // The size is in canvas units, the centre in pixels. A 1080 x 1920 screen with inset 120 and s
    // = 2 gives size 540 x 900 and centre (540, 1020), covering y from 120 to 1920.
    rt->SetSizeDelta(Vec2{screenPixels.x, screenPixels.y - inset} / s);
    const Vec3 centre{screenPixels.x * 0.5f, (screenPixels.y + inset) * 0.5f,
                      node()->position().z};
    if (node()->position() != centre) node()->SetPosition(centre);
}

// Without an authored RectTransform the children were placed against no rect; Of keeps their
// anchored positions as it adds one.
void Canvas::Awake() { RectTransform::Of(node()); }

void Canvas::OnEnable() {
    Enabled().push_back(this);
    if (isRootCanvas()) FitToScreen();
}

// The list holds plain pointers, so a canvas has to leave it before it is destroyed.
void Canvas::OnDisable() { std::erase(Enabled(), this); }

void Canvas::LateUpdate() {
    if (isRootCanvas()) UpdateLayout();
}

ENGINE_REGISTER_COMPONENT(Canvas);

void Canvas::Describe(Fields<Canvas>& f) {
    f.Field("sortingLayerName", &Canvas::sortingLayerName)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting);
}

}  // namespace engine
