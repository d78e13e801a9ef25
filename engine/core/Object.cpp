/*
 * Hands out object ids, keeps the id-to-object map behind Find, and tracks which object's code is
 * running. The running object is stored as an id and looked up on each read. Each object also
 * holds its event subscriptions, removed before it leaves the map.
 */
#include "engine/core/Object.h"

#include <algorithm>
#include <unordered_map>

namespace engine {
namespace {
ObjectId nextId = 1;
std::unordered_map<ObjectId, Object*>& Registry() {
    static std::unordered_map<ObjectId, Object*> registry;
    return registry;
}
thread_local ObjectId running = 0;  // an id, so an object destroyed while it runs reads null
}  // namespace

Object::Object() : objectId(nextId++) { Registry().emplace(objectId, this); }

Object::~Object() {
    EndSubscriptions();
    Registry().erase(objectId);
}

Object* Object::Find(ObjectId id) {
    if (id == 0) return nullptr;
    auto& r = Registry();
    auto it = r.find(id);
    return it == r.end() ? nullptr : it->second;
}

size_t Object::LiveCount() { return Registry().size(); }

Object* Object::Running() { return Find(running); }

// Nested scopes restore the outer object, so they must end in reverse order of creation.
Object::RunningScope::RunningScope(Object* object) : previous(running) {
    running = object ? object->id() : 0;
}

Object::RunningScope::~RunningScope() { running = previous; }

void Object::HoldSubscription(HeldSubscription s) {
    // Drop what was removed by hand meanwhile, so subscribing in every OnEnable stays bounded.
    std::erase_if(subscriptions, [](const HeldSubscription& h) {
        const auto alive = h.eventAlive.lock();
        return !alive || !h.holds(h.event, h.handle);
    });
    subscriptions.push_back(std::move(s));
}

void Object::EndSubscriptions() {
    std::vector<HeldSubscription> held;
    // Emptied first, so a removal that calls back into this object can't change the list being
    // walked.
    held.swap(subscriptions);
    for (const HeldSubscription& h : held)
        if (const auto alive = h.eventAlive.lock()) h.remove(h.event, h.handle);
}

}  // namespace engine
