/*
 * Owns the tree of nodes and drives each frame over it: systems by phase, component hooks,
 * routines, then deferred destruction. Waking, disabling and destroying walk a subtree from the
 * parent down; hooks may change the tree in the middle of a walk, so each walk goes over snapshots
 * and checks flags again as it proceeds. Requests to destroy are queued by object id and carried
 * out in FlushDestroyed, the last step of a frame.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"

namespace engine {

World::World() : previous(current) {
    root.reset(new Node(this, "<world>"));
    root->hierarchyActive = true;
    retired.reset(new Node(this, "<retired>"));
    current = this;
}

// The nodes go first, while the scheduler and both holder nodes still exist, because destroying
// them runs hooks and stops routines. The child count is read again each round, since a hook may
// add or remove nodes.
World::~World() {
    while (root->childCount() > 0) DestroyImmediate(root->GetChild(root->childCount() - 1));
    while (retired->childCount() > 0)
        DestroyImmediate(retired->GetChild(retired->childCount() - 1));
    scheduler.Clear();
    root.reset();
    retired.reset();
    if (current == this) current = previous;
}

void World::Step() {
    Time::AdvanceFrame();
    RunSystems(FramePhase::Input);
    RunUpdates(false);
    scheduler.ResumeAfterUpdate();
    RunSystems(FramePhase::Animation);
    RunUpdates(true);
    RunSystems(FramePhase::Tween);
    RunSystems(FramePhase::Render);
    scheduler.ResumeEndOfFrame();
    FlushDestroyed();
}

// Quit is checked between frames only, so a frame in which it is requested still runs to its end.
void World::Run(int frames) {
    for (int i = 0; frames < 0 || i < frames; ++i) {
        if (Application::IsQuitRequested()) break;
        Step();
    }
}

World::SystemId World::AddSystem(FramePhase phase, std::function<void()> fn, int order) {
    const SystemId id = nextSystemId++;
    auto s = std::make_unique<System>(System{id, phase, order, std::move(fn)});
    // upper_bound lands behind equal entries, which keeps ties in the order added: in a phase
    // holding orders 0, 0, 5, a new 0 goes in third.
    auto at = std::upper_bound(systems.begin(), systems.end(), s, [](const auto& a, const auto& b) {
        return a->phase != b->phase ? a->phase < b->phase : a->order < b->order;
    });
    systems.insert(at, std::move(s));
    return id;
}

void World::RemoveSystem(SystemId id) {
    for (auto& s : systems)
        if (s->id == id) s->removed = true;  // erased after the phase, so a running one stays valid
}

void World::RunSystems(FramePhase phase) {
    bool anyRemoved = false;
    for (size_t i = 0; i < systems.size(); ++i) {
        System* s = systems[i].get();
        if (s->phase == phase && !s->removed && s->fn) s->fn();
        anyRemoved = anyRemoved || s->removed;
    }
    // Erasing inside the loop would shift entries under the index. A system flagged after the
    // index has passed it may stay until a later call, but its flag already keeps it from running.
    if (anyRemoved) std::erase_if(systems, [](const auto& s) { return s->removed; });
}

Node* World::FindNode(std::string_view path) const { return root->Find(path); }

void World::Register(Component* c) {
    // The index is the component's slot in behaviours; FlushDestroyed renumbers it when it closes
    // gaps.
    c->registryIndex = behaviours.size();
    behaviours.push_back(c);
}

// The early pass gives Start to whatever is due before it calls the first Update, so an Update can
// count on the Starts of that pass. A component that is inactive now gets its Start in the first
// early pass that finds it active and enabled.
void World::RunUpdates(bool late) {
    const size_t count = behaviours.size();  // components added now wait for the next frame
    if (!late) {
        for (size_t i = 0; i < count; ++i) {
            Component* c = behaviours[i];
            if (c && !c->started && c->isActiveAndEnabled()) {
                // Set before the call, so a Start that throws is not run again.
                c->started = true;
                Object::RunningScope running(c);
                c->Start();
            }
        }
    }
    for (size_t i = 0; i < count; ++i) {
        Component* c = behaviours[i];
        // The late pass may count components added since the early one; they have not started, so
        // they are skipped here.
        if (!c || !c->started || !c->isActiveAndEnabled()) continue;
        Object::RunningScope running(c);
        if (late)
            c->LateUpdate();
        else
            c->Update();
    }
}

// Sets the flags of the whole subtree before a hook runs, so hooks see the final state of the
// other nodes. A child switched off itself is passed over with all below it, as it stays inactive
// whatever its parent does.
void World::SetHierarchyFlags(Node* n, bool active) {
    n->hierarchyActive = active;
    for (auto& ch : n->children)
        if (ch->selfActive) SetHierarchyFlags(ch.get(), active);
}

void World::ActivateSubtree(Node* n) {
    SetHierarchyFlags(n, true);
    WakeSubtree(n);
}

void World::WakeSubtree(Node* n) {
    if (!n->hierarchyActive) return;  // a hook switched it off again
    std::vector<Component*> snapshot;
    snapshot.reserve(n->comps.size());
    for (auto& c : n->comps) snapshot.push_back(c.get());
    for (Component* c : snapshot) {
        // An earlier hook in this loop may have destroyed this component or switched the node off.
        if (c->destroyed || !n->hierarchyActive) continue;
        if (!c->awoken) {
            // Awake also runs on a disabled component; only OnEnable depends on isEnabled. The
            // flag is set first, so a hook that toggles the node cannot bring a second Awake.
            c->awoken = true;
            Object::RunningScope running(c);
            c->Awake();
        }
        EnableComponent(c);
    }
    std::vector<Node*> kids;
    kids.reserve(n->children.size());
    for (auto& ch : n->children) kids.push_back(ch.get());
    for (Node* ch : kids)
        if (ch->selfActive && ch->parentNode == n) WakeSubtree(ch);
}

void World::DeactivateSubtree(Node* n) {
    SetHierarchyFlags(n, false);
    NotifyDisabledSubtree(n);
}

void World::NotifyDisabledSubtree(Node* n) {
    std::vector<Component*> snapshot;
    for (auto& c : n->comps) snapshot.push_back(c.get());
    for (Component* c : snapshot) {
        if (n->hierarchyActive) break;  // a hook switched it on again
        DisableComponent(c);
        // Routines stop even where the component was disabled and has no OnDisable to run.
        scheduler.StopAllOf(c);
    }
    std::vector<Node*> kids;
    for (auto& ch : n->children) kids.push_back(ch.get());
    for (Node* ch : kids)
        if (!ch->hierarchyActive && ch->parentNode == n) NotifyDisabledSubtree(ch);
}

// enableNotified pairs the hooks: OnEnable is not repeated until OnDisable has run, and OnDisable
// needs an OnEnable before it. Both methods change the flag before calling the hook, so a nested
// call does nothing.
void World::EnableComponent(Component* c) {
    if (c->isEnabled && !c->enableNotified && !c->destroyed && c->ownerNode->hierarchyActive) {
        c->enableNotified = true;
        Object::RunningScope running(c);
        c->OnEnable();
    }
}

void World::DisableComponent(Component* c) {
    if (c->enableNotified) {
        c->enableNotified = false;
        Object::RunningScope running(c);
        c->OnDisable();
    }
}

void World::RequestDestroy(Node* n) {
    if (!n || n->destroyRequested) return;
    n->destroyRequested = true;
    // An id is queued, not the pointer: if the node is destroyed before the flush, the lookup
    // finds nothing and the entry is skipped.
    pendingNodes.push_back(n->id());
}

void World::RequestDestroy(Component* c) {
    if (!c || c->destroyRequested) return;
    c->destroyRequested = true;
    pendingComponents.push_back(c->id());
}

void World::Retire(Node* n) {
    if (!n) return;
    RequestDestroy(n);
    if (n->parentNode != root.get()) return;
    auto& sib = root->children;
    auto it = std::find_if(sib.begin(), sib.end(), [n](auto& c) { return c.get() == n; });
    if (it == sib.end()) return;
    std::unique_ptr<Node> moved = std::move(*it);
    sib.erase(it);
    // The node changes parent before it is deactivated, so its OnDisable hooks already find it
    // gone from the top level.
    n->parentNode = retired.get();
    retired->children.push_back(std::move(moved));
    if (n->hierarchyActive) DeactivateSubtree(n);
}

void World::FlushDestroyed() {
    // Hooks run here may request more destruction. Swapping the lists out lets those requests
    // collect apart from the list being walked, and the loop repeats until none are left.
    while (!pendingNodes.empty() || !pendingComponents.empty()) {
        std::vector<ObjectId> nodes;
        nodes.swap(pendingNodes);
        for (ObjectId id : nodes)
            if (auto* n = static_cast<Node*>(Object::Find(id))) DestroyNodeNow(n);
        std::vector<ObjectId> comps;
        comps.swap(pendingComponents);
        for (ObjectId id : comps)
            if (auto* c = static_cast<Component*>(Object::Find(id))) DestroyComponentNow(c);
    }
    if (behavioursHaveHoles) {
        std::erase(behaviours, nullptr);
        // Closing gaps moves slots: with A, null, B, component B goes from 2 to 1.
        for (size_t i = 0; i < behaviours.size(); ++i) behaviours[i]->registryIndex = i;
        behavioursHaveHoles = false;
    }
}

void World::DestroyImmediate(Node* n) {
    if (n) DestroyNodeNow(n);
}

void World::DestroyImmediate(Component* c) {
    if (c) DestroyComponentNow(c);
}

// Runs OnDestroy for the whole subtree, parents before children, while the node still sits in the
// tree. A component that never awoke gets no OnDestroy, and the destroyed flag, set before the
// hook, keeps it from running twice.
void World::RunDestroyHooks(Node* n) {
    n->destroyRequested = true;
    std::vector<Component*> snapshot;
    for (auto& c : n->comps) snapshot.push_back(c.get());
    for (Component* c : snapshot) {
        scheduler.StopAllOf(c);
        if (c->awoken && !c->destroyed) {
            c->destroyed = true;
            Object::RunningScope running(c);
            c->OnDestroy();
        }
        c->destroyed = true;
        c->EndSubscriptions();
    }
    n->EndSubscriptions();
    std::vector<Node*> kids;
    for (auto& ch : n->children) kids.push_back(ch.get());
    for (Node* ch : kids) RunDestroyHooks(ch);
}

void World::DestroyNodeNow(Node* n) {
    // Taken before any hook runs, because afterwards n may point to a freed node and only a lookup
    // by id can tell.
    const ObjectId id = n->id();
    if (n->hierarchyActive) DeactivateSubtree(n);
    if (!Object::Find(id)) return;  // a hook destroyed it already
    RunDestroyHooks(n);
    if (!Object::Find(id)) return;
    Node* p = n->parentNode;
    auto& sib = p->children;
    auto it = std::find_if(sib.begin(), sib.end(), [n](auto& c) { return c.get() == n; });
    if (it == sib.end()) return;
    // Ownership moves to a local first, so the node has left its parent's list by the time its
    // destructor runs.
    std::unique_ptr<Node> doomed = std::move(*it);
    sib.erase(it);
    doomed.reset();
}

void World::DestroyComponentNow(Component* c) {
    Node* n = c->ownerNode;
    DisableComponent(c);
    scheduler.StopAllOf(c);
    if (c->awoken && !c->destroyed) {
        c->destroyed = true;
        Object::RunningScope running(c);
        c->OnDestroy();
    }
    c->destroyed = true;
    c->EndSubscriptions();
    auto& list = n->comps;
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it == list.end()) return;
    std::unique_ptr<Component> doomed = std::move(*it);
    list.erase(it);
    doomed.reset();
}

}  // namespace engine
