#pragma once
// The low-battery character's charge indicator, a second animation controller with the states
// "LowBatteryCharge_charging" and "LowBatteryCharge_discharging" (each other's reverse). Clip
// points start either direction; playback drains it in step with the clip being played.
//
//   start(state): from the indicator's current visible level (reversed when the direction
//                 changes while it runs), at a speed that runs the whole clip in 0.5 s
//   OnPlayStart:  drain from full; OnPlayTick stretches the drain over the clip's length (as the
//                 effect's frequency factor changes it) and catches up with the playback position
//   OnPlayStop:   drain the rest in at most 0.5 s unless already draining that fast
// The indicator stands still (speed 0) each time the component is enabled.
#include <cstdint>
#include <string>

#include "app/characters/CharacterScript.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
template <class C>
class Fields;
class Animator;
}  // namespace engine

class LowBattery : public engine::Component, public CharacterScript::IAudioEvents {
public:
    static inline const std::string CHARGING = "LowBatteryCharge_charging";
    static inline const std::string DISCHARGING = "LowBatteryCharge_discharging";

    engine::Ref<engine::Animator> chargeAnimator;  // authored

    static void Describe(engine::Fields<LowBattery>& f);

    void StartChargeAnimation();     // clip point
    void StartDischargeAnimation();  // clip point

    // Playback of the character's clip (lengths and positions in milliseconds)
    void OnPlayStart(uint32_t length, float freqFactor) override;
    void OnPlayStop() override;
    void OnPlayTick(uint32_t position, uint32_t length, float freqFactor) override;

    const std::string& currentAnim() const { return currentAnimName; }

protected:
    void OnEnable() override;
    void Start() override;

private:
    void StartAnimation(const std::string& state);
    float CurrentClipLength() const;

    std::string currentAnimName;
};
