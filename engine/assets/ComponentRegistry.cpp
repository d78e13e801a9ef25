/*
 * Keeps one process-wide table of component types, sorted by name, behind a reader-writer lock.
 * Add holds the lock exclusively, while Find and Names share it. Entries are neither replaced nor
 * removed, so the pointer Find returns stays usable after its lock is released.
 */
#include "engine/assets/ComponentRegistry.h"

#include <map>
#include <mutex>
#include <shared_mutex>

#include "engine/core/Log.h"

namespace engine {
namespace {
struct Table {
    std::shared_mutex mutex;
    std::map<std::string, std::unique_ptr<ComponentRegistry::Type>, std::less<>> types;
};

// Built on the first call, so a registration run during another file's static initialisation still
// finds a constructed table.
Table& Types() {
    static Table t;
    return t;
}
}  // namespace

bool ComponentRegistry::Type::HasField(std::string_view field) const {
    for (const auto& f : fieldNames())
        if (f == field) return true;
    return false;
}

bool ComponentRegistry::Add(Type type) {
    auto& t = Types();
    std::unique_lock lock(t.mutex);
    auto it = t.types.find(type.name);
    if (it != t.types.end()) {
        if (it->second->cppType == type.cppType) return true;
        Log::Error("ComponentRegistry: the component type name '" + type.name +
                   "' is registered twice for different classes; the first one stays");
        return false;
    }
    // Copied first because argument evaluation order is unspecified: the move of type could
    // otherwise empty its name before the key is made.
    std::string name = type.name;
    t.types.emplace(std::move(name), std::make_unique<Type>(std::move(type)));
    return true;
}

const ComponentRegistry::Type* ComponentRegistry::Find(std::string_view name) {
    auto& t = Types();
    std::shared_lock lock(t.mutex);
    auto it = t.types.find(name);
    return it == t.types.end() ? nullptr : it->second.get();
}

std::vector<std::string> ComponentRegistry::Names() {
    auto& t = Types();
    std::shared_lock lock(t.mutex);
    std::vector<std::string> names;
    for (auto& [name, type] : t.types) names.push_back(name);
    return names;
}

}  // namespace engine
