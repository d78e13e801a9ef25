// When the app-rating prompt comes due: launches and days counted in the stored settings with a
// clock the test moves; the two answers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/services/AppRater.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"
#include "framework/persistence/Preferences.h"

using engine::SettingsStore;
using namespace std::chrono_literals;

namespace {

// Simulates a series of app runs by building a new AppRater for each one over the same stored
// settings, so that launch count, first date and answers pass from run to run through
// SettingsStore alone. Times are offsets from a fixed start, given to the rater as its clock
// before it is asked anything. With the default thresholds the prompt needs at least five launches
// and at least three full days. Addresses the rater opens are caught in a list, so no browser is
// started.
constexpr const char* REVIEW = "https://store.example/app/chirppuppet";

class Rating : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::SetPersistentDataPath(dir.path().string());
        SettingsStore::Unload();
        engine::Application::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    // The opener goes first because it captures this fixture.
    void TearDown() override {
        engine::Application::SetUrlOpener(nullptr);
        SettingsStore::Unload();
        engine::Application::SetPersistentDataPath("");
    }

    // One run of the app that reaches the menu `menuVisits` times; whether the prompt was due.
    bool Launch(std::chrono::seconds at, int menuVisits = 1) {
        // A new object stands for a new process: its first AppLaunched counts the run, and further
        // calls on the same object only ask again. The answer of the last visit is returned.
        AppRater rater;
        rater.Init(REVIEW);
        rater.SetClock([this, at] { return start + at; });
        bool due = false;
        for (int i = 0; i < menuVisits; ++i) due = rater.AppLaunched();
        return due;
    }
    // Makes no AppLaunched call, so asking or answering through it leaves the launch count as it
    // was. The clock holds its offset by value and stays valid after the rater is returned.
    AppRater RaterAt(std::chrono::seconds at) {
        AppRater rater;
        rater.Init(REVIEW);
        rater.SetClock([this, at] { return start + at; });
        return rater;
    }
    static int ButtonVisible() {
        return SettingsStore::GetInt(Wendor::Preferences::KEY_APP_RATER_BUTTON_VISIBLE, 0);
    }

    testsupport::TempDir dir;
    // A fixed whole number of days after the clock's epoch, so results do not depend on the real
    // date.
    std::chrono::system_clock::time_point start{std::chrono::hours(24 * 20000)};
    std::vector<std::string> opened;
};

TEST_F(Rating, DueAfterEnoughLaunchesAndDays) {
    struct Case {
        const char* name;
        std::vector<std::chrono::seconds> launches;
        bool due;
    } cases[] = {
        {"five launches over four days", {0h, 24h, 48h, 72h, 96h}, true},
        {"four launches are too few", {0h, 24h, 48h, 96h}, false},
        {"five launches within two days", {0h, 1h, 2h, 3h, 47h}, false},
        {"exactly three days", {0h, 1h, 2h, 3h, 72h}, true},
        {"a minute short of three days", {0h, 1h, 2h, 3h, 72h - 1min}, false},
    };
    for (const auto& c : cases) {
        // Without this the first date and count of the case before would carry over and make later
        // cases due too early.
        SettingsStore::DeleteAll();
        bool due = false;
        for (auto at : c.launches) due = Launch(at);
        EXPECT_EQ(due, c.due) << c.name;
        EXPECT_EQ(ButtonVisible(), c.due ? 1 : 0) << c.name;
    }
}

TEST_F(Rating, AMenuVisitedAgainInTheSameRunIsNotANewLaunch) {
    Launch(0h, 3);
    EXPECT_EQ(SettingsStore::GetInt(AppRater::KEY_LAUNCH_COUNT, 0), 1);
    for (auto at : {24h, 48h}) Launch(at, 4);
    // Three days have passed, so only the count holds the prompt back. Counting visits would give
    // 3 + 4 + 4 + 2 = 13 here and make it due.
    EXPECT_FALSE(Launch(72h, 2));  // the fourth run, however many visits
    EXPECT_EQ(SettingsStore::GetInt(AppRater::KEY_LAUNCH_COUNT, 0), 4);
    EXPECT_TRUE(Launch(73h));
}

TEST_F(Rating, TheDayThresholdIsCheckedEachTimeItIsAsked) {
    for (auto at : {0h, 1h, 2h, 3h, 4h}) EXPECT_FALSE(Launch(at));
    EXPECT_EQ(ButtonVisible(), 0);
    EXPECT_TRUE(RaterAt(72h).IsPromptDue());  // the same counts, later in time
    // Asked after the 72 h check said yes: the answer is worked out from the clock each time and
    // not remembered.
    EXPECT_FALSE(RaterAt(71h).IsPromptDue());
}

TEST_F(Rating, LaterStartsTheCountsAgainButTheButtonStays) {
    for (auto at : {0h, 24h, 48h, 72h, 96h}) Launch(at);
    ASSERT_EQ(ButtonVisible(), 1);
    RaterAt(96h).OnNegativeAnswer();
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(Launch(200h));
    EXPECT_EQ(ButtonVisible(), 1);  // from the first time it was due, always shown
    for (auto at : {201h, 202h, 203h}) EXPECT_FALSE(Launch(at));
    // This is 169 h, earlier than the four launches just made. It is due only because the days run
    // from the answer at 96 h, 73 h before, and not from the launch at 200 h.
    EXPECT_TRUE(Launch(96h + 72h + 1h));  // five launches and three days after the answer
}

TEST_F(Rating, RatingOpensTheReviewPageAndEndsThePrompts) {
    for (auto at : {0h, 24h, 48h, 72h, 96h}) Launch(at);
    RaterAt(96h).OnPositiveAnswer();
    EXPECT_EQ(opened, (std::vector<std::string>{REVIEW}));
    // From the fifth of these launches on, both thresholds would be met again, so it is the answer
    // that keeps the prompt away.
    for (auto at : {200h, 300h, 400h, 500h, 600h, 700h}) EXPECT_FALSE(Launch(at));
    EXPECT_EQ(ButtonVisible(), 1);
}

TEST_F(Rating, CountsSurviveARestartOnceSaved) {
    for (auto at : {0h, 24h, 48h, 72h}) Launch(at);
    ASSERT_TRUE(SettingsStore::Save());
    SettingsStore::Unload();
    EXPECT_TRUE(Launch(96h));
}

TEST_F(Rating, AnUnreadableFirstLaunchDateCountsFromNow) {
    engine::Log::ScopedSink quiet([](engine::LogLevel, std::string_view) {});
    // Ten launches are already enough, so only the date can hold the prompt back.
    SettingsStore::SetInt(AppRater::KEY_LAUNCH_COUNT, 10);
    SettingsStore::SetString(AppRater::KEY_FIRST_LAUNCH, "yesterday");
    EXPECT_FALSE(Launch(500h));  // the launches are there, the days start now
    // Due only if the run before replaced the unreadable date with its own time, 500 h.
    EXPECT_TRUE(Launch(500h + 72h));
}

TEST_F(Rating, ThresholdsGivenAtInitReplaceTheDefaults) {
    AppRater rater;
    // One launch and 0 days, so the very first AppLaunched is due.
    rater.Init(REVIEW, 1, 0);
    rater.SetClock([this] { return start; });
    EXPECT_TRUE(rater.AppLaunched());
    EXPECT_EQ(rater.GetReviewUrl(), REVIEW);
}

}  // namespace
