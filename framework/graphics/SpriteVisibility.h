#pragma once
// Visibility of a sprite through the alpha of its renderer's colour (the other channels kept).
// Without a sprite renderer on the node the element alpha reads 0 and changes nothing.
#include "engine/core/Ref.h"
#include "framework/graphics/Visibility.h"

namespace engine {
class SpriteRenderer;
}

namespace Wendor {

class SpriteVisibility : public Visibility {
public:
    static void Describe(engine::Fields<SpriteVisibility>& f) { f.Include<Visibility>(); }

    void Init() override;
    void SetElementAlpha(float alpha) override;
    float GetElementAlpha() override;
    engine::SpriteRenderer* sprite();

private:
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
};

}  // namespace Wendor
