#pragma once
// Lets animation clips shake the main camera: the clip event "ShakeCamera" (float: a factor of
// the authored amount, 0 meaning 1) calls Shake on the main camera's CameraController and
// ShakeCamera on its CameraRotatingShake, whichever it has. On the node of the clip's animator,
// for example a heavy character's stomp.
//
//   {"type": "CameraShakeTrigger", "amount": 0.08, "duration": 0.35, "rotationDegrees": 1.5}
#include "engine/core/Component.h"

namespace engine {
template <class C>
class Fields;
}

namespace Wendor {

class CameraShakeTrigger : public engine::Component {
public:
    float amount = 0.1f;           // world units of the positional shake
    float duration = 0.3f;         // seconds
    float rotationDegrees = 0.0f;  // of the rotating shake; 0: none

    static void Describe(engine::Fields<CameraShakeTrigger>& f);

    void ShakeCamera(float factor);
};

}  // namespace Wendor
