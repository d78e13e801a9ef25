/*
 * Turns a variable's JSON file into a loaded shared variable and holds the cache of them. Load in
 * the header picks a Read overload by the variable's C++ type, which passes on the type name the
 * file must declare. ReadInto checks and fills the fields, then runs OnEnable, so a variable is
 * cached only once its value is in place.
 */
#include "framework/persistence/SharedVariableAssets.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/assets/ContentRoots.h"

namespace Wendor {

namespace {

template <class T>
void ReadInto(const std::string& path, const char* type, SharedVariable<T>& out) {
    const auto file = engine::ContentRoots::Resolve(path + ".json");
    if (!file) throw std::runtime_error(path + ": no such variable file");
    std::ifstream in(*file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text.str());
        if (!j.is_object()) throw std::runtime_error("expected an object");
        if (j.value("type", std::string()) != type)
            throw std::runtime_error(std::string("expected \"type\": \"") + type + "\"");
        // An unknown field is refused instead of ignored, so a misspelt name fails the load rather
        // than leaving a default in force.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "type" && it.key() != "isPersistent" && it.key() != "defaultValue" &&
                it.key() != "prefsKey")
                throw std::runtime_error("no such field '" + it.key() + "'");
        out.isPersistent = j.value("isPersistent", false);
        if (j.contains("defaultValue")) out.defaultValue = j.at("defaultValue").get<T>();
        out.prefsKey = j.value("prefsKey", std::string());
    } catch (const std::exception& e) {
        throw std::runtime_error(file->string() + ": " + e.what());
    }
    // The name must be set before OnEnable, which may derive the settings key from it:
    // "variables/score" gives "score", and then "var_score" when no prefsKey is given.
    out.name = std::filesystem::path(path).filename().string();
    out.OnEnable();
}

}  // namespace

std::map<std::string, std::shared_ptr<SharedVariableBase>>& SharedVariableAssets::Cache() {
    static std::map<std::string, std::shared_ptr<SharedVariableBase>> cache;
    return cache;
}

void SharedVariableAssets::Read(const std::string& path, SharedBool& out) {
    ReadInto(path, "bool", out);
}
void SharedVariableAssets::Read(const std::string& path, SharedInt& out) {
    ReadInto(path, "int", out);
}
void SharedVariableAssets::Read(const std::string& path, SharedFloat& out) {
    ReadInto(path, "float", out);
}
void SharedVariableAssets::Read(const std::string& path, SharedString& out) {
    ReadInto(path, "string", out);
}

}  // namespace Wendor
