/*
 * Keeps one process-wide list of layer names and answers lookups between a name and its position.
 * Lookups go through Names(), which fills the shared table on first use by resolving, reading and
 * parsing the project file, with the built-in list standing in on failure. Parsed and
 * caller-supplied lists both pass through Validate, which guarantees the "Default" entry that the
 * fallbacks rely on.
 */
#include "engine/render/SortingLayers.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/assets/ContentRoots.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

const std::string DEFAULT_NAME = "Default";
const char* PROJECT_FILE = "project/SortingLayers.json";

struct Table {
    bool loaded = false;
    std::vector<std::string> names;
};

Table& table() {
    static Table t;
    return t;
}

// Edits the list in place. The size check comes after the insertion, so 32 names without "Default"
// become 33 and are rejected.
void Validate(std::vector<std::string>& names) {
    std::set<std::string> seen;
    for (auto& n : names) {
        if (n.empty()) throw std::invalid_argument("sorting layers: empty layer name");
        if (!seen.insert(n).second)
            throw std::invalid_argument("sorting layers: \"" + n + "\" is listed twice");
    }
    if (!seen.count(DEFAULT_NAME)) names.insert(names.begin(), DEFAULT_NAME);
    if (static_cast<int>(names.size()) > SortingLayers::MAX_LAYERS)
        throw std::invalid_argument("sorting layers: more than " +
                                    std::to_string(SortingLayers::MAX_LAYERS) + " layers");
}

void LoadFromProject() {
    Table& t = table();
    // Set before reading, so a missing or bad file is reported once and not retried on each
    // lookup.
    t.loaded = true;
    t.names = SortingLayers::BuiltIn();
    auto path = ContentRoots::Resolve(PROJECT_FILE);
    if (!path) {
        Log::Warning(std::string("SortingLayers -> no ") + PROJECT_FILE + ", using the built-in list");
        return;
    }
    try {
        std::ifstream in(*path);
        std::stringstream ss;
        ss << in.rdbuf();
        // Assigned only once Parse returns; if it throws, the built-in names set above stay.
        t.names = SortingLayers::Parse(ss.str());
    } catch (const std::exception& e) {
        Log::Error("SortingLayers -> " + path->string() + ": " + e.what() +
                   "; using the built-in list");
    }
}

}  // namespace

// This list skips Validate, so an edit must keep "Default" in it, names unique and the count
// within MAX_LAYERS.
const std::vector<std::string>& SortingLayers::BuiltIn() {
    static const std::vector<std::string> names = {
        "Background", "Shadows",  "Default",  "Characters", "Microphone", "FadingImage",
        "InFrontOfFadingImage",   "UI",       "Popups",     "Foreground"};
    return names;
}

std::vector<std::string> SortingLayers::Parse(const std::string& jsonText) {
    // The false turns off parse exceptions; bad text, including empty text, yields a discarded
    // value instead.
    nlohmann::json j = nlohmann::json::parse(jsonText, nullptr, false);
    if (j.is_discarded()) throw std::runtime_error("not valid JSON");
    if (!j.is_object() || !j.contains("layers") || !j["layers"].is_array())
        throw std::runtime_error("expected an object with a \"layers\" array");
    std::vector<std::string> names;
    for (auto& v : j["layers"]) {
        if (!v.is_string()) throw std::runtime_error("a layer name is not a string");
        names.push_back(v.get<std::string>());
    }
    try {
        Validate(names);
    } catch (const std::invalid_argument& e) {
        // std::invalid_argument is not a std::runtime_error, so it is rethrown as the type callers
        // of Parse expect.
        throw std::runtime_error(e.what());
    }
    return names;
}

const std::vector<std::string>& SortingLayers::Names() {
    if (!table().loaded) LoadFromProject();
    return table().names;
}

std::optional<int> SortingLayers::Find(std::string_view name) {
    const auto& n = Names();
    for (size_t i = 0; i < n.size(); ++i)
        if (n[i] == name) return static_cast<int>(i);
    return std::nullopt;
}

// Dereferences without a check because every list that reaches the table contains "Default"; in
// the built-in list this gives 2.
int SortingLayers::DefaultIndex() { return *Find(DEFAULT_NAME); }

int SortingLayers::IndexOf(std::string_view name) {
    if (auto i = Find(name)) return *i;
    return DefaultIndex();
}

const std::string& SortingLayers::NameOf(int index) {
    const auto& n = Names();
    if (index < 0 || index >= static_cast<int>(n.size())) return DEFAULT_NAME;
    return n[static_cast<size_t>(index)];
}

void SortingLayers::SetNames(std::vector<std::string> names) {
    if (names.empty()) {
        // Only the flag is cleared; the file is read again at the next Names() call.
        table().loaded = false;
        return;
    }
    // Runs before the table is touched, so a throw leaves the current list in force.
    Validate(names);
    table().names = std::move(names);
    table().loaded = true;
}

}  // namespace engine
