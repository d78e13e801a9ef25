/*
 * Integrates a signed angular speed every frame and turns the node by it; the direction flag only
 * picks the sign of the acceleration.
 */
#include "app/characters/effects/BackwardsNeedle.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"

ENGINE_REGISTER_COMPONENT(BackwardsNeedle);

void BackwardsNeedle::Describe(engine::Fields<BackwardsNeedle>& f) {
    f.Field("maxVelocity", &BackwardsNeedle::maxVelocity)
        .Field("acceleration", &BackwardsNeedle::acceleration)
        .Field("clockwise", &BackwardsNeedle::clockwise);
}

void BackwardsNeedle::Start() { velocity = clockwise ? -maxVelocity : maxVelocity; }

void BackwardsNeedle::Update() { Step(engine::Time::deltaTime()); }

void BackwardsNeedle::Step(float dt) {
    // With the default values, a needle at -1 told to reverse gains 0.1 per second: it stands
    // still after 10 s and reaches +1 after 20 s.
    velocity += clockwise ? -acceleration * dt : acceleration * dt;
    velocity = std::clamp(velocity, -maxVelocity, maxVelocity);
    node()->SetLocalRotation(node()->localRotation() *
                             engine::Quat::AngleAxis(velocity * dt, {0.0f, 0.0f, 1.0f}));
}
