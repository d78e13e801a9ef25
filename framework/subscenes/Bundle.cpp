/*
 * Keeps values under string keys and returns them by kind. All writes go through Put, which
 * refuses a taken key, and all typed reads through the Get template, which tells a missing key
 * from a value of another kind.
 */
#include "framework/subscenes/Bundle.h"

namespace Wendor {

namespace {
const char* KindName(size_t index) {
    // The order follows the alternatives of Bundle::Value, since the argument is variant::index();
    // a new kind needs its name at the same position and a higher bound below.
    static const char* names[] = {"int", "float", "bool", "string"};
    return index < 4 ? names[index] : "?";
}
}  // namespace

Bundle& Bundle::Clear() {
    entries.clear();
    return *this;
}

bool Bundle::ContainsKey(std::string_view key) const { return entries.find(key) != entries.end(); }

bool Bundle::Remove(std::string_view key) {
    auto it = entries.find(key);
    if (it == entries.end()) return false;
    entries.erase(it);
    return true;
}

Bundle& Bundle::Put(const std::string& key, Value value) {
    // emplace leaves an existing entry untouched, so replacing a value takes a Remove first.
    if (!entries.emplace(key, std::move(value)).second)
        throw BundleError("Bundle: the key \"" + key + "\" is already present");
    return *this;
}

Bundle& Bundle::PutInt(const std::string& key, int32_t value) { return Put(key, value); }
Bundle& Bundle::PutFloat(const std::string& key, float value) { return Put(key, value); }
Bundle& Bundle::PutBool(const std::string& key, bool value) { return Put(key, value); }
Bundle& Bundle::PutString(const std::string& key, Text value) { return Put(key, std::move(value)); }

template <class T>
T Bundle::Get(std::string_view key, T defaultValue, const char* kind) const {
    auto it = entries.find(key);
    if (it == entries.end()) return defaultValue;
    // Nothing is converted: after PutInt("n", 3), GetFloat("n", 0) throws. A stored text of none
    // is returned as none, not as the default.
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    throw BundleError("Bundle: the key \"" + std::string(key) + "\" holds a " +
                      KindName(it->second.index()) + ", not a " + kind);
}

int32_t Bundle::GetInt(std::string_view key, int32_t defaultValue) const {
    return Get<int32_t>(key, defaultValue, "int");
}
float Bundle::GetFloat(std::string_view key, float defaultValue) const {
    return Get<float>(key, defaultValue, "float");
}
bool Bundle::GetBool(std::string_view key, bool defaultValue) const {
    return Get<bool>(key, defaultValue, "bool");
}
Bundle::Text Bundle::GetString(std::string_view key, Text defaultValue) const {
    return Get<Text>(key, std::move(defaultValue), "string");
}

}  // namespace Wendor
