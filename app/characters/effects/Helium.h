#pragma once
// The helium character's top balloon, which its clip points fade in and hide. BalloonShow
// starts a 0.5 s fade to the balloon's authored alpha unless a fade was started since the last
// BalloonHide; BalloonHide cancels a running fade and makes the balloon invisible at once.
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/tween/TweenRecord.h"

namespace engine {
template <class C>
class Fields;
class SpriteRenderer;
}  // namespace engine

class Helium : public engine::Component {
public:
    static inline const char* BALLOON_PATH = "Tank-balloons/helium-balloon4";
    static constexpr float BALLOON_FADE_SECS = 0.5f;

    static void Describe(engine::Fields<Helium>& f);

    void BalloonShow();  // clip point
    void BalloonHide();  // clip point

    engine::SpriteRenderer* balloonRenderer() const { return balloon.get(); }
    const std::optional<engine::TweenId>& balloonFadeOutTweenId() const { return fadeTweenId; }
    float initialBalloonAlpha() const { return initialAlpha; }

protected:
    void Awake() override;

private:
    engine::Ref<engine::SpriteRenderer> balloon;
    std::optional<engine::TweenId> fadeTweenId;
    float initialAlpha = 1.0f;
};
