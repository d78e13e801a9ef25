/*
 * Blends a sprite's authored colour towards the background's edge colour and repeats this on each
 * colour event while enabled. Waking records the authored colour and looks for the themer;
 * enabling subscribes and tints at once, and disabling unsubscribes.
 */
#include "app/characters/themes/ThemedSprite.h"

#include <algorithm>

#include "app/characters/themes/BackgroundSpriteThemer.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRenderer.h"

ENGINE_REGISTER_COMPONENT(ThemedSprite);

void ThemedSprite::Describe(engine::Fields<ThemedSprite>& f) {
    f.Field("amount", &ThemedSprite::amount);
}

// Channels move linearly: 0.2 towards 1.0 with amount 0.6 gives 0.68. Amounts outside 0 to 1 are
// clamped.
engine::Color ThemedSprite::ColorFor(engine::Color authored, engine::Color theme, float amount) {
    const float a = std::clamp(amount, 0.0f, 1.0f);
    return {authored.r + (theme.r - authored.r) * a, authored.g + (theme.g - authored.g) * a,
            authored.b + (theme.b - authored.b) * a, authored.a};
}

void ThemedSprite::Awake() {
    sprite = GetComponent<engine::SpriteRenderer>();
    // Recorded before the first tint, so later updates start from the authored colour, not a
    // tinted one.
    if (sprite) authored = sprite->color;
    engine::World* w = node()->world();
    engine::Node* n = w ? w->FindNode(BackgroundSpriteThemer::PATH) : nullptr;
    BackgroundSpriteThemer* t = n ? n->GetComponent<BackgroundSpriteThemer>() : nullptr;
    themer = t ? t : BackgroundSpriteThemer::instance;
}

void ThemedSprite::Subscribe() {
    if (!themer) themer = BackgroundSpriteThemer::instance;
    if (BackgroundSpriteThemer* t = themer.get(); t && !handle)
        handle = t->OnColorChanged.Add([this] { UpdateColor(); });
    // Needed even after subscribing, as the themer may have painted before this sprite began
    // listening.
    UpdateColor();
}

void ThemedSprite::OnEnable() { Subscribe(); }

// The themer may wake after this sprite (another branch of the scene): look again then.
void ThemedSprite::Start() {
    if (!handle) Subscribe();
}

void ThemedSprite::OnDisable() {
    if (BackgroundSpriteThemer* t = themer.get(); t && handle) t->OnColorChanged.Remove(handle);
    handle = 0;
}

void ThemedSprite::UpdateColor() {
    engine::SpriteRenderer* s = sprite.get();
    const BackgroundSpriteThemer* t = themer.get();
    // Before the first painting GetColor returns transparent black, which would darken the sprite.
    if (!s || !t || !t->currentColorGradient()) return;
    s->color = ColorFor(authored, t->GetColor(), amount);
}
