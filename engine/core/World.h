#pragma once
// The scene and its frame loop. One World is current at a time (the last one made); nodes made
// with Node::Create join it.
//
// Frame order (Step):
//   clock -> Input systems -> Start/Update -> routines waiting a frame, seconds or a condition
//   -> Animation systems -> LateUpdate -> Tween systems -> Render systems
//   -> routines waiting for the end of the frame -> deferred destruction
//
// Other modules (input, animation, tweens, rendering, audio) plug into the phases as systems.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/RoutineScheduler.h"

namespace engine {

class Component;

enum class FramePhase { Input, Animation, Tween, Render };

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current() { return current; }

    // Runs one frame. An error thrown by a hook, a system or a routine resumed after a wait
    // leaves it (see Routine.h); the frame is cut short there.
    void Step();
    // Runs frames until `frames` have run (negative: until Application::Quit is requested).
    void Run(int frames = -1);

    // Systems: per-frame callbacks in a phase, in ascending order, then in the order added.
    using SystemId = uint64_t;
    SystemId AddSystem(FramePhase phase, std::function<void()> fn, int order = 0);
    void RemoveSystem(SystemId id);

    // Top-level nodes, in order.
    int rootCount() const { return root->childCount(); }
    Node* GetRoot(int index) const { return root->GetChild(index); }
    // First top-level node with this name, then the path below it ("Game/Canvas/ToolBar").
    Node* FindNode(std::string_view path) const;

    RoutineScheduler& routines() { return scheduler; }

    // Destroys at once, with the usual disable/destroy hooks (teardown and tests).
    void DestroyImmediate(Node* node);
    void DestroyImmediate(Component* component);
    void RequestDestroy(Node* node);
    void RequestDestroy(Component* component);
    // Takes a top-level node out of the scene now and destroys it at the end of the frame: it is
    // deactivated (OnDisable runs, its routines stop) and no longer a top-level node, so neither
    // FindNode nor a walk over the roots reaches it. Other nodes are only requested to go.
    void Retire(Node* node);
    // Runs the deferred destructions now (the frame loop does this at the end of every frame).
    void FlushDestroyed();

private:
    friend class Node;
    friend class Component;

    void Register(Component* c);
    void ActivateSubtree(Node* n);
    void DeactivateSubtree(Node* n);
    void SetHierarchyFlags(Node* n, bool active);
    void WakeSubtree(Node* n);
    void NotifyDisabledSubtree(Node* n);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void DestroyNodeNow(Node* n);
    void DestroyComponentNow(Component* c);
    void RunDestroyHooks(Node* n);
    void RunSystems(FramePhase phase);
    void RunUpdates(bool late);

    static inline World* current = nullptr;
    World* previous = nullptr;
    std::unique_ptr<Node> root;
    std::unique_ptr<Node> retired;       // holds retired top-level nodes until they are destroyed
    std::vector<Component*> behaviours;  // every live component, in the order added
    bool behavioursHaveHoles = false;
    std::vector<ObjectId> pendingNodes;
    std::vector<ObjectId> pendingComponents;
    RoutineScheduler scheduler;
    struct System {
        SystemId id;
        FramePhase phase;
        int order;
        std::function<void()> fn;
        bool removed = false;
    };
    std::vector<std::unique_ptr<System>> systems;  // stable, so a running system may add more
    SystemId nextSystemId = 1;
};

}  // namespace engine
