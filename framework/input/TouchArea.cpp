/*
 * Tells the touch input manager whether a point lies in the area's rectangle and how the area
 * ranks in drawing order, and passes events on to the listeners. Awake() collects the listeners
 * and the sprite or canvas that supplies the order. Registration follows in Start(), or in a later
 * Update() when no manager existed yet; after that the manager drives the area.
 */
#include "framework/input/TouchArea.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/input/ITouchAreaEventListener.h"
#include "framework/input/TouchEventArgs.h"
#include "framework/input/TouchInputManager.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(Wendor::TouchArea, "TouchArea");

void TouchArea::Describe(engine::Fields<TouchArea>& f) {
    f.Field("offset", &TouchArea::offset)
        .Field("size", &TouchArea::size)
        .Field("sortingMode", &TouchArea::sortingMode,
               {{"AlwaysBehindUiObjects", SortingMode::AlwaysBehindUiObjects},
                {"AlwaysInFrontOfUiObjects", SortingMode::AlwaysInFrontOfUiObjects},
                {"CompareOrderWithUiObjects", SortingMode::CompareOrderWithUiObjects}})
        .Field("overrideSorting", &TouchArea::overrideSorting)
        .Field("sortingLayerName", &TouchArea::sortingLayerName)
        .Field("sortingOrder", &TouchArea::sortingOrder)
        .Field("additionalListeners", &TouchArea::additionalListeners);
}

void TouchArea::Awake() {
    AddListener(node());
    for (const auto& n : additionalListeners)
        if (n) AddListener(n.get());
    // Only the source is fixed here; its layer and order are read anew at each query. A sprite
    // renderer wins over a canvas.
    if (auto* s = node()->GetComponent<engine::SpriteRenderer>())
        sprite = s;
    else if (node()->GetComponent<engine::RectTransform>())
        uiRoot = engine::Canvas::SortingCanvasOf(node());
}

void TouchArea::Start() { TryRegister(); }

void TouchArea::Update() {
    // The manager may come up after the area (a scene built in another order).
    if (!registered) TryRegister();
}

void TouchArea::TryRegister() {
    if (TouchInputManager* m = TouchInputManager::instance) {
        m->RegisterTouchArea(this);
        registered = true;
    }
}

void TouchArea::AddListener(engine::Node* n) {
    if (!n) return;
    for (const auto& c : n->components()) {
        if (c->IsDestroyRequested()) continue;
        if (auto* l = dynamic_cast<ITouchAreaEventListener*>(c.get())) {
            // The raw pointer does not own or track the component, so Deliver() checks the stored
            // references before using it. Nothing filters duplicates: a node added twice is called
            // twice.
            listeners.push_back({n, c.get(), l});
            return;
        }
    }
}

bool TouchArea::IsTouchingMe(float x, float y) const {
    const engine::Vec3 p = node()->position();
    engine::Vec3 s = node()->localScale();
    if (node()->GetComponent<engine::RectTransform>()) {
        // A UI node's world position is in screen pixels: compare there, with the size scaled by
        // the whole UI tree (the canvas's scale factor included).
        if (const engine::Camera* cam = engine::Camera::main()) {
            const engine::Vec3 screen = cam->WorldToScreenPoint({x, y, 0.0f});
            x = screen.x;
            y = screen.y;
        }
        s = node()->lossyScale();
    }
    // With the node at (10, 5), scale 2, offset (1, 0) and size (3, 2), left is 10 + 2 - 3 = 9 and
    // bottom is 5 + 0 - 2 = 3. The area spans x from 9 up to 15 and y from 3 up to 7, with 15 and
    // 7 outside.
    const float left = p.x + offset.x * s.x - size.x * s.x / 2.0f;
    const float bottom = p.y + offset.y * s.y - size.y * s.y / 2.0f;
    return x >= left && x < left + size.x * s.x && y >= bottom && y < bottom + size.y * s.y;
}

std::optional<int> TouchArea::GetSortingLayerValue() const {
    // An override without a layer name still takes its layer from the sprite or canvas, while
    // GetSortingOrder() already uses the override's order.
    if (overrideSorting && !sortingLayerName.empty())
        return engine::SortingLayers::IndexOf(sortingLayerName);
    if (auto* s = sprite.get()) return s->sortingLayerIndex();
    if (auto* c = uiRoot.get()) return c->sortingLayerIndex();
    return std::nullopt;
}

std::optional<int> TouchArea::GetSortingOrder() const {
    if (overrideSorting) return sortingOrder;
    if (auto* s = sprite.get()) return s->sortingOrder;
    if (auto* c = uiRoot.get()) return c->sortingOrder;
    return std::nullopt;
}

void TouchArea::Deliver(TouchAreaEventArgs& e) {
    const auto snapshot = listeners;  // a listener may add listeners
    for (const Listener& l : snapshot) {
        engine::Node* n = l.node.get();
        engine::Component* c = l.component.get();
        // Checked just before each call, because an earlier listener may have destroyed or
        // disabled this one. The handled flag is not looked at: it stops the manager from going on
        // to further areas, not the listeners of this one.
        if (!n || !c || !n->activeInHierarchy() || !c->enabled()) continue;
        l.listener->OnAreaTouched(this, e);
    }
}

}  // namespace Wendor
