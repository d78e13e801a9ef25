/*
 * Passes an animation event on to whichever shake components the main camera has.
 */
#include "framework/camera/CameraShakeTrigger.h"

#include "engine/anim/AnimationOperations.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/render/Camera.h"
#include "framework/camera/CameraController.h"
#include "framework/camera/CameraRotatingShake.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT(CameraShakeTrigger);
ENGINE_REGISTER_OPERATION(CameraShakeTrigger, "ShakeCamera", &CameraShakeTrigger::ShakeCamera);

void CameraShakeTrigger::Describe(engine::Fields<CameraShakeTrigger>& f) {
    f.Field("amount", &CameraShakeTrigger::amount)
        .Field("duration", &CameraShakeTrigger::duration)
        .Field("rotationDegrees", &CameraShakeTrigger::rotationDegrees);
}

// The main camera is looked up on each call, so no reference is kept between events. The factor
// scales strength but not duration: amount 0.1 with factor 2 shakes by 0.2 for the same time.
void CameraShakeTrigger::ShakeCamera(float factor) {
    if (factor == 0.0f) factor = 1.0f;
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    if (auto* c = cam->GetComponent<CameraController>()) c->Shake(amount * factor, duration);
    // With 0 degrees the call is skipped, since it would stop a rotating shake already running.
    if (auto* r = cam->GetComponent<CameraRotatingShake>(); r && rotationDegrees != 0.0f)
        r->ShakeCamera(rotationDegrees * factor, duration);
}

}  // namespace Wendor
