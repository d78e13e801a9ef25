#pragma once
// One expanding circle of a UiRippleEffect. It appears at the pressed point (growing over
// APPEAR_SECS, well past the element's corners), waits for the release and for at least
// MIN_SHOW_SECS after the press, then fades over DISAPPEAR_SECS and deactivates itself. All on
// real time, so ripples run while the game's time scale is 0.
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector.h"
#include "engine/tween/TweenRecord.h"

namespace engine {
class Image;
}

namespace Wendor {

class UiRipple : public engine::Component {
public:
    static constexpr float APPEAR_SECS = 0.5f;
    static constexpr float MIN_SHOW_SECS = 0.25f;
    static constexpr float DISAPPEAR_SECS = 0.5f;
    static constexpr float SIZE_TO_DIAGONAL = 2.2f;

    void StartRipple(engine::Vec2 localPosition);
    void EndRipple();

    float maxAlpha() const { return maxAlphaValue; }
    bool disappearCalled() const { return disappearing; }
    bool endRippleCalled() const { return endRequested; }
    bool timerPending() const { return timerId.has_value(); }
    engine::Image* image() const;

protected:
    void Awake() override;
    void OnDisable() override;

private:
    friend class UiRippleEffect;
    void ResetState();
    void Disappear();
    void CancelAnimations();

    engine::Ref<engine::Image> img;
    engine::Ref<engine::Image> parentImage;
    float maxAlphaValue = 1.0f;
    bool disappearing = false;
    bool endRequested = false;
    std::optional<engine::TweenId> timerId;  // the pending auto-disappear call
};

}  // namespace Wendor
