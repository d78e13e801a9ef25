/*
 * Fills the shared string table and passes the static lookups on to it through Table. Awake runs
 * Initialize, which builds a new table and then swaps it in, so a lookup needs one completed
 * Initialize before it.
 */
#include "framework/resources/ResourceManager.h"

#include <stdexcept>

#include "engine/assets/ComponentRegistry.h"
#include "engine/platform/Application.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(Wendor::ResourceManager, "ResourceManager");

void ResourceManager::Describe(engine::Fields<ResourceManager>& f) {
    f.Field("debugIsoCode", &ResourceManager::debugIsoCode);
}

void ResourceManager::Awake() { Initialize(debugIsoCode); }

std::string ResourceManager::ChooseLanguageCode(const std::string& debugIsoCode, bool debugBuild) {
    // A release build ignores an authored code, even one left set in a scene.
    if (debugBuild && !debugIsoCode.empty()) return debugIsoCode;
    return StringResourceManager::GetISOCodeFromSystemLanguage();
}

void ResourceManager::Initialize(const std::string& debugIsoCode) {
    auto table = std::make_shared<StringResourceManager>();
    const std::string code = ChooseLanguageCode(debugIsoCode, engine::Application::isDebugBuild);
    table->LoadStrings("", true, true);
    // Must follow the default load: later texts replace earlier ones by key, so keys the language
    // lacks keep their default text. The result is ignored, as a language without a folder simply
    // leaves the defaults.
    table->LoadStrings(code, true, true);
    // Published only once complete, so a failed load leaves the previous table in place.
    stringResources = std::move(table);
}

const StringResourceManager& ResourceManager::Table() {
    if (!stringResources) {
        throw std::logic_error(
            "ResourceManager: a text was looked up before the string table "
            "was loaded");
    }
    // The reference lasts only while stringResources holds this table, so use it at once and don't
    // keep it.
    return *stringResources;
}

std::string ResourceManager::GetString(std::string_view key) { return Table().GetString(key); }

std::string ResourceManager::GetString(std::string_view key, const FormatArg& arg0) {
    return Table().GetString(key, arg0);
}

std::string ResourceManager::GetString(std::string_view key, const FormatArg& arg0,
                                       const FormatArg& arg1) {
    return Table().GetString(key, arg0, arg1);
}

std::string ResourceManager::GetString(std::string_view key, const FormatArg& arg0,
                                       const FormatArg& arg1, const FormatArg& arg2) {
    return Table().GetString(key, arg0, arg1, arg2);
}

std::string ResourceManager::GetString(std::string_view key, const std::vector<std::string>& args) {
    return Table().GetString(key, args);
}

}  // namespace Wendor
