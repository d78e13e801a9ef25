/*
 * Keeps the node's starting rotation and sets the pose from it and one accumulated angle.
 */
#include "app/gallery/Spinner.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"

ENGINE_REGISTER_COMPONENT(Spinner);

void Spinner::Describe(engine::Fields<Spinner>& f) {
    f.Field("axis", &Spinner::axis).Field("degreesPerSecond", &Spinner::degreesPerSecond);
}

void Spinner::Start() { start = node()->localRotation(); }

void Spinner::Update() {
    if (axis == engine::Vec3{}) return;  // no axis to turn about
    // fmod keeps the sum small, and its sign: 350 plus 20 becomes 10, -350 minus 20 becomes -10.
    degrees = std::fmod(degrees + degreesPerSecond * engine::Time::deltaTime(), 360.0f);
    node()->SetLocalRotation(start * engine::Quat::AngleAxis(degrees, axis));
}
