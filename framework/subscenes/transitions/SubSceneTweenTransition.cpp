/*
 * Runs a transition as a single tween: the subclass builds it, and this class sets its clock and
 * ease, starts it and keeps the id for Cancel.
 */
#include "framework/subscenes/transitions/SubSceneTweenTransition.h"

#include <string>

#include "engine/assets/FieldReader.h"
#include "engine/tween/Tween.h"

namespace Wendor {

void SubSceneTweenTransition::Describe(engine::Fields<SubSceneTweenTransition>& f) {
    f.Include<SubSceneTransition>()
        .Field("target", &SubSceneTweenTransition::target)
        .Custom("ease", [](SubSceneTweenTransition& t, const engine::FieldValue& v) {
            const auto name = v.As<std::string>();
            const auto e = engine::EaseFromName(name);
            if (!e) v.Fail("unknown ease \"" + name + "\"");
            t.ease = *e;
        });
}

void SubSceneTweenTransition::Cancel() {
    // The base call drops a delayed start still pending, which would otherwise start a new tween
    // after the cancel.
    SubSceneTransition::Cancel();
    if (tweenId != 0) engine::Tween::Cancel(tweenId);
    tweenId = 0;
}

void SubSceneTweenTransition::RunTransition(float duration) {
    tweenId = RunTween(duration).SetUseRealTime().SetEase(ease).Start();
}

}  // namespace Wendor
