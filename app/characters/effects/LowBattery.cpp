/*
 * Steers an indicator's animator through its start time and speed. Clip operations run the
 * charging or discharging state at a fixed quick rate, while the play callbacks rewind the
 * discharging state, adjust its speed on each tick to follow the play position, and let it run out
 * on stop. `currentAnimName` records which state was last started, so that a reversal can be
 * recognised.
 */
#include "app/characters/effects/LowBattery.h"

#include <algorithm>

#include "engine/anim/AnimationOperations.h"
#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"

ENGINE_REGISTER_COMPONENT(LowBattery);
ENGINE_REGISTER_OPERATION(LowBattery, "StartChargeAnimation", &LowBattery::StartChargeAnimation);
ENGINE_REGISTER_OPERATION(LowBattery, "StartDischargeAnimation",
                          &LowBattery::StartDischargeAnimation);

void LowBattery::Describe(engine::Fields<LowBattery>& f) {
    f.Field("chargeAnimator", &LowBattery::chargeAnimator);
}

float LowBattery::CurrentClipLength() const {
    const engine::Animator* a = chargeAnimator.get();
    return a ? a->GetCurrentAnimatorClipInfo(0).length() : 0.0f;
}

void LowBattery::OnEnable() {
    // Freezes the indicator until something starts it; StartAnimation and OnPlayStop both read a
    // speed of 0 as not running.
    if (engine::Animator* a = chargeAnimator.get()) a->speed = 0.0f;
}

void LowBattery::Start() {
    if (engine::Animator* a = chargeAnimator.get())
        currentAnimName = a->GetCurrentAnimatorClipInfo(0).name();
}

void LowBattery::StartAnimation(const std::string& state) {
    engine::Animator* a = chargeAnimator.get();
    if (!a) return;
    const float normalized = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
    // The same state goes on from where it is. A reversal at 0.3 starts the other clip at 0.7, and
    // one at 1.4, past the end, counts as 1 and starts at 0.
    float t0 = normalized;
    // The two clips mirror each other: a reversal continues from the same visible level.
    if (a->speed != 0.0f && state != currentAnimName) t0 = 1.0f - std::min(normalized, 1.0f);
    a->Play(state, -1, t0);
    // Twice the clip's length in seconds as speed makes a full run last half a second, whatever
    // the clip.
    a->speed = 2.0f * CurrentClipLength();
    currentAnimName = state;
}

void LowBattery::StartChargeAnimation() { StartAnimation(CHARGING); }

void LowBattery::StartDischargeAnimation() { StartAnimation(DISCHARGING); }

void LowBattery::OnPlayStart(uint32_t, float) {
    engine::Animator* a = chargeAnimator.get();
    if (!a) return;
    a->Play(DISCHARGING, -1, 0.0f);
    currentAnimName = DISCHARGING;
}

void LowBattery::OnPlayTick(uint32_t position, uint32_t length, float freqFactor) {
    engine::Animator* a = chargeAnimator.get();
    // A zero length has no position to follow; the indicator keeps its speed.
    if (!a || length == 0) return;
    const float p = static_cast<float>(position) / static_cast<float>(length);
    // At position 0 the animator's time may still be from before the rewind, so it is taken as 0.
    const float n = p == 0.0f ? 0.0f : a->GetCurrentAnimatorStateInfo(0).normalizedTime;
    const float c = CurrentClipLength();
    // The second factor stretches the clip over the whole play, with `length` in milliseconds; the
    // first corrects drift. A 2 s clip over 4000 ms at factor 1 has a base speed of 0.5; at p =
    // 0.5 and n = 0.4 it runs at 1.1 * 0.5 = 0.55 to catch up.
    a->speed = (p - n + 1.0f) * (c * 1000.0f / static_cast<float>(length) * freqFactor);
}

void LowBattery::OnPlayStop() {
    engine::Animator* a = chargeAnimator.get();
    if (!a) return;
    // A frozen indicator is left alone, as is one already discharging at the quick rate or faster.
    if (a->speed > 0.0f &&
        (currentAnimName != DISCHARGING || a->speed < 2.0f * CurrentClipLength()))
        StartDischargeAnimation();
}
