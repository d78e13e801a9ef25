/*
 * A routine started on enable alternates between waiting and playing the frames, while LateUpdate
 * pins the node to the world position captured when the bubble appeared. The renderer's enabled
 * flag links the two: the node is pinned only while the sprite shows.
 */
#include "app/characters/effects/DrunkBubble.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/math/Random.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/SpriteRenderer.h"

ENGINE_REGISTER_COMPONENT(DrunkBubble);

void DrunkBubble::Describe(engine::Fields<DrunkBubble>& f) {
    f.Custom("sprites",
             [](DrunkBubble& b, const engine::FieldValue& v) {
                 b.sprites = engine::ReadSpriteListField(v);
             })
        .Field("invisibleMinDuration", &DrunkBubble::invisibleMinDuration)
        .Field("invisibleMaxDuration", &DrunkBubble::invisibleMaxDuration)
        .Field("frameDuration", &DrunkBubble::frameDuration);
}

void DrunkBubble::Awake() {
    spriteRenderer = GetComponent<engine::SpriteRenderer>();
    initialLocalPosition = node()->localPosition();
    for (float& p : pauses) p = engine::Random::Range(invisibleMinDuration, invisibleMaxDuration);
}

bool DrunkBubble::IsShown() const {
    const engine::SpriteRenderer* r = spriteRenderer.get();
    return r && r->enabled();
}

void DrunkBubble::SetShown(bool shown) {
    if (engine::SpriteRenderer* r = spriteRenderer.get()) r->SetEnabled(shown);
}

void DrunkBubble::OnEnable() {
    // A routine stopped in mid-play leaves the sprite showing, so every enable begins hidden.
    SetShown(false);
    if (routine) StopRoutine(routine);
    routine = StartRoutine(Run());
}

void DrunkBubble::OnDisable() {
    if (routine) StopRoutine(routine);
    routine = 0;
}

engine::Routine DrunkBubble::Run() {
    for (;;) {
        co_await engine::Seconds(
            pauses[static_cast<size_t>(engine::Random::Range(0, PAUSE_COUNT))]);
        // Pinning in LateUpdate has changed the local position. It must be restored before the
        // world position is read, or the next bubble would appear at the previous one's spot.
        node()->SetLocalPosition(initialLocalPosition);
        shownPostion = node()->position();
        SetShown(true);
        for (const auto& frame : sprites) {
            // The renderer is fetched again for each frame because it may have gone during the
            // wait.
            if (engine::SpriteRenderer* r = spriteRenderer.get()) r->sprite = frame;
            co_await engine::Seconds(frameDuration);
        }
        SetShown(false);
    }
}

void DrunkBubble::LateUpdate() {
    if (IsShown()) node()->SetPosition(shownPostion);
}
