#pragma once
// Fades one visibility target (a UI subtree or a sprite) in (Show) or out (Hide) over the
// transition's duration.
#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"
#include "framework/graphics/Visibility.h"
#include "framework/subscenes/transitions/SubSceneTransition.h"

namespace Wendor {

class SubSceneVisibilityTransition : public SubSceneTransition {
public:
    enum class Action { Show = 0, Hide = 1 };

    engine::Ref<Visibility> target;            // authored
    Action action = Action::Show;              // authored
    engine::Ease ease = engine::Ease::Linear;  // authored by name
    static void Describe(engine::Fields<SubSceneVisibilityTransition>& f);

    void Cancel() override;  // also stops the target's running fade

protected:
    void RunTransition(float duration) override;
};

}  // namespace Wendor
