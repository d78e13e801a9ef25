#pragma once
// Behaviour attached to a node. The frame loop calls the hooks in this order:
//
//   Awake      once, when the node is first active in the hierarchy (on an inactive node it
//              waits). Called even when the component is disabled.
//   OnEnable   after Awake, and every later time the component becomes enabled and active.
//   Start      once, before the first Update, when enabled and active.
//   Update     every frame while enabled and active.
//   LateUpdate every frame after all updates and the animation step.
//   OnDisable  when it stops being enabled and active (disabled, node deactivated, destroyed).
//   OnDestroy  when destroyed, only if it was awoken.
//
// Routines started by a component (StartRoutine) end when it is destroyed or its node leaves the
// active hierarchy. Disabling the component alone does not stop them. Subscriptions it holds as
// owner and tweens started while its code runs end when it is destroyed (see Object.h).
#include <cstdint>

#include "engine/core/Node.h"
#include "engine/core/Object.h"

namespace engine {

class Routine;
using RoutineHandle = uint64_t;  // 0 = none

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    Node* node() const { return ownerNode; }
    bool enabled() const { return isEnabled; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;
    bool IsAwake() const { return awoken; }

    template <class T>
    T* GetComponent() const {
        return ownerNode->GetComponent<T>();
    }

    // Runs the routine at once up to its first wait; returns a handle to stop it (0 when it ended
    // at once or could not start because the node is inactive). An error thrown before that first
    // wait is thrown from here, to the caller; see Routine.h for one thrown later.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class World;
    friend class Node;
    Node* ownerNode = nullptr;
    bool isEnabled = true;
    bool awoken = false;
    bool started = false;
    bool enableNotified = false;  // OnEnable ran and OnDisable has not yet
    bool destroyed = false;       // OnDestroy ran; the object is about to be deleted
    size_t registryIndex = static_cast<size_t>(-1);  // slot in the world's update list
};

// Deferred: the node (with its subtree) or the component is destroyed at the end of the frame;
// until then it goes on as before (it still updates in this frame).
void Destroy(Node* node);
void Destroy(Component* component);

}  // namespace engine
