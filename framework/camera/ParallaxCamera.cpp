/*
 * Makes MoveParallax settable from authored data; the flag is read by ParallaxElement after each
 * camera step.
 */
#include "framework/camera/ParallaxCamera.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT(ParallaxCamera);

void ParallaxCamera::Describe(engine::Fields<ParallaxCamera>& f) {
    f.Field("MoveParallax", &ParallaxCamera::MoveParallax);
}

}  // namespace Wendor
