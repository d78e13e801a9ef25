#pragma once
// A named value that lives outside any screen, so that several components can read it and hear
// its changes (screen transitions take their duration from one). A persistent variable writes
// every change to the stored settings under "var_" + its name.
//
//   auto speed = std::make_shared<SharedFloat>("transition_secs", 0.5f);
//   speed->OnEnable();                              // what loading the asset does
//   speed->OnValueChanged.Add([](float now, float before) { ... });
//   speed->SetValue(0.3f);
//
// Loading (OnEnable): a persistent variable takes its stored value (the default when absent), any
// other its default; then, when nothing is stored under its key yet, the value is stored there
// (for non-persistent variables too, which never read it back).
// Setting the current value again does nothing: no event, no write. Main thread only.
#include <stdexcept>
#include <string>

#include "engine/core/Event.h"
#include "engine/platform/SettingsStore.h"

namespace Wendor {

// What every shared variable has, whatever its type.
class SharedVariableBase {
public:
    virtual ~SharedVariableBase() = default;
};

template <class T>
class SharedVariable : public SharedVariableBase {
public:
    static constexpr const char* PREFS_KEY_FORMAT = "var_{0}";
    static constexpr const char* UNDEFINED_KEY = "undefined";

    SharedVariable() = default;
    SharedVariable(std::string assetName, T defaultValue, bool persistent = false)
        : name(std::move(assetName)),
          isPersistent(persistent),
          defaultValue(defaultValue),
          value(defaultValue) {}
    SharedVariable(const SharedVariable&) = delete;
    SharedVariable& operator=(const SharedVariable&) = delete;

    // Asset settings
    std::string name;
    bool isPersistent = false;
    T defaultValue{};
    std::string prefsKey;  // empty: "var_" + name, derived on first use

    engine::Event<T, T> OnValueChanged;  // (new value, old value)

    const T& Value() const { return value; }
    void SetValue(const T& v) {
        const T old = value;
        value = v;
        if (v == old) return;
        if (isPersistent) SaveToPrefs(GetPrefsKey(), v);
        OnValueChanged.Invoke(v, old);
    }
    const T& DefaultValue() const { return defaultValue; }
    // The stored value; an error for a variable that is not persistent.
    T PersistentValue() {
        if (!isPersistent) throw std::logic_error(name + " is not marked as persistent");
        return LoadFromPrefs(GetPrefsKey(), defaultValue);
    }
    void ResetToDefaultValue() { SetValue(defaultValue); }

    std::string GetPrefsKey() {
        if (!prefsKey.empty()) return prefsKey;
        if (name.empty()) return UNDEFINED_KEY;
        prefsKey = "var_" + name;
        return prefsKey;
    }

    // The asset was loaded.
    void OnEnable() {
        const std::string key = GetPrefsKey();
        value = isPersistent ? LoadFromPrefs(key, defaultValue) : defaultValue;
        if (!engine::SettingsStore::HasKey(key)) SaveToPrefs(key, value);
    }

protected:
    virtual T LoadFromPrefs(const std::string& key, const T& fallback) = 0;
    virtual void SaveToPrefs(const std::string& key, const T& v) = 0;

private:
    T value{};
};

}  // namespace Wendor
