#pragma once
// The app's pointer input module for the UI layer: which UI element is under the pointer, with
// its drawing layer and order, cached for the frame so that the touch input manager, the popup
// manager and the more-options menu share one hit test per frame.
//
// Put it on the node of the EventSystem. The pointer is the first finger when one is down, else
// the mouse. The engine's Input service feeds the event system itself; this module only reads.
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector.h"
#include "engine/ui/UiHitTester.h"

namespace Wendor {

class TapInputModule : public engine::Component {
public:
    // The current module (the last one enabled), or null. Disabling the current one hands back to
    // the one it replaced, when that one still exists and is enabled.
    static TapInputModule* GetInstance() { return current; }

    // The first UI hit at the screen position; without one, the hit under the pointer now
    // (cached until the next frame).
    std::optional<engine::UiHit> GetPointerRaycast(std::optional<engine::Vec2> screenPosition = {});
    std::optional<engine::UiHit> GetPointerCurrentRaycast() { return GetPointerRaycast(); }
    // The first UI hit is the node itself / the node or something under it.
    bool IsPointerJustOverNode(const engine::Node* node,
                               std::optional<engine::Vec2> screenPosition = {});
    bool IsPointerJustOverNodeOrDescendant(const engine::Node* node,
                                           std::optional<engine::Vec2> screenPosition = {});

    // Where the pointer is: the first finger, else the mouse.
    static engine::Vec2 PointerPosition();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    static inline TapInputModule* current = nullptr;
    // The module that was current before this one; it may be destroyed while this one lives.
    engine::Ref<TapInputModule> previous;
    std::optional<engine::UiHit> cached;
    bool hasCache = false;
    int64_t cachedFrame = -1;
};

}  // namespace Wendor
