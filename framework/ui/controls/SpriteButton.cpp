/*
 * Tracks one press on a sprite and swaps its picture to match. OnAreaTouched sets pressed on Down,
 * and the later events act only while it is set. Up and Exit both end the press and restore the
 * picture, but only Up can lead to a click.
 */
#include "framework/ui/controls/SpriteButton.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/input/TouchArea.h"
#include "framework/input/TouchEventArgs.h"
#include "framework/ui/controls/SpriteField.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT(SpriteButton);

void SpriteButton::Describe(engine::Fields<SpriteButton>& f) {
    f.Custom("pressedSprite", [](SpriteButton& b, const engine::FieldValue& v) {
        b.pressedSprite = ReadSpriteField(v);
    });
}

void SpriteButton::Awake() {
    spriteRenderer = GetComponent<engine::SpriteRenderer>();
    // Captured once, so a release puts this picture back even if the renderer's sprite was changed
    // in the meantime.
    if (spriteRenderer) normalSprite = spriteRenderer->sprite;
}

void SpriteButton::OnPointerDown() {
    if (pressedSprite && spriteRenderer) spriteRenderer->sprite = pressedSprite;
}

void SpriteButton::OnPointerUp() {
    if (spriteRenderer) spriteRenderer->sprite = normalSprite;
}

void SpriteButton::OnPointerClick() { onClick.Invoke(); }

void SpriteButton::OnAreaTouched(TouchArea* area, TouchAreaEventArgs& e) {
    switch (e.type) {
        case TouchAreaEventType::Down:
            pressed = true;
            OnPointerDown();
            e.handled = true;  // keeps the touch bound to this button
            break;
        case TouchAreaEventType::Move:
        case TouchAreaEventType::Enter:
            // A finger that slides in from elsewhere has no press here, so its touch is left
            // unhandled.
            if (pressed) e.handled = true;
            break;
        case TouchAreaEventType::Up: {
            if (!pressed) break;
            pressed = false;
            OnPointerUp();
            e.handled = true;
            // The press is already over when onClick runs. A release outside the area is still
            // handled but raises no click.
            if (area && area->IsTouchingMe(e.worldTouchPoint.x, e.worldTouchPoint.y))
                OnPointerClick();
            break;
        }
        case TouchAreaEventType::Exit:
            // The touch was taken away (a raw listener handled it): no click follows.
            if (pressed) {
                pressed = false;
                OnPointerUp();
            }
            break;
    }
}

}  // namespace Wendor
