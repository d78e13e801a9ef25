#pragma once
// One piece of a sub-scene's show or hide animation: a component on the sub-scene's own node that
// animates one target for Duration seconds, after an optional delay. The sub-scene collects them
// when its node first becomes active (Forward ones show it, Back ones hide it), reads each one's
// Duration, Runs them together, and Cancels the other kind first.
//
// Run: a delay above zero and below Duration starts the animation after `delay` seconds (a delayed
// call of the tween facility, on real time like the animation) for the remaining Duration - delay;
// any other delay is ignored and the animation runs at once for the whole Duration. So a sub-scene
// always reports the full Duration to the navigator.
#include <memory>

#include "engine/core/Component.h"
#include "engine/tween/TweenRecord.h"
#include "framework/persistence/SharedVariableTypes.h"
#include "framework/subscenes/SubSceneTransitionType.h"

namespace engine {
template <class C>
class Fields;
}

namespace Wendor {

class SubSceneTransition : public engine::Component {
public:
    // Authored. With sharedForDuration the duration is the value of the shared float variable
    // durationShared (a variable file's resource path, "variables/DefaultTransitionSecs": the
    // app's screen transition time), read at every Run; else durationValue. A transition that
    // takes its duration from a variable but has none bound is an authoring error: Duration
    // throws std::logic_error naming the node.
    bool sharedForDuration = true;
    std::shared_ptr<SharedFloat> durationShared;
    float durationValue = 1.0f;  // seconds
    float delay = 0.0f;          // seconds
    SubSceneTransitionType type = SubSceneTransitionType::Forward;
    static void Describe(engine::Fields<SubSceneTransition>& f);

    float Duration() const;
    void Run();
    // Stops a pending delayed start; subclasses also stop their running animation.
    virtual void Cancel();

    engine::TweenId DelayTweenId() const { return delayTweenId; }

protected:
    virtual void RunTransition(float duration) = 0;

    engine::TweenId delayTweenId = 0;
};

}  // namespace Wendor
