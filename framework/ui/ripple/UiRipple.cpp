/*
 * Runs one ripple from press to fade-out, on a node that is reused and stays inactive in between.
 * StartRipple activates the node, clears what the last run left, and starts the growth and a
 * minimum-show timer. The fade needs both the release and the end of that timer; each of them
 * calls Disappear, and the later one gets through.
 */
#include "framework/ui/ripple/UiRipple.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Wendor {

engine::Image* UiRipple::image() const { return img.get(); }

// The image's alpha is read once, before any fade changes it, and is the level each run starts
// from.
void UiRipple::Awake() {
    img = node()->GetComponent<engine::Image>();
    if (engine::Node* p = node()->parent()) parentImage = p->GetComponent<engine::Image>();
    maxAlphaValue = img ? img->color.a : 1.0f;
    node()->SetActive(false);
}

void UiRipple::OnDisable() {
    CancelAnimations();
    if (node()->activeSelf()) node()->SetActive(false);  // disabled alone: stay out of sight
}

// The timer id is cleared by hand because a cancelled call never runs its callback, and Disappear
// would wait on the id for good.
void UiRipple::CancelAnimations() {
    if (engine::World::Current()) engine::Tween::Cancel(static_cast<const engine::Object*>(this));
    timerId.reset();
}

// A finished fade leaves alpha at 0, and an unfinished one would still deactivate the node during
// the new run.
void UiRipple::ResetState() {
    CancelAnimations();
    disappearing = false;
    endRequested = false;
    node()->SetLocalScale({0, 0, 1});
    if (engine::Image* i = img.get()) i->color = i->color.WithAlpha(maxAlphaValue);
}

void UiRipple::StartRipple(engine::Vec2 p) {
    if (!node()->activeSelf()) node()->SetActive(true);
    if (!isActiveAndEnabled()) return;  // under an inactive element: nothing to show
    node()->SetLocalPosition({p.x, p.y, 0});
    ResetState();

    // Grow to 2.2 diagonals of the element, so the circle covers its corners from any point.
    float s = 0.0f;
    // For a 300 by 400 parent and a ripple 100 wide, s = 2.2 * 500 / 100 = 11: a radius of 550
    // against a diagonal of 500. Without a usable size s stays 0.
    auto* own = node()->GetComponent<engine::RectTransform>();
    auto* parent =
        node()->parent() ? node()->parent()->GetComponent<engine::RectTransform>() : nullptr;
    if (own && parent && own->rect().width > 0.0f) {
        const engine::Vec2 size = parent->size();
        s = SIZE_TO_DIAGONAL * std::sqrt(size.x * size.x + size.y * size.y) / own->rect().width;
    }
    engine::Node* n = node();
    engine::Tween::Value(0.0f, 1.0f, APPEAR_SECS)
        .SetEase(engine::Ease::OutQuad)
        .SetUseRealTime()
        .SetTarget(static_cast<const engine::Object*>(this))
        .OnUpdate([n, s](float v) {
            n->SetLocalScale({v * s, v * s, 1});
        })
        .Start();
    timerId = engine::Tween::DelayedCall(MIN_SHOW_SECS,
                                         [this] {
                                             // Cleared first, since Disappear returns while the id
                                             // is set.
                                             timerId.reset();
                                             Disappear();
                                         })
                  .SetUseRealTime()
                  .SetTarget(static_cast<const engine::Object*>(this))
                  .Start();
}

void UiRipple::EndRipple() {
    endRequested = true;
    Disappear();
}

// Released after 0.1 s, the ripple starts to fade at 0.25 s; released after 1 s, it fades at once.
// Repeated calls do not restart the fade.
void UiRipple::Disappear() {
    if (disappearing || !endRequested || timerId) return;
    disappearing = true;
    engine::Image* i = img.get();
    if (!i) {
        node()->SetActive(false);
        return;
    }
    engine::Tween::Value(maxAlphaValue, 0.0f, DISAPPEAR_SECS)
        .SetEase(engine::Ease::OutQuad)
        .SetUseRealTime()
        .SetTarget(static_cast<const engine::Object*>(this))
        .OnUpdate([this](float a) {
            if (engine::Image* im = img.get()) im->color = im->color.WithAlpha(a);
        })
        .OnComplete([this] { node()->SetActive(false); })
        .Start();
}

}  // namespace Wendor
