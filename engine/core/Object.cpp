#include "engine/core/Object.h"

#include <unordered_map>

namespace engine {
namespace {
ObjectId nextId = 1;
std::unordered_map<ObjectId, Object*>& Registry() {
    static std::unordered_map<ObjectId, Object*> registry;
    return registry;
}
}  // namespace

Object::Object() : objectId(nextId++) { Registry().emplace(objectId, this); }

Object::~Object() { Registry().erase(objectId); }

Object* Object::Find(ObjectId id) {
    if (id == 0) return nullptr;
    auto& r = Registry();
    auto it = r.find(id);
    return it == r.end() ? nullptr : it->second;
}

size_t Object::LiveCount() { return Registry().size(); }

}  // namespace engine
