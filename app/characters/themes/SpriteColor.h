#pragma once
// A sprite renderer of a character item with its colour as it was when the item's components
// were collected (the colour tinting starts from).
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/render/SpriteRenderer.h"

struct SpriteColor {
    engine::Ref<engine::SpriteRenderer> sprite;
    engine::Color color;  // recorded
};
