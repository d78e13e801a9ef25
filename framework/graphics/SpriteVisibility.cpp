/*
 * Reads and writes a sprite's alpha, finding the renderer on first use.
 */
#include "framework/graphics/SpriteVisibility.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/SpriteRenderer.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(Wendor::SpriteVisibility, "SpriteVisibility");

void SpriteVisibility::Init() {
    spriteRenderer = node()->GetComponent<engine::SpriteRenderer>();
    Visibility::Init();
}

engine::SpriteRenderer* SpriteVisibility::sprite() {
    // While the reference is empty each call runs Init again, so a renderer added later is still
    // found.
    if (!initialized || !spriteRenderer) Init();
    return spriteRenderer.get();
}

void SpriteVisibility::SetElementAlpha(float alpha) {
    if (engine::SpriteRenderer* s = sprite()) s->color = s->color.WithAlpha(alpha);
}

float SpriteVisibility::GetElementAlpha() {
    engine::SpriteRenderer* s = sprite();
    return s ? s->color.a : 0.0f;
}

}  // namespace Wendor
