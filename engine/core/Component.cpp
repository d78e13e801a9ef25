/*
 * Connects a component to the world of its node. Enabling, routines and destruction are all
 * forwarded there, and a component without a node only keeps its flag.
 */
#include "engine/core/Component.h"


#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

// The slot is set to null and flagged as a hole rather than erased, so the indexes held by other
// components stay right. An unregistered component has the largest size_t as its index and fails
// the bounds test.
Component::~Component() {
    if (ownerNode) {
        World* w = ownerNode->world();
        w->routines().StopAllOf(this);
        if (registryIndex < w->behaviours.size() && w->behaviours[registryIndex] == this) {
            w->behaviours[registryIndex] = nullptr;
            w->behavioursHaveHoles = true;
        }
    }
}

void Component::SetEnabled(bool value) {
    if (isEnabled == value) return;
    isEnabled = value;
    // Before Awake or on an inactive node only the flag changes; no hook is triggered from here.
    if (!ownerNode || !ownerNode->activeInHierarchy() || !awoken) return;
    if (value) ownerNode->world()->EnableComponent(this);
    else ownerNode->world()->DisableComponent(this);
}

bool Component::isActiveAndEnabled() const {
    return isEnabled && ownerNode && ownerNode->activeInHierarchy() && !destroyed;
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // The enabled flag is not tested: a disabled component on an active node may still start
    // routines.
    if (!ownerNode || !ownerNode->activeInHierarchy() || destroyed) {
        Log::Error("Routine not started: node '" + (ownerNode ? ownerNode->Path() : std::string("?")) +
                   "' is inactive");
        return 0;
    }
    return ownerNode->world()->routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (ownerNode) ownerNode->world()->routines().Stop(handle);
}

void Component::StopAllRoutines() {
    if (ownerNode) ownerNode->world()->routines().StopAllOf(this);
}

void Destroy(Node* node) {
    if (node) node->world()->RequestDestroy(node);
}

void Destroy(Component* component) {
    if (component && component->node()) component->node()->world()->RequestDestroy(component);
}

}  // namespace engine
