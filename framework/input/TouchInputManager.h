#pragma once
// Dispatches the first touch (or the mouse, when no finger is down) once per frame: first to the
// raw listeners of OnTouched, then to the registered TouchAreas, front-most first, respecting
// the UI element under the pointer. A touch that starts on an area stays bound to it until it
// ends (while the area's listeners handle it).
//
// Per frame, in its Update:
//   no finger down: mouse pressed this frame -> (mouse, Began); held -> (mouse, Moved) (both in
//                   the frame of the press); released this frame -> (mouse, Ended)
//   fingers down:   (first finger's position, its phase); further fingers are ignored
// Each of those is handled as in Handle(). One component per app, reached through `instance`.
//
// Switching input off: while the component is disabled (the navigator's touch switch) or blocked
// by an owner (the busy indicator's touch blocker), nothing is dispatched: no raw listener, no
// area. Going off ends a running binding: the bound area gets its leave notification (Exit) at
// once, so a drag in progress never waits for an Up that will not come.
#include <optional>
#include <vector>

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiHitTester.h"
#include "framework/input/TouchArea.h"
#include "framework/input/TouchAreaComparer.h"
#include "framework/input/TouchEventArgs.h"

namespace engine {
class Camera;
}

namespace Wendor {

class TouchInputManager : public engine::Component {
public:
    static constexpr int MAX_TOUCH_AREAS = 100;
    static inline TouchInputManager* instance = nullptr;

    engine::Event<TouchEventArgs&> OnTouched;  // raw touches, before any area
    bool touchBindingsEnabled = true;

    static void Describe(engine::Fields<TouchInputManager>& f);

    // Appends the area and re-sorts (front-most first); an area already registered is ignored.
    // Beyond MAX_TOUCH_AREAS the area is refused with an error in the log.
    void RegisterTouchArea(TouchArea* area);
    int touchAreaCount() const { return static_cast<int>(touchAreas.size()); }
    TouchArea* GetTouchArea(int index) const;  // in registry order; null once destroyed
    TouchArea* lastTouchedTouchArea() const { return lastTouched.get(); }
    engine::Camera* GetMainCamera();

    // One touch at a screen point (pixels, y up) in a phase: raw listeners, the bound area,
    // then the areas that qualify; the bound area gets Exit when it loses the touch.
    void Handle(engine::Vec2 screenPoint, TouchPhase phase);

    // Blocks dispatch until every owner that blocked has unblocked (blocking twice with one owner
    // counts once). Independent of the enabled flag, which the navigator switches.
    void Block(const void* owner);
    void Unblock(const void* owner);
    bool IsBlocked() const { return !blockers.empty(); }

protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    void EndBinding();
    void DeliverTo(TouchArea* area, TouchAreaEventArgs& e);
    bool Qualifies(const TouchArea& area, const std::optional<engine::UiHit>& hit) const;
    void Sort();

    std::vector<engine::Ref<TouchArea>> touchAreas;
    TouchAreaComparer comparer;
    engine::Ref<TouchArea> lastTouched;
    engine::Ref<engine::Camera> mainCamera;
    TouchAreaEventArgs currentEvent;  // reused for every touch
    TouchAreaEventArgs leaveEvent;    // reused for every leave notification
    std::vector<const void*> blockers;
};

}  // namespace Wendor
