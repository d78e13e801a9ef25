/*
 * Fades one balloon sprite in with an alpha tween and hides it at once on request. The stored
 * tween id is both the handle for cancelling and the latch that keeps a repeated show from
 * starting a second fade.
 */
#include "app/characters/effects/Helium.h"

#include "engine/anim/AnimationOperations.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"

ENGINE_REGISTER_COMPONENT(Helium);
ENGINE_REGISTER_OPERATION(Helium, "BalloonShow", &Helium::BalloonShow);
ENGINE_REGISTER_OPERATION(Helium, "BalloonHide", &Helium::BalloonHide);

void Helium::Describe(engine::Fields<Helium>&) {}

void Helium::Awake() {
    engine::Node* n = node()->Find(BALLOON_PATH);
    balloon = n ? n->GetComponent<engine::SpriteRenderer>() : nullptr;
    // Must be read before any clip point changes the alpha, since it is the value every fade ends
    // at.
    if (balloon) initialAlpha = balloon->color.a;
}

void Helium::BalloonHide() {
    if (fadeTweenId) {
        engine::Tween::Cancel(*fadeTweenId);
        fadeTweenId.reset();
    }
    if (engine::SpriteRenderer* r = balloon.get()) r->color.a = 0.0f;
}

void Helium::BalloonShow() {
    engine::SpriteRenderer* r = balloon.get();
    // The id stays set after the fade has finished; only BalloonHide clears it and allows another
    // fade.
    if (fadeTweenId || !r) return;
    engine::Ref<engine::SpriteRenderer> ref = r;
    fadeTweenId = engine::Tween::Alpha([ref] { return ref ? ref->color.a : 0.0f; },
                                       [ref](float a) {
                                           if (ref) ref->color.a = a;
                                       },
                                       initialAlpha, BALLOON_FADE_SECS)
                      .SetTarget(r->node())
                      .Start();
}
