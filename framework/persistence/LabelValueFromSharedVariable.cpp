/*
 * Registers the int, float and string label components so that authored data can create them.
 */
#include "framework/persistence/LabelValueFromSharedVariable.h"

#include "engine/assets/ComponentRegistry.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT(LabelValueFromSharedInt);
ENGINE_REGISTER_COMPONENT(LabelValueFromSharedFloat);
ENGINE_REGISTER_COMPONENT(LabelValueFromSharedString);

}  // namespace Wendor
