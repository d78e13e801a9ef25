#pragma once
// The switch of parallax scrolling, on the main camera beside its CameraController: with it,
// every ParallaxElement moves with the camera at its own speed; turning MoveParallax on makes
// them take the camera's place at that moment as their starting point.
#include "engine/core/Component.h"

namespace engine {
template <class C>
class Fields;
}

namespace Wendor {

class ParallaxCamera : public engine::Component {
public:
    bool MoveParallax = true;

    static void Describe(engine::Fields<ParallaxCamera>& f);
};

}  // namespace Wendor
