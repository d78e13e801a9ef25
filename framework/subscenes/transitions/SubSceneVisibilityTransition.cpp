/*
 * Turns a sub-scene transition into a fade of one target: RunTransition hands the duration it
 * receives and the authored ease to the target's FadeIn or FadeOut, and Cancel passes the stop on
 * to that target.
 */
#include "framework/subscenes/transitions/SubSceneVisibilityTransition.h"

#include <string>

#include "engine/assets/ComponentRegistry.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(SubSceneVisibilityTransition, "SubSceneVisibilityTransition");

void SubSceneVisibilityTransition::Describe(engine::Fields<SubSceneVisibilityTransition>& f) {
    f.Include<SubSceneTransition>()
        .Field("target", &SubSceneVisibilityTransition::target)
        .Field("action", &SubSceneVisibilityTransition::action,
               {{"Show", Action::Show}, {"Hide", Action::Hide}})
        .Custom("ease", [](SubSceneVisibilityTransition& t, const engine::FieldValue& v) {
            const auto name = v.As<std::string>();
            // The ease is authored as text, so it needs a custom reader; EaseFromName gives an
            // empty result for a name it does not know.
            const auto e = engine::EaseFromName(name);
            if (!e) v.Fail("unknown ease \"" + name + "\"");
            t.ease = *e;
        });
}

void SubSceneVisibilityTransition::Cancel() {
    SubSceneTransition::Cancel();
    if (target) target->Cancel();
}

void SubSceneVisibilityTransition::RunTransition(float duration) {
    if (!target) return;
    if (action == Action::Show)
        target->FadeIn(duration, ease);
    else
        target->FadeOut(duration, ease);
}

}  // namespace Wendor
