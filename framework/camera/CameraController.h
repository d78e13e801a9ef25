#pragma once
// Makes a camera follow a target through a dead-zone window, with look-ahead, damping, bounds
// and shake. On the camera's node.
//
//   {"type": "CameraController", "followingObject": "Hero", "trapSize": [2, 1, 1],
//    "lookAhead": [0.5, 0, 0], "dampingTime": 0.3, "ignoreMin": false, "min": [0, -5, 0]}
//
// Per axis (x, y, and z when dimensions is 3; else z stays), p the target's coordinate and T, S,
// L the window's centre, size and look-ahead on that axis:
//   p below T - S/2: T = p + S/2 and the look-ahead c = +L; p above T + S/2: T = p - S/2 and
//   c = -L; else T and c stay. The camera aims at T - c + offset, smoothly damped over
//   dampingTime (0: no damping), then clamped to [min, max] where the ignore flags are off.
// After every frame's animation update: the follow step (the first frame jumps there without
// damping), then the shake, then OnPositionUpdated.
//
// Shake: each frame the camera is moved off its resting place by a random point of the unit
// disc times shakeAmount x shakeRemainingTime / shakeDuration, which shrinks to nothing in
// unscaled time. The previous frame's offset is taken back first, so a camera that follows
// nothing returns exactly to where it stood.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector.h"

namespace engine {
template <class C>
class Fields;
}

namespace Wendor {

class CameraController : public engine::Component {
public:
    static constexpr int AXIS_X = 0;
    static constexpr int AXIS_Y = 1;
    static constexpr int AXIS_Z = 2;

    int dimensions = 2;  // 2: follow x and y; 3: also z
    engine::Ref<engine::Node> followingObject;
    engine::Vec3 trapPos{0, 0, 0};  // centre of the dead-zone window (moves while following)
    engine::Vec3 trapSize{1, 1, 1};
    engine::Vec3 offset{0, 0, 0};
    engine::Vec3 lookAhead{0, 0, 0};
    float dampingTime = 0.3f;  // seconds; 0: none
    bool ignoreMin = true;
    engine::Vec3 min{0, 0, 0};
    bool ignoreMax = true;
    engine::Vec3 max{0, 0, 0};

    engine::Event<CameraController*> OnPositionUpdated;

    // State
    engine::Vec3 currentLookAhead{0, 0, 0};
    engine::Vec3 dampingVelocity{0, 0, 0};
    float shakeRemainingTime = 0.0f;
    float shakeAmount = 0.0f;
    float shakeDuration = 0.0f;

    static void Describe(engine::Fields<CameraController>& f);

    // One follow step towards `position` (the target's), with or without damping.
    void Move(engine::Vec3 position, bool useDamping);
    void Shake(float amount, float duration);
    // The camera's place without the current shake offset.
    engine::Vec3 RestingPosition() const;

    // Unity-style critically damped spring towards target (no speed limit).
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                            float deltaTime);

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void ApplyShake();
    engine::Vec3 shakeOffset{0, 0, 0};  // applied in the last frame
};

}  // namespace Wendor
