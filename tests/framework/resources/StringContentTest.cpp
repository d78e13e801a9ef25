// Checks the shipped string resources: every key the code uses has an English text, every English
// text is translated, and translations take the same arguments.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/assets/ContentRoots.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/ui/Label.h"
#include "framework/resources/LocalizedLabel.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/Strings.h"

namespace {
using Wendor::ResourceManager;
using Wendor::StringResourceManager;
using Wendor::Strings;

// Loads one resource file from the source content folder straight through the parser, without the
// content roots or a loaded table. The bytes are read in binary mode, so the parser sees them as
// they are on disk.
std::map<std::string, std::string> ReadTexts(const std::string& relPath) {
    const std::filesystem::path path = std::filesystem::path(CHIRP_SOURCE_CONTENT_DIR) / relPath;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, std::string> texts;
    for (auto& e : StringResourceManager::ParseResource(text.str(), path.string())) {
        // The second member is false when the key is already in the map. The first text is then
        // kept and the repeated key is reported, where a plain assignment would hide it.
        EXPECT_TRUE(texts.emplace(e.name, e.value).second) << "duplicate key " << e.name;
    }
    return texts;
}

// The set of placeholder numbers in a text ("%1$s" -> 1).
std::set<int> Placeholders(const std::string& text) {
    // Being a set, it ignores order and repetition: "%2$s before %1$d" gives {1, 2}, the same as a
    // translation that names the two arguments the other way round.
    std::set<int> numbers;
    // The default-constructed second iterator marks the end of the matches. The iterators point
    // into the text, which must stay alive during the loop.
    for (std::sregex_iterator
             it(text.begin(), text.end(), StringResourceManager::placeHoldersRegEx),
         end;
         it != end; ++it) {
        numbers.insert(std::stoi((*it)[1].str()));
    }
    return numbers;
}

TEST(StringContent, EveryKeyHasAnEnglishText) {
    const auto english = ReadTexts("Strings/values/strings.xml");
    for (std::string_view key : Strings::allKeys) {
        const auto it = english.find(std::string(key));
        // Stops the test when the key is missing, since the next line reads through the iterator.
        ASSERT_NE(it, english.end()) << key;
        EXPECT_FALSE(it->second.empty()) << key;
    }
}

TEST(StringContent, EveryEnglishTextIsTranslatedToSpanishWithTheSameArguments) {
    const auto english = ReadTexts("Strings/values/strings.xml");
    const auto spanish = ReadTexts("Strings/values-es/strings.xml");
    for (const auto& [key, text] : english) {
        const auto it = spanish.find(key);
        ASSERT_NE(it, spanish.end()) << key << " has no Spanish text";
        // Only the numbers are compared, not the type letters or the positions, so a translation
        // may reorder its arguments but may not drop or add one.
        EXPECT_EQ(Placeholders(it->second), Placeholders(text)) << key;
    }
    // The loop above finds English keys without a translation; this one finds the reverse.
    // Together they require both files to have the same keys.
    for (const auto& [key, text] : spanish) EXPECT_TRUE(english.count(key)) << "stray key " << key;
}

TEST(StringContent, KeysWithAnArgumentTakeExactlyOne) {
    const auto english = ReadTexts("Strings/values/strings.xml");
    for (std::string_view key : {Strings::aboutX, Strings::recordingLoadedX,
                                 Strings::recordingAlreadySavedAsX, Strings::fieldXCannotBeEmpty}) {
        // The expected set is exactly {1}: a text with no placeholder gives an empty set and one
        // that also uses "%2$s" gives {1, 2}, and both fail. A key that is not in the file makes
        // at() throw.
        EXPECT_EQ(Placeholders(english.at(std::string(key))), std::set<int>{1}) << key;
    }
}

// Every key an authored label names is in the table: a wrong one would show "[key]" on screen.
TEST(StringContent, EveryKeyAnAuthoredLabelNamesHasATextInEachLanguage) {
    const auto english = ReadTexts("Strings/values/strings.xml");
    const auto spanish = ReadTexts("Strings/values-es/strings.xml");
    // Declared as a std::function before it is assigned, so that the lambda, which captures it by
    // reference, can call itself.
    std::function<void(const nlohmann::json&, const std::string&)> walk;
    int found = 0;
    walk = [&](const nlohmann::json& j, const std::string& file) {
        if (j.is_object()) {
            // The empty default makes an object without a "type" compare unequal instead of
            // raising an error, so arbitrary objects can be visited.
            if (j.value("type", "") == "LocalizedLabel") {
                const std::string key = j.value("key", "");
                ++found;
                EXPECT_TRUE(english.count(key)) << file << ": " << key;
                EXPECT_TRUE(spanish.count(key)) << file << ": " << key;
            }
            // The walk goes on into the members of a matching object too, so labels are found at
            // any depth of nesting.
            for (const auto& [k, v] : j.items()) walk(v, file);
        } else if (j.is_array()) {
            for (const auto& v : j) walk(v, file);
        }
    };
    for (const auto& e :
         std::filesystem::recursive_directory_iterator(CHIRP_SOURCE_CONTENT_DIR)) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        // The last argument turns parse exceptions off. Text that is not valid JSON then yields a
        // discarded value, which is neither object nor array, so the walk does nothing with it.
        const auto j = nlohmann::json::parse(in, nullptr, false);
        walk(j, e.path().string());
    }
    // Without this the test would pass with nothing checked, for instance if the type name in the
    // scenes changed.
    EXPECT_GT(found, 0);
}

// Clears the static state these tests share, on both sides of each one: the content roots, the
// language override and the loaded string table. A test can therefore choose a language and load
// without being affected by the one before.
class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ContentRoots::SetRoots({CHIRP_SOURCE_CONTENT_DIR});
        ResourceManager::stringResources.reset();
    }
    void TearDown() override {
        engine::ContentRoots::SetRoots({});
        StringResourceManager::SetLanguageOverride("");
        ResourceManager::stringResources.reset();
    }
};

// Relies on SetUp having dropped the table. A lookup without a table throws, unlike a missing key
// in a loaded table, which reads as the key in brackets.
TEST_F(ResourceManagerTest, LookupBeforeLoadingIsAnError) {
    EXPECT_THROW(ResourceManager::GetString(Strings::start), std::logic_error);
}

TEST_F(ResourceManagerTest, StartUpLoadsTheDeviceLanguageOverTheDefaults) {
    StringResourceManager::SetLanguageOverride("es");
    // With an empty debug code the override, standing in for the device language, decides the
    // language in every kind of build.
    ResourceManager::Initialize("");
    EXPECT_EQ(ResourceManager::GetString(Strings::characterDarkSide), "Caballero Oscuro");
    EXPECT_EQ(ResourceManager::GetString(Strings::aboutX, "ChirpPuppet"), "Acerca de ChirpPuppet");
    EXPECT_EQ(ResourceManager::GetString(Strings::recordingLoadedX, "Mi voz"),
              "Grabación \"Mi voz\" cargada");
    EXPECT_EQ(ResourceManager::GetString("video_feature"),
              "Crear y compartir vídeo: Para crear vídeos se necesita Android 5.0 o superior.");
}

TEST_F(ResourceManagerTest, UnknownLanguageShowsEnglish) {
    // No Japanese text is found, so the English defaults loaded first remain in the table.
    StringResourceManager::SetLanguageOverride("ja");
    ResourceManager::Initialize("");
    EXPECT_EQ(ResourceManager::GetString(Strings::characterDarkSide), "Dark Knight");
    EXPECT_EQ(ResourceManager::GetString(Strings::error_),
              "Something went wrong. Please try again.");
}

TEST_F(ResourceManagerTest, DebugCodeReplacesTheDeviceLanguageInDebugBuildsOnly) {
    StringResourceManager::SetLanguageOverride("fr");
    // The debug code "es" wins only when the second argument is true. An empty debug code, or
    // false for the argument, leaves the override "fr".
    EXPECT_EQ(ResourceManager::ChooseLanguageCode("es", true), "es");
    EXPECT_EQ(ResourceManager::ChooseLanguageCode("", true), "fr");
    EXPECT_EQ(ResourceManager::ChooseLanguageCode("es", false), "fr");
}

TEST_F(ResourceManagerTest, ComponentLoadsTheTableWhenCreated) {
    StringResourceManager::SetLanguageOverride("en");
    engine::World world;
    engine::Node* node = engine::Node::Create("ResourceManager");
    auto component = std::make_unique<ResourceManager>();
    // Set before the component is attached and the world stepped, because the table is loaded with
    // it by the end of that step.
    component->debugIsoCode = "es";
    node->AttachComponent(std::move(component));
    world.Step();
    ASSERT_TRUE(ResourceManager::stringResources);
    // The same component gives different texts by build: a debug build follows debugIsoCode to
    // "Empezar", another build ignores it and follows the override "en" to "Start".
    const std::string expected = engine::Application::isDebugBuild ? "Empezar" : "Start";
    EXPECT_EQ(ResourceManager::GetString(Strings::start), expected);
}

TEST_F(ResourceManagerTest, ASceneAuthorsTheComponentWithItsDebugLanguage) {
    StringResourceManager::SetLanguageOverride("en");
    testsupport::TempDir scenes;
    std::filesystem::create_directories(scenes.path() / "scenes");
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the scene is loaded from it.
    std::ofstream(scenes.path() / "scenes" / "Main.json")
        << R"({"nodes": [{"name": "ResourceManager", "components": [)"
        << R"({"type": "ResourceManager", "debugIsoCode": "es"}]}]})";
    // A copy, so the list can be extended below and put back after the load.
    const auto roots = engine::ContentRoots::Roots();
    // The temp folder goes in front of the existing roots, which stay in the list because the
    // string resources are read from them.
    std::vector<std::filesystem::path> withScenes = {scenes.path()};
    withScenes.insert(withScenes.end(), roots.begin(), roots.end());
    engine::ContentRoots::SetRoots(withScenes);
    engine::World world;
    engine::SceneLoader::Load("scenes/Main");
    engine::ContentRoots::SetRoots(roots);
    // No step is made here: the table is expected as soon as the scene has been loaded.
    ASSERT_TRUE(ResourceManager::stringResources);
    EXPECT_EQ(ResourceManager::GetString(Strings::start),
              engine::Application::isDebugBuild ? "Empezar" : "Start");
}

TEST_F(ResourceManagerTest, AnAuthoredLabelShowsItsKeysTextInTheAppsLanguage) {
    StringResourceManager::SetLanguageOverride("es");
    // Loads the table directly, as no ResourceManager component is put into this world.
    ResourceManager::Initialize("");
    engine::World world;
    engine::Node* node = engine::Node::Create("Cancel");
    auto label = std::make_unique<engine::Label>();
    label->text = "Cancel";
    // Keeps a plain pointer for the check at the end, because the unique_ptr is empty once moved.
    // The node owns the label from then on.
    engine::Label* shown = label.get();
    node->AttachComponent(std::move(label));
    auto localized = std::make_unique<Wendor::LocalizedLabel>();
    localized->key = "cancel";
    node->AttachComponent(std::move(localized));
    world.Step();
    // The authored text "Cancel" has been replaced by the Spanish text of the key "cancel", so the
    // label did not merely keep what it started with.
    EXPECT_EQ(shown->text, "Cancelar");
}

}  // namespace
