/*
 * Keeps template instances for reuse, with a stack of free ones per template. Startup pools fill
 * the stacks in Awake; Retrieve takes from a stack or makes a new instance, and Recycle puts it
 * back through AddToPool. Three records must agree: allObjects holds refs to what was made for a
 * template, pooledObjects the free ones, and retrievedObjects maps a handed-out node's id to its
 * template, which tells Recycle the stack to use. Notify announces these steps to the instance and
 * to outside listeners.
 */
#include "framework/pool/TemplatePool.h"

#include "engine/assets/ComponentRegistry.h"
#include "framework/logging/Logger.h"
#include "framework/messages/MessageSystem.h"
#include "framework/messages/Messenger.h"
#include "framework/pool/IPoolItem.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT(TemplatePool);

void TemplatePool::StartupPool::Describe(engine::Fields<StartupPool>& f) {
    f.Field("size", &StartupPool::size).Field("template", &StartupPool::templateAsset);
}

void TemplatePool::Describe(engine::Fields<TemplatePool>& f) {
    f.Field("startupPools", &TemplatePool::startupPools).Field("debug", &TemplatePool::debug);
}

void TemplatePool::DebugLog(const std::string& line) const {
    if (debug) Logger::Write(line);
}

// Startup instances hear the instantiate and recycle hooks, but not the retrieve hook, before
// their first use. A size of 0 or less makes none.
void TemplatePool::Awake() {
    instance = this;
    for (const auto& pool : startupPools) {
        if (!pool.templateAsset) continue;
        for (int i = 0; i < pool.size; ++i) {
            engine::InstantiateParams p;
            p.parent = node();
            engine::Node* obj = engine::Instantiate(*pool.templateAsset, p);
            allObjects[pool.templateAsset].emplace_back(obj);
            Notify(obj, &IPoolItem::OnInstantiatePoolItem, EVENT_NODE_INSTANTIATED, pool.templateAsset);
            AddToPool(obj, pool.templateAsset);
        }
        DebugLog("Added " + std::to_string(pool.size) + " objects to '" + pool.templateAsset->name() +
                 "' pool");
    }
}

// A pool that woke later may have taken over instance; its entry must survive the end of this one.
void TemplatePool::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// The hook is sent before deactivation because components on an inactive node do not hear it.
void TemplatePool::AddToPool(engine::Node* obj, const engine::TemplateHandle& templ) {
    Notify(obj, &IPoolItem::OnRecyclePoolItem, EVENT_NODE_RECYCLED, templ);
    obj->SetParent(node(), false);
    obj->SetActive(false);
    pooledObjects[templ].emplace_back(obj);
}

engine::Node* TemplatePool::Retrieve(const engine::TemplateHandle& templ, engine::Vec3 position,
                                     std::optional<engine::Quat> rotation,
                                     std::optional<engine::Vec3> localScale, engine::Node* parent,
                                     bool instantiateInWorldSpace) {
    if (!templ) throw std::invalid_argument("TemplatePool::Retrieve: no template");
    engine::Node* obj = nullptr;
    auto stack = pooledObjects.find(templ);
    // Takes the most recently recycled instance first and drops refs to destroyed nodes: with a
    // live ref under two dead ones, three are popped and the live one is used.
    while (stack != pooledObjects.end() && !stack->second.empty() && !obj) {
        obj = stack->second.back().get();  // null when destroyed behind the pool's back
        stack->second.pop_back();
    }
    if (obj) {
        if (instantiateInWorldSpace) {
            // The pose is given in world terms, so it is set before the move to the new parent,
            // which then has to preserve it.
            obj->SetPosition(position);
            obj->SetRotation(rotation.value_or(templ->localRotation()));
            obj->SetLocalScale(localScale.value_or(templ->localScale()));
            obj->SetParent(parent, true);
            obj->SetActive(true);
        } else {
            obj->SetParent(parent, false);
            obj->SetActive(true);
            obj->SetLocalPosition(position);
            obj->SetLocalRotation(rotation.value_or(templ->localRotation()));
            obj->SetLocalScale(localScale.value_or(templ->localScale()));
        }
        DebugLog("Object retrieved from '" + templ->name() + "' pool. Objects in this pool: " +
                 std::to_string(stack->second.size()));
    } else {
        engine::InstantiateParams p;
        p.parent = parent ? parent : node();
        p.worldSpace = instantiateInWorldSpace;
        p.position = position;
        p.rotation = rotation;  // unset: what the template gives it
        p.scale = localScale;
        obj = engine::Instantiate(*templ, p);
        allObjects[templ].emplace_back(obj);
        Notify(obj, &IPoolItem::OnInstantiatePoolItem, EVENT_NODE_INSTANTIATED, templ);
        DebugLog("Object of type '" + templ->name() + "' instantiated (No objects in this pool)");
    }
    // Recorded before the notification, so a hook that asks IsRetrieved or calls Recycle finds the
    // instance registered.
    retrievedObjects[obj->id()] = templ;
    Notify(obj, &IPoolItem::OnRetrievePoolItem, EVENT_NODE_RETRIEVED, templ);
    return obj;
}

void TemplatePool::Recycle(engine::Node* obj) {
    if (!obj) return;
    auto it = retrievedObjects.find(obj->id());
    if (it == retrievedObjects.end()) {
        Logger::WriteError("TemplatePool: '" + obj->name() +
                           "' was not handed out by the pool (or was already recycled); destroying it");
        engine::Destroy(obj);
        return;
    }
    // Copied, because the erase destroys the entry the handle lives in and it is still needed
    // below.
    const engine::TemplateHandle templ = it->second;
    retrievedObjects.erase(it);
    AddToPool(obj, templ);
    DebugLog("Object added to '" + templ->name() + "' pool. Objects in this pool: " +
             std::to_string(pooledObjects[templ].size()));
}

// Destroys handed-out instances as well as free ones, so callers must drop their pointers first. A
// template with no recorded instances changes nothing.
void TemplatePool::RemoveTemplateAndDestroyInstances(const engine::TemplateHandle& templ) {
    auto all = allObjects.find(templ);
    if (all == allObjects.end()) return;
    for (const auto& ref : all->second) {
        // Erased even when the node is already gone, so no entry for it stays behind.
        retrievedObjects.erase(ref.id());
        if (engine::Node* n = ref.get()) engine::Destroy(n);
    }
    allObjects.erase(all);
    pooledObjects.erase(templ);
}

// Counts only refs whose node still exists: a stack of three with one destroyed gives 2, while the
// debug lines report the raw size.
size_t TemplatePool::PooledCount(const engine::TemplateHandle& templ) const {
    auto it = pooledObjects.find(templ);
    if (it == pooledObjects.end()) return 0;
    size_t n = 0;
    for (const auto& r : it->second) n += r ? 1 : 0;
    return n;
}

bool TemplatePool::IsRetrieved(const engine::Node* n) const {
    return n && retrievedObjects.count(n->id()) > 0;
}

// The instance's own components are called first; the broadcast then goes out whether or not one
// of them heard the hook.
void TemplatePool::Notify(engine::Node* obj, void (IPoolItem::*hook)(), const std::string& event,
                          const engine::TemplateHandle& templ) {
    // The instance's own node only; enabled components of an active node only.
    MessageSystem::SendMessage<IPoolItem>(obj, [hook](IPoolItem& item) { (item.*hook)(); }, false,
                                          false, false);
    Messenger<engine::Node*, engine::TemplateHandle>::Broadcast(event, obj, templ);
}

}  // namespace Wendor
