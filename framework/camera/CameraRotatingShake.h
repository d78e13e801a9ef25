#pragma once
// Shakes its node by rotation: for `shakeDuration` seconds of unscaled time the node turns by a
// random angle (in degrees, per axis) whose size falls linearly from `shakeAmount` to nothing,
// smoothly (towards each new angle by frame time x smoothAmount) or at once; it then returns
// to no rotation. A new shake replaces a running one.
//
//   {"type": "CameraRotatingShake", "shakeAmount": 2, "shakeDuration": 0.4, "smooth": true}
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {
template <class C>
class Fields;
}

namespace Wendor {

class CameraRotatingShake : public engine::Component {
public:
    float shakeAmount = 0.0f;    // degrees
    float shakeDuration = 0.0f;  // seconds
    bool smooth = false;
    float smoothAmount = 5.0f;

    static void Describe(engine::Fields<CameraRotatingShake>& f);

    void ShakeCamera(float amount, float duration);
    bool IsShaking() const { return shakeRoutine != 0; }

private:
    engine::Routine ShakeRoutine();
    engine::RoutineHandle shakeRoutine = 0;
};

}  // namespace Wendor
