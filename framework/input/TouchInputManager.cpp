/*
 * Turns the frame's finger or mouse state into calls of Handle(), which offers one shared event
 * record to the raw listeners, then the bound area, then the other areas, until a listener sets
 * handled. Areas are sorted front-most first whenever one registers, and Handle() walks them in
 * that order. lastTouched carries the binding from one call to the next: Handle() settles it at
 * its end, and EndBinding() clears it when input is disabled or blocked.
 */
#include "framework/input/TouchInputManager.h"

#include <algorithm>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiHitTester.h"
#include "framework/input/TapInputModule.h"
#include "framework/logging/Logger.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(Wendor::TouchInputManager, "TouchInputManager");

void TouchInputManager::Describe(engine::Fields<TouchInputManager>& f) {
    f.Field("touchBindingsEnabled", &TouchInputManager::touchBindingsEnabled);
}

void TouchInputManager::Awake() {
    instance = this;
    if (engine::World* w = node()->world()) engine::Input::Install(*w);
}

void TouchInputManager::OnDisable() { EndBinding(); }

void TouchInputManager::OnDestroy() {
    // A newer manager may have taken over the pointer in its Awake(); it must not be cleared then.
    if (instance == this) instance = nullptr;
}

void TouchInputManager::Block(const void* owner) {
    // Owners are only compared by address. A repeated block returns here, so one Unblock() is
    // enough to lift it.
    if (std::find(blockers.begin(), blockers.end(), owner) != blockers.end()) return;
    blockers.push_back(owner);
    EndBinding();
}

void TouchInputManager::Unblock(const void* owner) { std::erase(blockers, owner); }

void TouchInputManager::EndBinding() {
    TouchArea* last = lastTouched.get();
    // Cleared before the delivery, so a listener that blocks or disables input in response finds
    // no binding left and gets no second Exit. The separate leaveEvent keeps currentEvent intact
    // when this runs in the middle of Handle().
    lastTouched = nullptr;
    if (!last) return;
    leaveEvent.phase = TouchPhase::Canceled;
    leaveEvent.screenTouchPoint = currentEvent.screenTouchPoint;
    leaveEvent.worldTouchPoint = currentEvent.worldTouchPoint;
    leaveEvent.handled = false;
    leaveEvent.type = TouchAreaEventType::Exit;
    last->Deliver(leaveEvent);
}

engine::Camera* TouchInputManager::GetMainCamera() {
    // The lookup is repeated once the remembered camera is gone.
    if (!mainCamera) mainCamera = engine::Camera::main();
    return mainCamera.get();
}

TouchArea* TouchInputManager::GetTouchArea(int index) const {
    if (index < 0 || index >= touchAreaCount()) return nullptr;
    return touchAreas[static_cast<size_t>(index)].get();
}

void TouchInputManager::RegisterTouchArea(TouchArea* area) {
    if (!area) return;
    for (const auto& a : touchAreas)
        if (a.get() == area) return;
    if (touchAreaCount() >= MAX_TOUCH_AREAS) {
        engine::Log::Error("TouchInputManager -> more than " + std::to_string(MAX_TOUCH_AREAS) +
                           " touch areas: '" + area->node()->Path() + "' is not registered");
        return;
    }
    touchAreas.emplace_back(area);
    Sort();
}

void TouchInputManager::Sort() {
    // Destroyed areas sort last; they are skipped like inactive ones.
    std::stable_sort(touchAreas.begin(), touchAreas.end(),
                     [this](const engine::Ref<TouchArea>& a, const engine::Ref<TouchArea>& b) {
                         TouchArea* x = a.get();
                         TouchArea* y = b.get();
                         // A live area goes before a destroyed one, and two destroyed ones are
                         // equal, which keeps the ordering strict as the sort requires. Areas of
                         // equal rank stay in their present order.
                         if (!x || !y) return x != nullptr && y == nullptr;
                         return comparer(x, y);
                     });
}

void TouchInputManager::Update() {
    if (IsBlocked()) return;
    const engine::Touch* finger = nullptr;
    for (const engine::Touch& t : engine::Input::touches())
        if (t.type == engine::TouchType::Direct) {
            finger = &t;
            break;
        }
    if (finger) {
        const engine::Touch t = *finger;  // handlers may change the input's list
        Handle(t.position, t.phase);
        return;
    }
    const engine::Vec2 mouse = engine::Input::mousePosition();
    // Began has to go before Moved: when an area handles the press it is bound by then, and the
    // Moved of the same frame reaches it as Move instead of Enter.
    if (engine::Input::GetMouseButtonDown(0)) Handle(mouse, TouchPhase::Began);
    if (engine::Input::GetMouseButton(0)) Handle(mouse, TouchPhase::Moved);
    if (engine::Input::GetMouseButtonUp(0)) Handle(mouse, TouchPhase::Ended);
}

bool TouchInputManager::Qualifies(const TouchArea& area,
                                  const std::optional<engine::UiHit>& hit) const {
    if (!hit || !hit->node) return true;
    switch (area.sortingMode) {
        case TouchArea::SortingMode::AlwaysBehindUiObjects:
            return false;
        case TouchArea::SortingMode::AlwaysInFrontOfUiObjects:
            return true;
        case TouchArea::SortingMode::CompareOrderWithUiObjects:
            // The area must be strictly in front. On the same layer, order 6 against a UI order of
            // 5 passes, while 5 against 5 gives 0 and the UI element keeps the touch.
            return TouchAreaComparer::Compare({area.GetSortingLayerValue(), area.GetSortingOrder()},
                                              {hit->sortingLayer, hit->sortingOrder}) < 0;
    }
    return false;
}

void TouchInputManager::DeliverTo(TouchArea* area, TouchAreaEventArgs& e) {
    switch (e.phase) {
        case TouchPhase::Began:
            e.type = TouchAreaEventType::Down;
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            // lastTouched still holds the binding from before this touch, as Handle() updates it
            // only at its end. An area that does not handle the touch is not bound, so its next
            // move arrives as Enter again.
            e.type =
                area == lastTouched.get() ? TouchAreaEventType::Move : TouchAreaEventType::Enter;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            e.type = TouchAreaEventType::Up;
            break;
    }
    area->Deliver(e);
}

void TouchInputManager::Handle(engine::Vec2 screen, TouchPhase phase) {
    currentEvent.phase = phase;
    currentEvent.screenTouchPoint = screen;
    // Without a camera the points are taken as they are (tests of raw listeners).
    if (engine::Camera* cam = GetMainCamera()) {
        const engine::Vec3 w = cam->ScreenToWorldPoint({screen.x, screen.y, 0.0f});
        currentEvent.worldTouchPoint = {w.x, w.y};
    } else {
        currentEvent.worldTouchPoint = screen;
    }
    currentEvent.handled = false;

    OnTouched.Invoke(currentEvent);

    TouchArea* target = nullptr;
    TouchArea* bound = lastTouched.get();
    bool boundGotIt = false;
    if (!currentEvent.handled && touchBindingsEnabled && bound) {
        target = bound;
        boundGotIt = true;
        // The bound area is served without a hit test or a look at the UI, so a drag can leave its
        // rectangle. If it handles the event, the walk over the other areas is skipped.
        DeliverTo(bound, currentEvent);
    }

    if (!currentEvent.handled) {
        std::optional<engine::UiHit> hit;
        if (TapInputModule* m = TapInputModule::GetInstance())
            hit = m->GetPointerRaycast();
        else
            hit = engine::UiHitTester::RaycastFirst(screen);
        const auto areas = touchAreas;  // a listener may register areas
        for (const auto& ref : areas) {
            if (currentEvent.handled) break;
            TouchArea* a = ref.get();
            if (!a || !a->isActiveAndEnabled() || !a->HasListeners()) continue;
            if (!Qualifies(*a, hit)) continue;
            if (!a->IsTouchingMe(currentEvent.worldTouchPoint.x, currentEvent.worldTouchPoint.y))
                continue;
            target = a;
            // The bound area has had this event already; it may become the target again but is not
            // called twice.
            if (!(boundGotIt && a == bound)) DeliverTo(a, currentEvent);
        }
    }

    // The touch has moved on to another area, or a raw listener handled it and left no target, so
    // the previously bound area is told that it lost it.
    if (TouchArea* last = lastTouched.get(); last && last != target) {
        leaveEvent.phase = currentEvent.phase;
        leaveEvent.screenTouchPoint = currentEvent.screenTouchPoint;
        leaveEvent.worldTouchPoint = currentEvent.worldTouchPoint;
        leaveEvent.handled = false;
        leaveEvent.type = TouchAreaEventType::Exit;
        last->Deliver(leaveEvent);
    }

    const bool ongoing =
        phase == TouchPhase::Began || phase == TouchPhase::Moved || phase == TouchPhase::Stationary;
    // Binding needs both a handled event and a touch that goes on: a handled Began binds the area,
    // a handled Moved keeps it, and Ended or Canceled releases it.
    lastTouched = currentEvent.handled && ongoing ? target : nullptr;
}

}  // namespace Wendor
