#pragma once
// A UI graphic (image, label) of a character item with its colour as it was when the item's
// components were collected.
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/ui/Graphic.h"

struct UiGraphicColor {
    engine::Ref<engine::Graphic> graphic;
    engine::Color color;  // recorded
};
