/*
 * Blinks by having Show and Hide schedule each other, with one delayed call pending at a time.
 * Each also raises its event, through which followers change in the same call; a follower returns
 * before scheduling, so its rhythm comes from its leader alone.
 */
#include "app/characters/EyeBlink.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweener.h"

ENGINE_REGISTER_COMPONENT(EyeBlink);

void EyeBlink::Describe(engine::Fields<EyeBlink>& f) {
    f.Field("visibleDuration", &EyeBlink::visibleDuration)
        .Field("invisibleDurationMin", &EyeBlink::invisibleDurationMin)
        .Field("invisibleDurationMax", &EyeBlink::invisibleDurationMax)
        .Field("parentEyeBlink", &EyeBlink::parentEyeBlink);
}

void EyeBlink::Awake() {
    sprite = node()->GetComponent<engine::SpriteRenderer>();
    // Each character blinks on its own rhythm.
    random.seed(static_cast<unsigned>(id()));
    if (EyeBlink* leader = parentEyeBlink.get()) {
        // Remembers whom it subscribed to, so OnDestroy removes the handlers from that leader even
        // if parentEyeBlink is assigned anew later.
        subscribedTo = leader;
        showHandle = leader->onShow.Add([this] { Show(); });
        hideHandle = leader->onHide.Add([this] { Hide(); });
    }
}

void EyeBlink::Start() {
    started = true;
    if (!parentEyeBlink) Hide();
}

void EyeBlink::OnEnable() {
    // `started` leaves the first cycle to Start; later enables begin a new one here, since
    // OnDisable cancelled the pending call.
    if (started && !parentEyeBlink) Hide();
}

void EyeBlink::OnDisable() { CancelScheduled(); }

void EyeBlink::OnDestroy() {
    if (EyeBlink* leader = subscribedTo.get()) {
        leader->onShow.Remove(showHandle);
        leader->onHide.Remove(hideHandle);
    }
}

void EyeBlink::SetAlpha(float alpha) {
    if (engine::SpriteRenderer* s = sprite.get()) s->color = s->color.WithAlpha(alpha);
}

void EyeBlink::Hide() {
    SetAlpha(0.0f);
    onHide();
    if (parentEyeBlink) return;
    // The bounds are put in order because the distribution needs lo <= hi: settings of 6 and 1
    // still give a pause between 1 and 6 seconds.
    const float lo = std::min(invisibleDurationMin, invisibleDurationMax);
    const float hi = std::max(invisibleDurationMin, invisibleDurationMax);
    lastPause = std::uniform_real_distribution<float>(lo, hi)(random);
    if (lastPause > hi) lastPause = hi;  // the distribution's upper end is open; keep it inside
    Schedule(lastPause, &EyeBlink::Show);
}

void EyeBlink::Show() {
    SetAlpha(1.0f);
    onShow();
    if (parentEyeBlink) return;
    Schedule(visibleDuration, &EyeBlink::Hide);
}

void EyeBlink::Schedule(float seconds, void (EyeBlink::*next)()) {
    CancelScheduled();
    // An inactive blink ends its chain here, and OnEnable starts it again.
    if (!node()->activeInHierarchy()) return;
    scheduled = engine::Tweener::Current()
                    .DelayedCall(seconds, [this, next] { (this->*next)(); })
                    .SetTarget(static_cast<const engine::Object*>(this))
                    .Start();
}

void EyeBlink::CancelScheduled() {
    // The tweener is used only while a world exists, as this can run during shutdown; the id is
    // dropped either way.
    if (scheduled && engine::World::Current()) engine::Tweener::Current().Cancel(scheduled);
    scheduled = 0;
}
