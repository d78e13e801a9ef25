/*
 * Turns a node by fading random rotations, one step per frame, in a routine. ShakeCamera stores
 * the settings and stops a running routine before starting the next, so two never write the
 * rotation at once. The routine clears its handle when it ends, which is how IsShaking turns
 * false.
 */
#include "framework/camera/CameraRotatingShake.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Random.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT(CameraRotatingShake);

void CameraRotatingShake::Describe(engine::Fields<CameraRotatingShake>& f) {
    f.Field("shakeAmount", &CameraRotatingShake::shakeAmount)
        .Field("shakeDuration", &CameraRotatingShake::shakeDuration)
        .Field("smooth", &CameraRotatingShake::smooth)
        .Field("smoothAmount", &CameraRotatingShake::smoothAmount);
}

void CameraRotatingShake::ShakeCamera(float amount, float duration) {
    shakeAmount = amount;
    shakeDuration = duration;
    if (shakeRoutine) StopRoutine(shakeRoutine);
    shakeRoutine = 0;
    shakeRoutine = StartRoutine(ShakeRoutine());
}

engine::Routine CameraRotatingShake::ShakeRoutine() {
    float elapsed = 0.0f;
    // Local copies keep a running shake unaffected by later writes to the fields. A duration of 0
    // skips the loop, so the division below never sees it.
    const float duration = shakeDuration;
    const float amount = shakeAmount;
    while (elapsed < duration) {
        // With amount 2 and duration 0.4, at 0.1 seconds the strength is 0.3 / 0.4 * 2 = 1.5
        // degrees.
        const float strength = (duration - elapsed) / duration * amount;
        elapsed += engine::Time::unscaledDeltaTime();
        const engine::Quat target =
            engine::Quat::Euler(engine::Random::InsideUnitSphere() * strength);
        if (smooth) {
            node()->SetLocalRotation(engine::Quat::Slerp(
                node()->localRotation(), target, engine::Time::unscaledDeltaTime() * smoothAmount));
        } else {
            node()->SetLocalRotation(target);
        }
        co_await engine::NextFrame();
    }
    node()->SetLocalRotation(engine::Quat::Identity());
    shakeRoutine = 0;
}

}  // namespace Wendor
