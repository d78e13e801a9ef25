/*
 * Checks shared variables: typed values that raise an event on change and can be kept in
 * SettingsStore under a key. A variable gets its starting value in OnEnable, from the store if it
 * is persistent and from its default if not, and later SetValue calls notify listeners and write
 * persistent values back. Variables are built directly or loaded from JSON files through
 * SharedVariableAssets, which hands out one shared object per file. The last tests bind them to
 * labels, whose text follows the value while the binding is enabled and is formatted with the
 * app's Culture. Settings path, store, asset cache and content roots are global, so the fixture
 * resets them around each test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "engine/assets/ContentRoots.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"
#include "engine/ui/Label.h"
#include "framework/persistence/LabelValueFromSharedVariable.h"
#include "framework/persistence/SharedVariableAssets.h"
#include "framework/persistence/SharedVariableTypes.h"
#include "framework/resources/Culture.h"
#include "support/Locales.h"
#include "support/TestSupport.h"

namespace {

using engine::SettingsStore;
using namespace Wendor;

// Gives each test its own empty settings and content directories, so no stored value or variable
// file is left from another test.
class SharedVariableTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::SetPersistentDataPath(dir.path().string());
        // Unloading after the path is set makes the store start again from the new directory
        // instead of keeping values already in memory.
        SettingsStore::Unload();
        SharedVariableAssets::Clear();
    }
    void TearDown() override {
        SharedVariableAssets::Clear();
        engine::ContentRoots::SetRoots({});
        SettingsStore::Unload();
        engine::Application::SetPersistentDataPath("");
    }
    // Writes variables/<name>.json and makes the content directory the only root, so the file can
    // be loaded as "variables/<name>".
    void WriteVariable(const std::string& name, const std::string& json) {
        std::filesystem::create_directories(content.path() / "variables");
        std::ofstream(content.path() / "variables" / (name + ".json")) << json;
        engine::ContentRoots::SetRoots({content.path()});
    }
    testsupport::TempDir dir, content;
};

// SetValue(3) equals the current value and raises nothing. The change to 7 records {7, 3} and the
// first reset {3, 7}; the second reset finds the default already in place and stays silent.
TEST_F(SharedVariableTest, ChangesRaiseOneEventWithNewAndOldAndTheSameValueRaisesNone) {
    SharedInt v("score", 3);
    v.OnEnable();
    std::vector<std::pair<int, int>> changes;
    v.OnValueChanged.Add([&](int now, int before) { changes.emplace_back(now, before); });
    v.SetValue(3);
    EXPECT_TRUE(changes.empty());
    v.SetValue(7);
    v.ResetToDefaultValue();
    v.ResetToDefaultValue();
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{7, 3}, {3, 7}}));
}

TEST_F(SharedVariableTest, PersistentValueSurvivesARestartOfTheStore) {
    {
        SharedBool sound("sound_on", false, true);
        sound.OnEnable();
        sound.SetValue(true);
        // A bool is stored as the integer 1 or 0. The fallback of -1 tells a missing entry from a
        // stored false.
        EXPECT_EQ(SettingsStore::GetInt("var_sound_on", -1), 1);
        EXPECT_TRUE(sound.PersistentValue());
        // Saved before the Unload, so the second variable gets its value from disk and not from
        // memory.
        ASSERT_TRUE(SettingsStore::Save());
    }
    SettingsStore::Unload();
    SharedBool again("sound_on", false, true);
    again.OnEnable();
    EXPECT_TRUE(again.Value());

    // Setting the stored value again writes nothing.
    SettingsStore::SetInt("var_sound_on", 5);  // a stray value: only 1 reads as true
    // The default is true, so reading false shows that the stray 5 was read and taken as false.
    // SetValue(false) is then no change and leaves the 5; an unconditional write would have
    // replaced it.
    SharedBool stray("sound_on", true, true);
    stray.OnEnable();
    EXPECT_FALSE(stray.Value());
    stray.SetValue(false);
    EXPECT_EQ(SettingsStore::GetInt("var_sound_on", -1), 5);
}

TEST_F(SharedVariableTest, EachTypeStoresItsOwnKindOfValue) {
    SharedInt i("i", 0, true);
    SharedFloat f("f", 0.0f, true);
    SharedString s("s", "", true);
    i.OnEnable();
    f.OnEnable();
    s.OnEnable();
    // Each value differs from the fallback used in its check below, so a value that was never
    // written cannot pass.
    i.SetValue(-4);
    f.SetValue(0.25f);
    s.SetValue("héllo");
    EXPECT_EQ(SettingsStore::GetInt("var_i", 0), -4);
    EXPECT_EQ(SettingsStore::GetFloat("var_f", 0.0f), 0.25f);
    EXPECT_EQ(SettingsStore::GetString("var_s", ""), "héllo");
}

// OnEnable writes the default of a non-persistent variable if its key has no entry yet, here 2.
// Later changes stay in memory, and an existing entry is neither read nor overwritten.
TEST_F(SharedVariableTest, NonPersistentStoresItsDefaultOnceAndNeverReadsItBack) {
    {
        SharedInt v("level", 2);
        v.OnEnable();
        EXPECT_EQ(SettingsStore::GetInt("var_level", -1), 2);
        v.SetValue(9);  // not persistent: not written
        EXPECT_EQ(SettingsStore::GetInt("var_level", -1), 2);
    }
    SettingsStore::SetInt("var_level", 42);
    SharedInt later("level", 5);
    later.OnEnable();
    EXPECT_EQ(later.Value(), 5);
    EXPECT_EQ(SettingsStore::GetInt("var_level", -1), 42);  // an existing entry stays
    try {
        later.PersistentValue();
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "level is not marked as persistent");
    }
}

// An explicit prefsKey wins. Otherwise the key is "var_" plus the name and is stored in prefsKey;
// an empty name gives "undefined", which is not stored.
TEST_F(SharedVariableTest, KeyIsTheSetOneElseDerivedFromTheNameElseUndefined) {
    SharedInt named("n", 0), keyed("k", 0), anonymous("", 0);
    keyed.prefsKey = "custom";
    EXPECT_EQ(named.GetPrefsKey(), "var_n");
    EXPECT_EQ(named.prefsKey, "var_n");  // remembered
    EXPECT_EQ(keyed.GetPrefsKey(), "custom");
    EXPECT_EQ(anonymous.GetPrefsKey(), "undefined");
    EXPECT_EQ(anonymous.prefsKey, "");
}

TEST_F(SharedVariableTest, VariableFilesLoadOnceAndAreShared) {
    WriteVariable("volume", R"({"type": "float", "isPersistent": true, "defaultValue": 0.5})");
    // Stored before the first Load, which already enables the variable: being persistent, it takes
    // 0.75 instead of the file's default of 0.5.
    SettingsStore::SetFloat("var_volume", 0.75f);
    auto a = SharedVariableAssets::Load<SharedFloat>("variables/volume");
    auto b = SharedVariableAssets::Load<SharedFloat>("variables/volume");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->name, "volume");
    EXPECT_EQ(a->Value(), 0.75f);
    // Loading with another type than the file declares throws, even though the variable is already
    // loaded. A missing file and an unknown field such as "defaultValu" throw as well.
    EXPECT_THROW(SharedVariableAssets::Load<SharedInt>("variables/volume"), std::runtime_error);
    EXPECT_THROW(SharedVariableAssets::Load<SharedInt>("variables/missing"), std::runtime_error);
    WriteVariable("bad", R"({"type": "int", "defaultValu": 1})");
    EXPECT_THROW(SharedVariableAssets::Load<SharedInt>("variables/bad"), std::runtime_error);
}

TEST_F(SharedVariableTest, BoundLabelFollowsTheVariableOnlyWhileEnabled) {
    engine::World world;
    auto score = std::make_shared<SharedInt>("score", 12);
    score->OnEnable();
    engine::Node* n = engine::Node::Create("Score");
    // Kept inactive until sharedVariable is set, because the binding subscribes and writes its
    // first text when it is enabled.
    n->SetActive(false);
    auto* label = n->AddComponent<engine::Label>();
    auto* bound = n->AddComponent<LabelValueFromSharedInt>();
    bound->sharedVariable = score;
    n->SetActive(true);
    EXPECT_EQ(label->text, "12");
    score->SetValue(13);
    EXPECT_EQ(label->text, "13");
    bound->SetEnabled(false);
    score->SetValue(14);
    EXPECT_EQ(label->text, "13");
    // Disabling removes the handler from the variable, so 14 goes unseen until enabling writes the
    // current value again.
    EXPECT_EQ(score->OnValueChanged.Count(), 0u);
    bound->SetEnabled(true);
    EXPECT_EQ(label->text, "14");
}

TEST_F(SharedVariableTest, BoundLabelsWriteFloatsAndTexts) {
    engine::World world;
    auto f = std::make_shared<SharedFloat>("f", 0.5f);
    auto s = std::make_shared<SharedString>("s", "hi");
    engine::Node* n = engine::Node::Create("F");
    n->SetActive(false);
    auto* fl = n->AddComponent<engine::Label>();
    n->AddComponent<LabelValueFromSharedFloat>()->sharedVariable = f;
    engine::Node* m = engine::Node::Create("S");
    m->SetActive(false);
    auto* sl = m->AddComponent<engine::Label>();
    m->AddComponent<LabelValueFromSharedString>()->sharedVariable = s;
    n->SetActive(true);
    m->SetActive(true);
    EXPECT_EQ(fl->text, "0.5");
    EXPECT_EQ(sl->text, "hi");
    s->SetValue("there");
    EXPECT_EQ(sl->text, "there");
}

TEST_F(SharedVariableTest, BoundLabelsWriteNumbersWithTheAppsCultureNotTheProcesssLocale) {
    // Constructing std::locale with a name the system lacks throws, so the test is skipped where
    // the German locale is not installed.
    if (const std::string why = testsupport::UseLocales({"de_DE.UTF-8"}); !why.empty())
        GTEST_SKIP() << why;
    // Culture is global, so the destructor resets it however the test ends, also when an exception
    // leaves it.
    struct Restore {
        ~Restore() { Culture::Reset(); }
    } restore;
    engine::World world;
    auto f = std::make_shared<SharedFloat>("f", 0.5f);
    auto i = std::make_shared<SharedInt>("i", 1234);
    engine::Node* n = engine::Node::Create("F");
    n->SetActive(false);
    auto* fl = n->AddComponent<engine::Label>();
    n->AddComponent<LabelValueFromSharedFloat>()->sharedVariable = f;
    engine::Node* m = engine::Node::Create("I");
    m->SetActive(false);
    auto* il = m->AddComponent<engine::Label>();
    m->AddComponent<LabelValueFromSharedInt>()->sharedVariable = i;

    struct Case {
        const char* culture;  // null: the classic one
        const char* floatText;
        const char* intText;
    };
    // German formatting changes the decimal sign, 0.5 to "0,5", but integers stay ungrouped:
    // "1234" and not "1.234".
    const Case cases[] = {{"de_DE.UTF-8", "0,5", "1234"}, {nullptr, "0.5", "1234"}};
    for (const Case& c : cases) {
        const std::locale culture = c.culture ? std::locale(c.culture) : std::locale::classic();
        Culture::SetCurrent(culture, culture);
        // Switching both nodes off and on makes the bindings write their texts again under the
        // culture just set.
        n->SetActive(false);
        m->SetActive(false);
        n->SetActive(true);
        m->SetActive(true);
        EXPECT_EQ(fl->text, c.floatText) << (c.culture ? c.culture : "C");
        EXPECT_EQ(il->text, c.intText) << "no digit grouping";
    }
    Culture::SetCurrent(std::locale("de_DE.UTF-8"), std::locale("de_DE.UTF-8"));
    // This text is written by the change event, without enabling the binding again, and it uses
    // the culture too.
    f->SetValue(2.25f);
    EXPECT_EQ(fl->text, "2,25") << "changes too";
    // A default-constructed std::locale is a copy of the global one, so its name shows that
    // setting the culture did not replace it.
    EXPECT_EQ(std::locale().name(), "C") << "the process's locale is left alone";
}

}  // namespace
