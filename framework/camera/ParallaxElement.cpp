/*
 * Shifts a layer by a share of the main camera's movement. Awake finds the camera and its
 * components, OnEnable subscribes to the controller's event and OnDisable unsubscribes. Each event
 * compares the camera's position with the one stored at the previous event, then stores the new
 * one.
 */
#include "framework/camera/ParallaxElement.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/render/Camera.h"
#include "framework/camera/CameraController.h"
#include "framework/camera/ParallaxCamera.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT(ParallaxElement);

void ParallaxElement::Describe(engine::Fields<ParallaxElement>& f) {
    f.Field("horizontalSpeed", &ParallaxElement::horizontalSpeed)
        .Field("verticalSpeed", &ParallaxElement::verticalSpeed)
        .Field("moveInOppositeDirection", &ParallaxElement::moveInOppositeDirection);
}

// The camera is looked up only here, so without a main camera at this moment the element stays
// unsubscribed.
void ParallaxElement::Awake() {
    if (engine::Camera* cam = engine::Camera::main()) {
        cameraNode = cam->node();
        cameraController = cam->GetComponent<CameraController>();
        parallaxCamera = cam->GetComponent<ParallaxCamera>();
    }
}

void ParallaxElement::OnEnable() {
    if (CameraController* c = cameraController.get())
        subscription = c->OnPositionUpdated.Add(this, &ParallaxElement::OnCameraPositionUpdated);
}

void ParallaxElement::OnDisable() {
    if (CameraController* c = cameraController.get(); c && subscription)
        c->OnPositionUpdated.Remove(subscription);
    subscription = 0;
}

void ParallaxElement::Reset() {
    if (engine::Node* cam = cameraNode.get()) previousCameraPosition = cam->position();
}

void ParallaxElement::OnCameraPositionUpdated(CameraController*) {
    ParallaxCamera* sw = parallaxCamera.get();
    engine::Node* cam = cameraNode.get();
    if (!sw || !cam) return;
    // The remembered flag starts false and is cleared on retrieval from the pool, so the first
    // step with MoveParallax on measures from the current place and d is 0.
    if (sw->MoveParallax && !previousMoveParallax) previousCameraPosition = cam->position();
    previousMoveParallax = sw->MoveParallax;
    const engine::Vec3 now = cam->position();
    const engine::Vec3 d = now - previousCameraPosition;
    const float s = moveInOppositeDirection ? -1.0f : 1.0f;
    const engine::Vec3 p = node()->position();
    // A camera step of 2 in x at speed 0.6 shifts the layer by 1.2, or by -1.2 in the opposite
    // direction; z is kept.
    node()->SetPosition({p.x + s * d.x * horizontalSpeed, p.y + s * d.y * verticalSpeed, p.z});
    previousCameraPosition = now;
}

}  // namespace Wendor
