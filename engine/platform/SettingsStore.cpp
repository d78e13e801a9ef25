/*
 * Keeps typed key/value settings in memory, backed by one JSON file in the application's
 * persistent data folder. Reads and changes share a single state under one mutex, and the first of
 * them loads the file. Changes only mark the state dirty; they reach the disk when Save is called,
 * which writes a temporary and renames it over the old file. A file that cannot be read or parsed
 * is moved aside and the store starts empty.
 */
#include "engine/platform/SettingsStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/InputFile.h"

namespace engine {
namespace {
using nlohmann::json;

// Serialize writes this number and Parse accepts no other, so raising it alone makes files saved
// earlier count as unusable and get moved aside.
constexpr int FORMAT_VERSION = 1;

// The mutex guards all the other fields. While dirty is false, Save has nothing to write.
struct State {
    std::mutex mutex;
    bool loaded = false;
    bool dirty = false;
    SettingsStore::Values values;
};

State& TheState() {
    static State state;
    return state;
}

std::string ErrnoText() { return std::strerror(errno); }

// JSON has no number for NaN or the infinities, and the library would write null, which
// FloatFromJson refuses. Names in text keep such values loadable.
json FloatToJson(float f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    return f;
}

// Accepts the three names written by FloatToJson and any JSON number, so a whole 3 reads as 3.0f,
// while 1e39 is refused because the largest float is about 3.4e38.
std::optional<float> FloatFromJson(const json& j) {
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
        if (s == "Infinity") return std::numeric_limits<float>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
        return std::nullopt;
    }
    if (!j.is_number()) return std::nullopt;
    const double d = j.get<double>();
    // A finite double beyond the float range has no float value (the conversion is undefined).
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(d);
}

// Keeps a file that could not be used beside the new one, so nothing of it is lost.
void MoveAside(const std::filesystem::path& path, const std::string& reason) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    std::filesystem::path aside = path.string() + ".corrupt-" + std::to_string(ms);
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(aside, ec); ++n) {  // never replace an older one
        aside = path.string() + ".corrupt-" + std::to_string(ms) + "-" + std::to_string(n);
    }
    // If the move fails, the file stays at its path until a Save with changes replaces it.
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        Log::Warning("SettingsStore: " + path.string() + " " + reason +
                     "; starting with empty settings (could not move it aside: " + ec.message() +
                     ")");
    } else {
        Log::Warning("SettingsStore: " + path.string() + " " + reason +
                     "; starting with empty settings, the file was kept as " + aside.string());
    }
}

// The caller must hold the mutex. The loaded flag is set before anything can fail, so a missing or
// unusable file is tried once and not again on each access, until Unload resets the flag.
void EnsureLoaded(State& s) {
    if (s.loaded) return;
    s.loaded = true;
    s.dirty = false;
    s.values.clear();
    const std::filesystem::path path = SettingsStore::FilePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;  // a fresh install
    std::string text, why;
    if (!ReadSmallFile(path.string(), SettingsStore::MAX_FILE_BYTES, text, why)) {
        MoveAside(path, "cannot be read (" + why + ")");
        return;
    }
    std::string error;
    if (auto values = SettingsStore::Parse(text, &error)) {
        s.values = std::move(*values);
    } else {
        MoveAside(path, "is not a valid settings file (" + error + ")");
    }
}

// The order is write, fsync, close, rename. Other readers of the path see either the whole old
// file or the whole new one, and syncing before the rename keeps a power loss from leaving the
// name on a file whose data never arrived.
bool WriteAtomically(const std::filesystem::path& path, const std::string& text) {
    const std::string tmp = path.string() + ".tmp-" + std::to_string(::getpid());
    // Mode 0600 keeps the settings readable by their owner only, and O_TRUNC empties a leftover
    // temporary of the same name.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::Error("SettingsStore: cannot create " + tmp + ": " + ErrnoText());
        return false;
    }
    const char* p = text.data();
    size_t left = text.size();
    bool ok = true;
    while (left > 0) {
        // A write may take fewer bytes than asked: with 1000 left and 600 written, the next round
        // starts 600 further on with 400 left. An interrupted call is simply repeated.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    std::string failure;
    // The text is built before close runs, because close can overwrite errno.
    if (!ok) failure = "cannot write " + tmp + ": " + ErrnoText();
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        failure = "cannot sync " + tmp + ": " + ErrnoText();
    }
    // The descriptor is closed even after a failure, but a close error is reported only when it is
    // the first one.
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = "cannot close " + tmp + ": " + ErrnoText();
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = "cannot replace " + path.string() + ": " + ErrnoText();
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        Log::Error("SettingsStore: " + failure);
        return false;
    }
    // The rename itself reaches the disk only once the folder is synced.
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so failing to open or sync the folder does not turn the
    // save into a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// T must be exactly one of the types a Value can hold, as nothing is converted: after SetInt("a",
// 1), GetFloat("a", 0.5f) returns 0.5.
template <class T>
T Get(const std::string& key, T defaultValue) {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    const auto it = s.values.find(key);
    if (it == s.values.end()) return defaultValue;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return defaultValue;  // stored with another type
}

// Replaces any earlier value, also one of another type, and marks the state dirty even when the
// value is the same.
void Set(const std::string& key, SettingsStore::Value value) {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    s.values[key] = std::move(value);
    s.dirty = true;
}
}  // namespace

int32_t SettingsStore::GetInt(const std::string& key, int32_t defaultValue) {
    return Get<int32_t>(key, defaultValue);
}

float SettingsStore::GetFloat(const std::string& key, float defaultValue) {
    return Get<float>(key, defaultValue);
}

std::string SettingsStore::GetString(const std::string& key, const std::string& defaultValue) {
    return Get<std::string>(key, defaultValue);
}

void SettingsStore::SetInt(const std::string& key, int32_t value) { Set(key, value); }
void SettingsStore::SetFloat(const std::string& key, float value) { Set(key, value); }
void SettingsStore::SetString(const std::string& key, const std::string& value) { Set(key, value); }

bool SettingsStore::HasKey(const std::string& key) {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    return s.values.find(key) != s.values.end();
}

void SettingsStore::DeleteKey(const std::string& key) {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    // Deleting a key that is not there leaves the state as it was, so it causes no write.
    if (s.values.erase(key) > 0) s.dirty = true;
}

void SettingsStore::DeleteAll() {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    if (!s.values.empty()) s.dirty = true;
    s.values.clear();
}

// The mutex is held during the disk write, so other threads' reads and changes wait for it. On a
// failure dirty stays set, and the next Save tries again.
bool SettingsStore::Save() {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    if (!s.dirty) return true;
    if (!WriteAtomically(FilePath(), Serialize(s.values))) return false;
    s.dirty = false;
    return true;
}

std::filesystem::path SettingsStore::FilePath() {
    return std::filesystem::path(Application::persistentDataPath()) / FILE_NAME;
}

// Changes not yet saved are dropped, and the next access reads the file again.
void SettingsStore::Unload() {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    s.loaded = false;
    s.dirty = false;
    s.values.clear();
}

// All or nothing: one bad entry rejects the whole text, so a caller never gets a partial set. The
// error pointer may be null.
std::optional<SettingsStore::Values> SettingsStore::Parse(std::string_view text,
                                                          std::string* error) {
    const auto fail = [&](std::string why) -> std::optional<Values> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // The last argument turns exceptions off; malformed text gives a discarded value instead.
    const json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) return fail("not JSON");
    if (!doc.is_object()) return fail("not a JSON object");
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() ||
        version->get<int64_t>() != FORMAT_VERSION) {
        return fail("unknown format version");
    }
    const auto entries = doc.find("values");
    if (entries == doc.end() || !entries->is_object()) return fail("no \"values\" object");

    Values values;
    for (const auto& [key, entry] : entries->items()) {
        // Each entry wraps its value in an object whose single key names the type, as in "volume":
        // {"int": 3}. This keeps an int 3 distinct from a float 3.
        if (!entry.is_object() || entry.size() != 1) {
            return fail("value \"" + key + "\" is not one typed entry");
        }
        // Through the object's own iterator: a binding into a temporary items() proxy dangles.
        const auto first = entry.begin();
        const std::string& type = first.key();
        const json& v = first.value();
        if (type == "int") {
            if (!v.is_number_integer()) return fail("value \"" + key + "\" is not an integer");
            // Unsigned numbers are compared as uint64_t, because 18446744073709551615 read as
            // int64_t would become -1 and pass the range check.
            const bool fits = v.is_number_unsigned()
                                  ? v.get<uint64_t>() <= uint64_t{INT32_MAX}
                                  : v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
            if (!fits) return fail("value \"" + key + "\" is out of the 32-bit range");
            values.emplace(key, static_cast<int32_t>(v.get<int64_t>()));
        } else if (type == "float") {
            const auto f = FloatFromJson(v);
            if (!f) return fail("value \"" + key + "\" is not a float");
            values.emplace(key, *f);
        } else if (type == "string") {
            if (!v.is_string()) return fail("value \"" + key + "\" is not a text");
            values.emplace(key, v.get<std::string>());
        } else {
            return fail("value \"" + key + "\" has the unknown type \"" + type + "\"");
        }
    }
    return values;
}

// The inverse of Parse: a type added here needs a matching branch there, or the saved file is
// refused at the next load.
std::string SettingsStore::Serialize(const Values& values) {
    json entries = json::object();
    for (const auto& [key, value] : values) {
        if (const auto* i = std::get_if<int32_t>(&value)) {
            entries[key] = {{"int", *i}};
        } else if (const auto* f = std::get_if<float>(&value)) {
            entries[key] = {{"float", FloatToJson(*f)}};
        } else {
            entries[key] = {{"string", std::get<std::string>(value)}};
        }
    }
    const json doc = {{"version", FORMAT_VERSION}, {"values", std::move(entries)}};
    // Invalid UTF-8 in a text is replaced rather than failing the whole save.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace engine
