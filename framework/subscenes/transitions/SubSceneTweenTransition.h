#pragma once
// A transition made of one tween of a node. RunTransition starts the tween RunTween builds, on
// real time (it runs while the game's time scale is 0, as during preloading) with `ease`, and keeps
// its id so that Cancel stops it.
#include "engine/core/Ref.h"
#include "engine/math/Vector.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenBuilder.h"
#include "framework/subscenes/transitions/SubSceneTransition.h"

namespace Wendor {

class SubSceneTweenTransition : public SubSceneTransition {
public:
    engine::Ref<engine::Node> target;          // authored
    engine::Ease ease = engine::Ease::Linear;  // authored by name ("easeOutQuad")
    static void Describe(engine::Fields<SubSceneTweenTransition>& f);

    void Cancel() override;
    engine::TweenId TweenId() const { return tweenId; }

protected:
    void RunTransition(float duration) override;
    // The tween, built but not started.
    virtual engine::TweenBuilder<engine::Vec2> RunTween(float duration) = 0;

    engine::TweenId tweenId = 0;
};

}  // namespace Wendor
