#pragma once
// A background layer that moves with the main camera at its own speed: after every camera step
// of the main camera's CameraController it moves by (s dx horizontalSpeed, s dy verticalSpeed),
// d being how far the camera moved since the last step and s = -1 with moveInOppositeDirection
// (else 1). Speed 1 keeps the layer fixed on screen, 0 leaves it in the world, between the two
// it lags like a distant layer. Without a ParallaxCamera on the camera it never moves; each time
// that switch comes on, the element starts again from the camera's place then (no jump).
//
//   {"type": "ParallaxElement", "horizontalSpeed": 0.6, "verticalSpeed": 0}
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector.h"
#include "framework/pool/IPoolItem.h"

namespace engine {
template <class C>
class Fields;
}

namespace Wendor {

class CameraController;
class ParallaxCamera;

class ParallaxElement : public engine::Component, public IPoolItem {
public:
    float horizontalSpeed = 0.0f;
    float verticalSpeed = 0.0f;
    bool moveInOppositeDirection = false;

    static void Describe(engine::Fields<ParallaxElement>& f);

    // Takes the camera's current place as the previous one: the next step moves nothing.
    void Reset();

    void OnInstantiatePoolItem() override {}
    void OnRetrievePoolItem() override { previousMoveParallax = false; }
    void OnRecyclePoolItem() override {}

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnCameraPositionUpdated(CameraController* controller);

    engine::Vec3 previousCameraPosition{};
    bool previousMoveParallax = false;
    engine::Ref<CameraController> cameraController;
    engine::Ref<ParallaxCamera> parallaxCamera;
    engine::Ref<engine::Node> cameraNode;
    engine::EventHandle subscription = 0;
};

}  // namespace Wendor
