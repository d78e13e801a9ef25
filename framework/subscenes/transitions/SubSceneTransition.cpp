/*
 * Times one animation: Run settles the duration and the delay, then calls the subclass's
 * RunTransition either at once or from a delayed call. The pending call's id is nonzero only while
 * that call is waiting, which is how Cancel knows there is something to stop.
 */
#include "framework/subscenes/transitions/SubSceneTransition.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "engine/assets/FieldReader.h"
#include "engine/tween/Tween.h"
#include "framework/persistence/SharedVariableAssets.h"

namespace Wendor {

void SubSceneTransition::Describe(engine::Fields<SubSceneTransition>& f) {
    f.Field("sharedForDuration", &SubSceneTransition::sharedForDuration)
        .Custom("durationShared",
                [](SubSceneTransition& t, const engine::FieldValue& v) {
                    const auto path = v.As<std::string>();
                    try {
                        // An empty path clears the variable, and Duration then throws if
                        // sharedForDuration is still set.
                        t.durationShared =
                            path.empty() ? nullptr : SharedVariableAssets::Load<SharedFloat>(path);
                    } catch (const std::exception& e) {
                        v.Fail(e.what());
                    }
                })
        .Field("durationValue", &SubSceneTransition::durationValue)
        .Field("delay", &SubSceneTransition::delay)
        .Field(
            "type", &SubSceneTransition::type,
            {{"Back", SubSceneTransitionType::Back}, {"Forward", SubSceneTransitionType::Forward}});
}

float SubSceneTransition::Duration() const {
    if (!sharedForDuration) return durationValue;
    if (!durationShared)
        throw std::logic_error("SubSceneTransition on '" + node()->Path() +
                               "': sharedForDuration is set but no durationShared variable is "
                               "bound");
    return durationShared->Value();
}

void SubSceneTransition::Run() {
    // Cancel is virtual, so a rerun also stops the subclass's running animation. It comes before
    // Duration, so the earlier run is stopped even when Duration throws.
    Cancel();
    const float duration = Duration();
    // With duration 0.5, a delay of 0.2 leaves 0.3 for the animation; a delay of 0.5 is ignored
    // and the full 0.5 runs at once. Negative delays are ignored too.
    if (delay > std::numeric_limits<float>::denorm_min() && delay < duration) {
        const float rest = duration - delay;
        delayTweenId = engine::Tween::DelayedCall(delay,
                                                  [this, rest] {
                                                      // Cleared first, so that a later Cancel doesn't act
                                                      // on a call that has already fired.
                                                      delayTweenId = 0;
                                                      RunTransition(rest);
                                                  })
                           .SetUseRealTime()
                           .SetTarget(this)  // ends quietly with the component
                           .Start();
    } else {
        RunTransition(duration);
    }
}

void SubSceneTransition::Cancel() {
    if (delayTweenId != 0) engine::Tween::Cancel(delayTweenId);
    delayTweenId = 0;
}

}  // namespace Wendor
