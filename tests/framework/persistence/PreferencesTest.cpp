/*
 * Checks that the two amplitude maxima pass through the settings store under fixed keys and come
 * back as optional values. Each fixture test works in its own temporary directory, and unloading
 * the store makes the next access read from disk again. That is how the tests imitate a fresh
 * install and a restart.
 */
#include "framework/persistence/Preferences.h"

#include <gtest/gtest.h>

#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"
#include "support/TestSupport.h"

namespace {
using engine::SettingsStore;
using Wendor::Preferences;

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The path is changed before the unload, so the next access loads from the empty directory
        // and not from values in memory.
        engine::Application::SetPersistentDataPath(dir.path().string());
        SettingsStore::Unload();
    }
    void TearDown() override {
        // Runs while the directory still exists, as the fixture's members are destroyed only after
        // TearDown.
        SettingsStore::Unload();
        engine::Application::SetPersistentDataPath("");
    }
    testsupport::TempDir dir;
};

TEST_F(PreferencesTest, FreshInstallHasNoMaxima) {
    EXPECT_EQ(Preferences::GetMaxAmplitudeForRecording(), std::nullopt);
    EXPECT_EQ(Preferences::GetMaxAmplitudeForPlay(), std::nullopt);
}

TEST_F(PreferencesTest, MaximaAreStoredUnderTheirKeys) {
    Preferences::SetMaxAmplitudeForRecording(0.25f);
    Preferences::SetMaxAmplitudeForPlay(0.75f);
    // 0.25 and 0.75 are exact as floats, so they can be compared directly. An absent value would
    // equal neither.
    EXPECT_EQ(Preferences::GetMaxAmplitudeForRecording(), 0.25f);
    EXPECT_EQ(Preferences::GetMaxAmplitudeForPlay(), 0.75f);
    EXPECT_EQ(SettingsStore::GetFloat("recampmax", 0.0f), 0.25f);
    EXPECT_EQ(SettingsStore::GetFloat("plaampmax", 0.0f), 0.75f);
    // A zero maximum is a value, not absence.
    Preferences::SetMaxAmplitudeForPlay(0.0f);
    EXPECT_EQ(Preferences::GetMaxAmplitudeForPlay(), 0.0f);
}

TEST_F(PreferencesTest, StoredMinusOneReadsAsAbsent) {
    Preferences::SetMaxAmplitudeForRecording(-1.0f);
    // The key is present, so it is the getter that turns -1 into absence.
    EXPECT_TRUE(SettingsStore::HasKey(Preferences::KEY_MAX_AMPLITUDE_RECORDING));
    EXPECT_EQ(Preferences::GetMaxAmplitudeForRecording(), std::nullopt);
}

TEST_F(PreferencesTest, MaximaSurviveSaveAndReload) {
    Preferences::SetMaxAmplitudeForRecording(0.125f);
    ASSERT_TRUE(SettingsStore::Save());
    // Drops the values in memory, so the read below can only succeed from the saved file.
    SettingsStore::Unload();
    EXPECT_EQ(Preferences::GetMaxAmplitudeForRecording(), 0.125f);
    EXPECT_EQ(Preferences::GetMaxAmplitudeForPlay(), std::nullopt);
}

// Changing a key would leave values that are already stored under the old name unread.
TEST(PreferencesKeys, KeysAreTheStoredNames) {
    EXPECT_EQ(Preferences::KEY_APP_RATER_BUTTON_VISIBLE, "apprtbtvs");
    EXPECT_EQ(Preferences::KEY_NEVER_ASK_AGAIN_PREFIX, "never_ask_again_");
    EXPECT_EQ(Preferences::KEY_MAX_AMPLITUDE_RECORDING, "recampmax");
    EXPECT_EQ(Preferences::KEY_MAX_AMPLITUDE_PLAYING, "plaampmax");
    EXPECT_EQ(Preferences::KEY_LAST_BACKGROUND_COLOR_DATE, "lstbgcldt");
    EXPECT_EQ(Preferences::KEY_LAST_BACKGROUND_COLOR_01, "lstbgcl1");
    EXPECT_EQ(Preferences::KEY_LAST_BACKGROUND_COLOR_02, "lstbgcl2");
}

}  // namespace
