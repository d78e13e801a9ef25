// The demo scene loads the string table through the framework's ResourceManager component, which
// no other file registers yet. Registering a class twice under one name is harmless, so this stays
// correct once the framework registers it itself.
#include "engine/assets/ComponentRegistry.h"
#include "framework/resources/ResourceManager.h"

ENGINE_REGISTER_COMPONENT_AS(Wendor::ResourceManager, "ResourceManager");
