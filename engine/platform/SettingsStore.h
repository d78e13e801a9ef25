#pragma once
// Small values that survive a restart: a map from text keys to a 32-bit integer, a 32-bit float
// or a text. Kept in memory and written to "settings.json" in the data folder by Save().
//
//   SettingsStore::SetInt("apprtbtvs", 1);
//   SettingsStore::Save();
//   int shown = SettingsStore::GetInt("apprtbtvs", 0);
//
// - Loaded on first use from Application::persistentDataPath().
// - One value per key: setting a key with another type replaces the value and its type.
// - A read with another type than the stored one returns the caller's default (as a platform
//   store that keeps typed entries does), so an int is never reinterpreted as a float.
// - Save() writes a temporary file, syncs it and renames it over the old one: a crash mid-write
//   leaves the previous file intact. It returns false and logs an error when the write fails.
// - A file that cannot be read or parsed is moved aside to "settings.json.corrupt-<ms since
//   1970>", a warning is logged and the store starts empty; nothing of the old file is lost.
// - Floats that are not finite are kept as well ("NaN", "Infinity", "-Infinity" in the file).
// Meant for the main thread, but every operation takes a lock, so a worker may use it too.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class SettingsStore {
public:
    static constexpr const char* FILE_NAME = "settings.json";

    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int32_t value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Writes every change to the file; true on success (also when nothing changed).
    static bool Save();

    // The file in the current data folder. Only a regular file of at most MAX_FILE_BYTES is
    // read; anything else (a FIFO, a link to a device, a huge file) is moved aside like a
    // corrupt file and the settings start empty.
    static std::filesystem::path FilePath();
    static constexpr size_t MAX_FILE_BYTES = 4 << 20;
    // Forgets the values in memory without saving; the next use loads the file again (after the
    // data folder changed, or to see what a restart would see).
    static void Unload();

    // The file format, exposed for the fuzz target and tests.
    using Value = std::variant<int32_t, float, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;
    // The values of a settings file, or nothing with the reason in `error`.
    static std::optional<Values> Parse(std::string_view text, std::string* error = nullptr);
    static std::string Serialize(const Values& values);
};

}  // namespace engine
