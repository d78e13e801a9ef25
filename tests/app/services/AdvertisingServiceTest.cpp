// Banner adverts on the desktop (none: 0 high) and with a simulated banner; the consent step at
// once and with a simulated delay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <vector>

#include "TestSupport.h"
#include "app/services/AdvertisingService.h"
#include "app/services/ConsentService.h"
#include "app/services/IConsentListener.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"

namespace {

// The tests build their services on the stack, drive them through calls and world frames, and
// check return values along with the events that were recorded. Banner tests need no clock, since
// each change happens inside the call that causes it. Interstitial tests run on half-second frames
// and a temporary settings folder, because both the waiting time and the count of recordings
// matter there. In the consent tests the fixture itself is the listener handed to the service.
// Clock, settings path and environment variables are process-wide, so what a test sets there is
// put back before the next one runs.
class BannerAds : public ::testing::Test {
protected:
    // Subscribe before EnableAds, or the first change is missed. The handler captures the fixture,
    // which outlives a service built in a test body.
    void Watch(AdvertisingService& ads) {
        ads.OnBannerStatusChanged.Add([this](bool on) { changes.push_back(on); });
    }
    std::vector<bool> changes;
};

TEST_F(BannerAds, TheDesktopHasNoBannerStrip) {
    AdvertisingService ads;
    Watch(ads);
    EXPECT_FALSE(ads.ShouldShowBannerAds());
    ads.EnableAds(0.5f);
    // Adverts being on and a banner being up are separate states: without a height the first turns
    // true while the second stays false and no event is sent.
    EXPECT_TRUE(ads.AreAdsEnabled());
    EXPECT_FALSE(ads.IsBannerAdsEnabled());
    EXPECT_EQ(ads.GetBannerHeight(), 0.0f);
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(ads.TryShowInterstitial());
    EXPECT_FALSE(ads.IsInterstitialShowing());
}

TEST_F(BannerAds, ASimulatedBannerComesOnWithTheAdvertsAndFollowsItsSwitch) {
    AdvertisingService ads(AdvertisingService::Settings{0.8f});
    Watch(ads);
    EXPECT_TRUE(ads.ShouldShowBannerAds());
    EXPECT_FLOAT_EQ(ads.GetBannerHeight(), 0.8f);
    EXPECT_FALSE(ads.IsBannerAdsEnabled());  // not before start-up switches adverts on

    ads.EnableAds(0.5f);
    EXPECT_TRUE(ads.IsBannerAdsEnabled());
    EXPECT_FLOAT_EQ(ads.GetBannerAppearSecs(), 0.5f);
    ads.EnableAds(0.5f);             // no change, no event
    ads.SetBannerAdsEnabled(false);  // a video take
    EXPECT_FALSE(ads.IsBannerAdsEnabled());
    EXPECT_FLOAT_EQ(ads.GetBannerHeight(), 0.8f);  // the height stays known
    ads.SetBannerAdsEnabled(false);
    ads.SetBannerAdsEnabled(true);
    // Five calls make three changes: the first EnableAds gives true, the first switch-off false
    // and the switch-on true. The repeated EnableAds and the repeated switch-off add nothing.
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));

    ads.Configure(AdvertisingService::Settings{0.0f});  // the banner goes away
    // Losing the height while the banner is on counts as a change too, so listeners hear false
    // without a call to SetBannerAdsEnabled.
    EXPECT_EQ(changes.back(), false);
}

TEST_F(BannerAds, BadHeightsMeanNoBanner) {
    // Each value slips past a different simple check: NaN compares false with everything, so a
    // test for "below 0" misses it, and infinity passes a test for "above 0".
    for (float h :
         {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        AdvertisingService ads(AdvertisingService::Settings{h});
        ads.EnableAds(0.5f);
        EXPECT_EQ(ads.GetBannerHeight(), 0.0f) << h;
        EXPECT_FALSE(ads.IsBannerAdsEnabled()) << h;
    }
}

TEST_F(BannerAds, TheSimulatedHeightComesFromTheEnvironment) {
    // The whole text has to be a finite number that is not negative: "1x" gives 0 rather than 1,
    // and "nan" and "inf" are refused although the C number parsers accept them.
    struct Case {
        const char* value;
        float height;
    } cases[] = {{"0.75", 0.75f}, {"2", 2.0f},  {"", 0.0f},    {"abc", 0.0f},
                 {"-1", 0.0f},    {"1x", 0.0f}, {"nan", 0.0f}, {"inf", 0.0f}};
    engine::Log::ScopedSink quiet([](engine::LogLevel, std::string_view) {});
    for (const auto& c : cases) {
        // The last argument makes setenv overwrite; with 0 the first value, 0.75, would stay for
        // every later case.
        setenv("CHIRPPUPPET_SIM_BANNER_HEIGHT", c.value, 1);
        EXPECT_FLOAT_EQ(AdvertisingService::Settings::FromEnvironment().simulatedBannerHeight,
                        c.height)
            << c.value;
    }
    unsetenv("CHIRPPUPPET_SIM_BANNER_HEIGHT");
    EXPECT_EQ(AdvertisingService::Settings::FromEnvironment().simulatedBannerHeight, 0.0f);
}

// Interstitials: simulated ones stay their time on the frame clock, one at a time, only once
// adverts are on and not sooner than the interval after the last; the count of new recordings
// lives in the stored settings.
class Interstitials : public ::testing::Test {
protected:
    // The path is set before Unload, so the next use of the store starts from this test's folder
    // and not from values an earlier test left in memory.
    void SetUp() override {
        engine::Time::SetFixedDelta(0.5f);
        engine::Time::Reset();
        engine::Application::SetPersistentDataPath(dir.path().string());
        engine::SettingsStore::Unload();
        world.Step();  // the clock's first frame lasts 0 s
    }
    // The store drops its values while the path is still this test's; the folder object itself
    // goes later, with the fixture's members.
    void TearDown() override {
        engine::SettingsStore::Unload();
        engine::Application::SetPersistentDataPath("");
        engine::Time::SetFixedDelta(0.0f);
    }
    static AdvertisingService::Settings Simulated(float secs, float interval, int every = 3) {
        AdvertisingService::Settings s;
        s.simulatedInterstitialSecs = secs;
        s.interstitialMinIntervalSecs = interval;
        s.interstitialEveryNewRecordings = every;
        return s;
    }
    void Seconds(float s) {
        // Rounds to whole frames of the 0.5 s set in SetUp: 1.5 s gives 3.5, cut to 3 steps. The
        // added half keeps a quotient just under a whole number from losing a frame. Change the
        // fixed delta and this divisor together.
        for (int i = 0; i < static_cast<int>(s / 0.5f + 0.5f); ++i) world.Step();
    }
    testsupport::TempDir dir;
    engine::World world;
};

TEST_F(Interstitials, OneShowsItsTimeOnlyWithAdvertsOnAndNotTooSoonAfterTheLast) {
    AdvertisingService ads(Simulated(2.0f, 10.0f));
    EXPECT_FALSE(ads.TryShowInterstitial()) << "adverts not on yet";
    ads.EnableAds(0.0f);
    ASSERT_TRUE(ads.TryShowInterstitial());
    EXPECT_TRUE(ads.IsInterstitialShowing());
    EXPECT_FALSE(ads.TryShowInterstitial()) << "one at a time";
    Seconds(1.5f);
    EXPECT_TRUE(ads.IsInterstitialShowing());
    EXPECT_FLOAT_EQ(ads.GetInterstitialSecsLeft(), 0.5f);
    Seconds(0.5f);
    EXPECT_FALSE(ads.IsInterstitialShowing());
    EXPECT_FALSE(ads.TryShowInterstitial()) << "within the interval after the last";
    // The interval runs from the end of the last interstitial, not from its start: 9.5 s after the
    // end is already 11.5 s after it was shown, and the 10 s interval still refuses. Half a second
    // later it is met exactly, which is enough.
    Seconds(9.5f);
    EXPECT_FALSE(ads.TryShowInterstitial());
    Seconds(0.5f);
    EXPECT_TRUE(ads.TryShowInterstitial());

    // The desktop's own settings: none, ever.
    AdvertisingService desktop;
    desktop.EnableAds(0.0f);
    EXPECT_FALSE(desktop.TryShowInterstitial());
    EXPECT_FALSE(desktop.IsInterstitialShowing());
    // Bad values mean none as well.
    for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        // With an interval of 0 the waiting rule cannot be what refuses, so the bad duration must
        // be.
        AdvertisingService b(Simulated(bad, 0.0f));
        b.EnableAds(0.0f);
        EXPECT_FALSE(b.TryShowInterstitial()) << bad;
    }
}

TEST_F(Interstitials, EveryNthNewRecordingIsDueAndTheCountSurvivesARestart) {
    AdvertisingService ads(Simulated(1.0f, 0.0f, 3));
    std::vector<bool> due;
    for (int i = 0; i < 7; ++i) {
        due.push_back(ads.CountNewRecording());
        engine::SettingsStore::Unload();  // a restart between recordings
    }
    EXPECT_EQ(due, (std::vector<bool>{false, false, true, false, false, true, false}));
    // With one due in every three, the count goes 1, 2, 0, 1, 2, 0, 1. Reading the store directly
    // shows that the count is kept there and not just inside the service, which lives through the
    // whole loop.
    EXPECT_EQ(engine::SettingsStore::GetInt(AdvertisingService::KEY_NEW_RECORDINGS, -1), 1);
    // A count below 1 counts every recording; a stored count gone wrong starts from 0.
    AdvertisingService always(Simulated(1.0f, 0.0f, 0));
    EXPECT_TRUE(always.CountNewRecording());
    engine::SettingsStore::SetInt(AdvertisingService::KEY_NEW_RECORDINGS, -40);
    // The negative count is taken as 0 before the new recording is added, so 1 is stored. Counting
    // on from -40 would put off the next due advert for 43 recordings.
    EXPECT_FALSE(ads.CountNewRecording());
    EXPECT_EQ(engine::SettingsStore::GetInt(AdvertisingService::KEY_NEW_RECORDINGS, -1), 1);
}

TEST_F(Interstitials, TheSimulationComesFromTheEnvironment) {
    engine::Log::ScopedSink quiet([](engine::LogLevel, std::string_view) {});
    setenv("CHIRPPUPPET_SIM_INTERSTITIAL_SECS", "2.5", 1);
    setenv("CHIRPPUPPET_INTERSTITIAL_EVERY", "1", 1);
    setenv("CHIRPPUPPET_INTERSTITIAL_MIN_INTERVAL", "abc", 1);
    const auto s = AdvertisingService::Settings::FromEnvironment();
    EXPECT_FLOAT_EQ(s.simulatedInterstitialSecs, 2.5f);
    EXPECT_EQ(s.interstitialEveryNewRecordings, 1);
    // Compared with a fresh Settings rather than a number, so the default can change without
    // touching this test. One unreadable variable leaves the other two in force.
    EXPECT_FLOAT_EQ(s.interstitialMinIntervalSecs,
                    AdvertisingService::Settings{}.interstitialMinIntervalSecs);
    unsetenv("CHIRPPUPPET_SIM_INTERSTITIAL_SECS");
    unsetenv("CHIRPPUPPET_INTERSTITIAL_EVERY");
    unsetenv("CHIRPPUPPET_INTERSTITIAL_MIN_INTERVAL");
    EXPECT_EQ(AdvertisingService::Settings::FromEnvironment().simulatedInterstitialSecs, 0.0f);
}

class Consent : public ::testing::Test, public IConsentListener {
protected:
    void SetUp() override {
        engine::Time::SetFixedDelta(1.0f / 60.0f);
        engine::Time::Reset();
    }
    void TearDown() override { engine::Time::SetFixedDelta(0.0f); }
    bool ShouldShowConsentDialog() override { return true; }
    // Both the listener and the loading callback point at the fixture, so it has to outlive the
    // step.
    void Start(ConsentService& c) {
        c.StartConsentStep(this, [this](bool shown) { loading.push_back(shown); });
    }

    engine::World world;
    std::vector<bool> loading;
};

TEST_F(Consent, TheDesktopStepCompletesAtOnce) {
    ConsentService consent;
    int done = 0;
    // Added before Start because the step finishes inside that call; a later subscriber would hear
    // nothing.
    consent.OnConsentStepDone.Add([&] { ++done; });
    EXPECT_FALSE(consent.IsConsentStepDone());
    EXPECT_FALSE(consent.CanRequestAds());
    Start(consent);
    EXPECT_TRUE(consent.IsConsentStepDone());
    EXPECT_FALSE(consent.IsConsentStepRunning());
    EXPECT_TRUE(consent.CanRequestAds());
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(loading.empty());  // nothing to wait for, no loading label
    EXPECT_FALSE(consent.IsPrivacyOptionsRequired());
    EXPECT_FALSE(consent.ShowPrivacyOptionsForm());
}

TEST_F(Consent, ADelayedStepShowsItsLabelAndEndsAfterTheDelayInRealTime) {
    ConsentService consent(ConsentService::Settings{0.5f});
    int done = 0;
    consent.OnConsentStepDone.Add([&] { ++done; });
    // At scale 0 the scaled clock stands still, so only a delay counted in unscaled time can end
    // here.
    engine::Time::setTimeScale(0.0f);  // the navigator preloads at time scale 0
    Start(consent);
    EXPECT_TRUE(consent.IsConsentStepRunning());
    EXPECT_EQ(loading, (std::vector<bool>{true}));
    Start(consent);                             // a second start while it runs changes nothing
    for (int i = 0; i < 25; ++i) world.Step();  // about 0.4 s
    EXPECT_FALSE(consent.IsConsentStepDone());
    EXPECT_FALSE(consent.CanRequestAds());
    // The first frame lasts 0 s, so 25 steps make 24/60 = 0.4 s and ten more bring it to about
    // 0.57 s, past the 0.5 s delay.
    for (int i = 0; i < 10; ++i) world.Step();
    EXPECT_TRUE(consent.IsConsentStepDone());
    EXPECT_TRUE(consent.CanRequestAds());
    EXPECT_EQ(loading, (std::vector<bool>{true, false}));
    EXPECT_EQ(done, 1);
    // TearDown resets only the fixed delta; without this line later tests would run with scaled
    // time stopped.
    engine::Time::setTimeScale(1.0f);
}

TEST_F(Consent, AServiceGoneBeforeTheDelayEndsCallsNothing) {
    {
        // The service is destroyed at the end of this block with its 0.2 s delay still pending.
        // The 30 frames that follow last about 0.48 s, so a callback left behind would have fired
        // by then. Destruction does not report the label as hidden either.
        ConsentService consent(ConsentService::Settings{0.2f});
        Start(consent);
    }
    for (int i = 0; i < 30; ++i) world.Step();
    EXPECT_EQ(loading, (std::vector<bool>{true}));
}

// Unlike a service built with its own Settings, this reads the variable anew at each call, so
// unsetting it brings the delay back to 0.
TEST_F(Consent, TheDelayComesFromTheEnvironment) {
    setenv("CHIRPPUPPET_SIM_CONSENT_SECS", "1.5", 1);
    EXPECT_FLOAT_EQ(ConsentService::Settings::FromEnvironment().consentDelaySecs, 1.5f);
    unsetenv("CHIRPPUPPET_SIM_CONSENT_SECS");
    EXPECT_EQ(ConsentService::Settings::FromEnvironment().consentDelaySecs, 0.0f);
}

}  // namespace
