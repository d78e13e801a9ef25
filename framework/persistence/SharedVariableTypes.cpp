/*
 * Connects each typed shared variable to the settings store call for its value type. The base
 * class decides when: it loads in OnEnable and PersistentValue, and saves when a persistent
 * variable changes or when OnEnable finds no stored entry.
 */
#include "framework/persistence/SharedVariableTypes.h"

#include "engine/platform/SettingsStore.h"

namespace Wendor {

using engine::SettingsStore;

// The default is turned into 1 or 0 first, so a missing key yields it unchanged; a stored 2 reads
// as false.
bool SharedBool::LoadFromPrefs(const std::string& key, const bool& fallback) {
    return SettingsStore::GetInt(key, fallback ? 1 : 0) == 1;
}
void SharedBool::SaveToPrefs(const std::string& key, const bool& v) {
    SettingsStore::SetInt(key, v ? 1 : 0);
}

int SharedInt::LoadFromPrefs(const std::string& key, const int& fallback) {
    return SettingsStore::GetInt(key, fallback);
}
void SharedInt::SaveToPrefs(const std::string& key, const int& v) { SettingsStore::SetInt(key, v); }

float SharedFloat::LoadFromPrefs(const std::string& key, const float& fallback) {
    return SettingsStore::GetFloat(key, fallback);
}
void SharedFloat::SaveToPrefs(const std::string& key, const float& v) {
    SettingsStore::SetFloat(key, v);
}

std::string SharedString::LoadFromPrefs(const std::string& key, const std::string& fallback) {
    return SettingsStore::GetString(key, fallback);
}
void SharedString::SaveToPrefs(const std::string& key, const std::string& v) {
    SettingsStore::SetString(key, v);
}

}  // namespace Wendor
