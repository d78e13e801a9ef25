/*
 * Drives an element's alpha in two ways: Fade() hands the work to the tween facility, while
 * FadeRoutine() is a coroutine that moves the alpha itself once a frame. Both begin with Cancel(),
 * which raises fadeSerial and drops the tween id, so an older fade of either kind gives way. Steps
 * on the way go straight to SetElementAlpha(); the final value goes through
 * SetAlphaAndActiveStatus(), which may deactivate the node.
 */
#include "framework/graphics/Visibility.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"

namespace Wendor {

namespace {

// Equal within the usual float tolerance.
bool Approximately(float a, float b) {
    // The FLT_MIN floor lets two zeros pass the strict comparison. Near 0 the tolerance shrinks
    // with the values: 1e-7 and 0 differ by 1e-7, but the limit is only 1e-13, so they count as
    // different.
    return std::fabs(b - a) <
           std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), FLT_MIN * 8.0f);
}

}  // namespace

void Visibility::Describe(engine::Fields<Visibility>& f) {
    f.Field("deactivateOnHide", &Visibility::deactivateOnHide)
        .Field("ignoreTimeScale", &Visibility::ignoreTimeScale);
}

void Visibility::Init() { initialized = true; }
void Visibility::SetElementAlpha(float) { EnsureInit(); }
float Visibility::GetElementAlpha() {
    EnsureInit();
    return 0.0f;
}

bool Visibility::IsVisible() { return GetAlpha() > 0.0f; }

float Visibility::GetAlpha() { return node()->activeSelf() ? GetElementAlpha() : 0.0f; }

void Visibility::SetAlphaAndActiveStatus(float alpha) {
    if (alpha > 0.0f && !node()->activeSelf()) node()->SetActive(true);
    SetElementAlpha(alpha);
    // The comparison is exact: an alpha of 0.001 leaves the node active.
    if (alpha == 0.0f && deactivateOnHide && node()->activeSelf()) node()->SetActive(false);
}

void Visibility::SetAlpha(float alpha) {
    Cancel();
    SetAlphaAndActiveStatus(alpha);
}

void Visibility::SetVisible(bool visible) {
    Fade(0.0f, visible ? 1.0f : 0.0f, engine::Ease::Linear);
}
void Visibility::Show() { SetVisible(true); }
void Visibility::Hide() { SetVisible(false); }

void Visibility::FadeIn(float d, engine::Ease e, Done done) { Fade(d, 1.0f, e, std::move(done)); }
void Visibility::FadeOut(float d, engine::Ease e, Done done) { Fade(d, 0.0f, e, std::move(done)); }

void Visibility::HideAndFadeIn(float d, engine::Ease e, Done done) {
    Cancel();
    // Only the element's alpha is zeroed here; Hide() could deactivate a node that Fade() would
    // activate again at once.
    SetElementAlpha(0.0f);
    Fade(d, 1.0f, e, std::move(done));
}

void Visibility::ShowAndFadeOut(float d, engine::Ease e, Done done) {
    Show();
    Fade(d, 0.0f, e, std::move(done));
}

void Visibility::Cancel() {
    ++fadeSerial;  // a stepwise fade sees it at its next step and stops where it is
    if (fadeTweenId) {
        if (engine::World::Current()) engine::Tween::Cancel(*fadeTweenId);
        fadeTweenId.reset();
    }
}

bool Visibility::IsFading() const {
    // A cancelled stepwise fade leaves its old serial behind. It no longer equals fadeSerial, so
    // the fade stops counting before its next step.
    if (runningRoutineSerial != 0 && runningRoutineSerial == fadeSerial) return true;
    return fadeTweenId && engine::Tween::IsTweening(*fadeTweenId);
}

void Visibility::Fade(float duration, float finalAlpha, engine::Ease ease, Done onComplete) {
    Cancel();
    if (duration <= 0.0f) {
        SetAlphaAndActiveStatus(finalAlpha);
        if (onComplete) onComplete();
        return;
    }
    // The start is what GetAlpha reads now: 0 for an inactive node, whatever its element keeps.
    const float from = GetAlpha();
    if (!node()->activeSelf()) node()->SetActive(true);
    SetElementAlpha(from);
    fadeTweenId = engine::Tween::Value(from, finalAlpha, duration)
                      .SetEase(ease)
                      .SetUseRealTime(ignoreTimeScale)
                      .SetTarget(static_cast<const engine::Object*>(this))
                      .OnUpdate([this](float a) { SetElementAlpha(a); })
                      .OnComplete([this, finalAlpha, done = std::move(onComplete)] {
                          // Forgotten first, because done may start a new fade whose id must stay
                          // stored.
                          fadeTweenId.reset();
                          SetAlphaAndActiveStatus(finalAlpha);
                          if (done) done();
                      })
                      .Start();
}

engine::Routine Visibility::FadeInRoutine(float duration) { return FadeRoutine(duration, 1.0f); }
engine::Routine Visibility::FadeOutRoutine(float duration) { return FadeRoutine(duration, 0.0f); }

engine::Routine Visibility::HideAndFadeInRoutine(float duration) {
    // This is a plain function, not a coroutine: the cancel and the zero alpha take effect at the
    // call, before the caller starts the returned routine.
    Cancel();
    SetElementAlpha(0.0f);
    return FadeRoutine(duration, 1.0f);
}

engine::Routine Visibility::ShowAndFadeOutRoutine(float duration) {
    Show();
    return FadeRoutine(duration, 0.0f);
}

engine::Routine Visibility::FadeRoutine(float duration, float finalAlpha) {
    // The set-up runs when the caller starts the routine. The routine belongs to the caller, so
    // a later call on this component stops it through the serial, and it never outlives us.
    Cancel();
    const uint64_t mine = fadeSerial;
    const engine::Ref<Visibility> self = this;
    const float from = GetAlpha();
    if (!node()->activeSelf()) node()->SetActive(true);
    SetElementAlpha(from);
    if (duration <= 0.0f || Approximately(GetElementAlpha(), finalAlpha)) {
        SetAlphaAndActiveStatus(finalAlpha);
        co_return;
    }
    // Alpha per second over the whole distance. From 0 to 1 in 0.5 s it is 2, so frames of 0.25 s
    // step to 0.5 and then 1, and the third frame finishes the fade.
    const float speed = std::fabs(from - finalAlpha) / duration;
    runningRoutineSerial = mine;
    // Each frame either ends the fade (the end was reached) or moves one step towards it.
    while (true) {
        co_await engine::NextFrame();
        // self is tested first, since fadeSerial is a member of the component that may be gone.
        if (!self || fadeSerial != mine) co_return;  // destroyed, or a newer call took over
        const float now = GetElementAlpha();
        if (Approximately(now, finalAlpha)) {
            runningRoutineSerial = 0;
            SetAlphaAndActiveStatus(finalAlpha);
            co_return;
        }
        const float dt =
            ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
        const float step = speed * dt;
        const float left = finalAlpha - now;
        // A step that would reach or pass the end lands exactly on it, so the next frame's check
        // succeeds.
        SetElementAlpha(std::fabs(left) <= step ? finalAlpha : now + (left > 0 ? step : -step));
    }
}

}  // namespace Wendor
