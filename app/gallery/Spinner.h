#pragma once
// Turns its node about a local axis at a steady rate, on game time: about z it spins in the
// screen's plane, about x it tilts towards and away from the camera. The turn is always the
// authored rotation times the angle so far, so a frame's pose is exact, not a sum of steps.
#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {
template <class C>
class Fields;
}

class Spinner final : public engine::Component {
public:
    engine::Vec3 axis{0.0f, 0.0f, 1.0f};  // local; need not be unit length
    float degreesPerSecond = 90.0f;       // positive: counter-clockwise seen along -axis

    float angle() const { return degrees; }  // turned so far

    static void Describe(engine::Fields<Spinner>& f);  // axis, degreesPerSecond

protected:
    void Start() override;
    void Update() override;

private:
    engine::Quat start;
    float degrees = 0.0f;
};
