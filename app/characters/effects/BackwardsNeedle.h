#pragma once
// One needle of the backwards character's clock. It spins about its local z axis with inertia:
// every frame its signed speed (degrees per second; negative turns clockwise) moves by
// `acceleration` per second towards the current direction and is held within +-maxVelocity, so
// a needle told to reverse slows down, stops and then spins the other way. On its first frame it
// starts at full speed in its direction.
#include "engine/core/Component.h"

namespace engine {
template <class C>
class Fields;
}

class BackwardsNeedle : public engine::Component {
public:
    float maxVelocity = 1.0f;   // degrees per second
    float acceleration = 0.1f;  // degrees per second, per second
    bool clockwise = true;
    float velocity = 0.0f;  // state

    static void Describe(engine::Fields<BackwardsNeedle>& f);

    void SetClockWise(bool value) { clockwise = value; }
    // One frame of `deltaTime` seconds (Update passes the frame time).
    void Step(float deltaTime);

protected:
    void Start() override;
    void Update() override;
};
