/*
 * Moves a camera node once per frame so that it trails a target, and adds a fading shake on top.
 * LateUpdate runs the follow step, then the shake, then the event, so listeners read the final,
 * shaken position. Both steps work from RestingPosition, the node's position less the last shake
 * offset, so the shake does not feed into the damping. The window centre, look-ahead and damping
 * velocity carry over from one step to the next.
 */
#include "framework/camera/CameraController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/math/Random.h"

namespace Wendor {

using engine::Vec3;

ENGINE_REGISTER_COMPONENT(CameraController);

void CameraController::Describe(engine::Fields<CameraController>& f) {
    f.Field("dimensions", &CameraController::dimensions)
        .Field("followingObject", &CameraController::followingObject)
        .Field("trapPos", &CameraController::trapPos)
        .Field("trapSize", &CameraController::trapSize)
        .Field("offset", &CameraController::offset)
        .Field("lookAhead", &CameraController::lookAhead)
        .Field("dampingTime", &CameraController::dampingTime)
        .Field("ignoreMin", &CameraController::ignoreMin)
        .Field("min", &CameraController::min)
        .Field("ignoreMax", &CameraController::ignoreMax)
        .Field("max", &CameraController::max);
}

namespace {
float& Axis(Vec3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }
float Axis(const Vec3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }
}  // namespace

float CameraController::SmoothDamp(float current, float target, float& velocity, float smoothTime,
                                   float deltaTime) {
    // A frame of zero length changes nothing and must leave here, because the overshoot branch
    // divides by deltaTime.
    if (deltaTime <= 0.0f) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) with a polynomial. With smoothTime 0.3 and deltaTime 0.03, x is 0.2 and
    // e about 0.819, so from 0 at rest towards 1 the output is 1 - 1.2 * 0.819, about 0.017.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float output = target + (change + temp) * e;
    // Never overshoot the target.
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        velocity = (output - target) / deltaTime;
    }
    return output;
}

Vec3 CameraController::RestingPosition() const { return node()->position() - shakeOffset; }

void CameraController::Move(Vec3 position, bool useDamping) {
    const Vec3 current = RestingPosition();
    Vec3 result = current;
    const int axes = dimensions == 3 ? 3 : 2;
    const float dt = engine::Time::deltaTime();
    for (int a = 0; a < axes; ++a) {
        const float p = Axis(position, a);
        float& t = Axis(trapPos, a);
        const float s = Axis(trapSize, a);
        float& c = Axis(currentLookAhead, a);
        if (p < t - s / 2.0f) {
            t = p + s / 2.0f;
            c = Axis(lookAhead, a);
        } else if (p > t + s / 2.0f) {
            // With centre 0, size 2 and look-ahead 0.5, a target at 1.5 is past the edge at 1: the
            // centre becomes 0.5, c becomes -0.5, and the aim before the offset is 1.
            t = p - s / 2.0f;
            c = -Axis(lookAhead, a);
        }
        float target = t - c + Axis(offset, a);
        if (useDamping) {
            target =
                SmoothDamp(Axis(current, a), target, Axis(dampingVelocity, a), dampingTime, dt);
        } else {
            Axis(dampingVelocity, a) = 0.0f;
        }
        if (!ignoreMin) target = std::max(target, Axis(min, a));
        // Max is applied last, so it wins where min is larger.
        if (!ignoreMax) target = std::min(target, Axis(max, a));
        Axis(result, a) = target;
    }
    node()->SetPosition(result + shakeOffset);
}

void CameraController::Shake(float amount, float duration) {
    shakeRemainingTime = duration;
    shakeDuration = duration;
    shakeAmount = amount;
}

void CameraController::ApplyShake() {
    // Must be read before shakeOffset is cleared, or the old offset would stay in the position.
    const Vec3 rest = RestingPosition();
    shakeOffset = {};
    if (shakeRemainingTime > 0.0f && shakeDuration > 0.0f) {
        Vec3 r = engine::Random::InsideUnitSphere();
        r.z = 0.0f;
        shakeOffset = r * (shakeAmount * shakeRemainingTime / shakeDuration);
        shakeRemainingTime -= engine::Time::unscaledDeltaTime();
    } else {
        shakeRemainingTime = std::min(shakeRemainingTime, 0.0f);
    }
    node()->SetPosition(rest + shakeOffset);
}

void CameraController::Start() {
    if (engine::Node* target = followingObject.get()) Move(target->position(), false);
}

void CameraController::LateUpdate() {
    if (engine::Node* target = followingObject.get()) Move(target->position(), dampingTime > 0.0f);
    // The offset test gives one more call after the time has run out, which takes the last offset
    // back.
    if (shakeRemainingTime > 0.0f || shakeOffset != Vec3{}) ApplyShake();
    OnPositionUpdated.Invoke(this);
}

}  // namespace Wendor
