/*
 * Keeps the state of simulated banner and interstitial adverts and answers the screens' questions
 * about it. The banner's visibility is derived from the settings and two switches, so each method
 * that changes one of these notes the old answer first and lets Changed raise the event if it
 * differs. An interstitial is just an end time on the frame clock: whether one shows, how long it
 * has left and when the next may start all follow from it.
 */
#include "app/services/AdvertisingService.h"

#include <algorithm>
#include <cmath>

#include "app/services/EnvironmentSetting.h"
#include "engine/core/Time.h"
#include "engine/platform/SettingsStore.h"

AdvertisingService::Settings AdvertisingService::Settings::FromEnvironment() {
    Settings s;
    if (auto h = EnvironmentNumber("CHIRPPUPPET_SIM_BANNER_HEIGHT")) s.simulatedBannerHeight = *h;
    if (auto t = EnvironmentNumber("CHIRPPUPPET_SIM_INTERSTITIAL_SECS"))
        s.simulatedInterstitialSecs = *t;
    // The cap comes before the cast because converting a float too large for an int is undefined.
    if (auto n = EnvironmentNumber("CHIRPPUPPET_INTERSTITIAL_EVERY"))
        s.interstitialEveryNewRecordings = static_cast<int>(std::min(*n, 1e6f));
    if (auto t = EnvironmentNumber("CHIRPPUPPET_INTERSTITIAL_MIN_INTERVAL"))
        s.interstitialMinIntervalSecs = *t;
    return s;
}

AdvertisingService& AdvertisingService::Instance() {
    static AdvertisingService service(Settings::FromEnvironment());
    return service;
}

AdvertisingService::AdvertisingService() = default;
AdvertisingService::AdvertisingService(Settings s) { Configure(s); }

void AdvertisingService::Configure(Settings s) {
    const bool before = IsBannerAdsEnabled();
    // NaN, infinite and negative values become 0, which means no banner, no interstitial or no
    // minimum interval.
    auto clean = [](float& v) {
        if (!std::isfinite(v) || v < 0.0f) v = 0.0f;
    };
    clean(s.simulatedBannerHeight);
    clean(s.simulatedInterstitialSecs);
    clean(s.interstitialMinIntervalSecs);
    s.interstitialEveryNewRecordings = std::max(1, s.interstitialEveryNewRecordings);
    settings = s;
    // This ends an interstitial that is showing and also drops the minimum interval after the last
    // one.
    interstitialEnd.reset();
    Changed(before);
}

void AdvertisingService::EnableAds(float appearSecs) {
    const bool before = IsBannerAdsEnabled();
    adsEnabled = true;
    bannerAppearSecs = std::isfinite(appearSecs) && appearSecs > 0.0f ? appearSecs : 0.0f;
    Changed(before);
}

void AdvertisingService::SetBannerAdsEnabled(bool enabled) {
    const bool before = IsBannerAdsEnabled();
    bannerSwitchedOn = enabled;
    Changed(before);
}

bool AdvertisingService::IsBannerAdsEnabled() const {
    return adsEnabled && bannerSwitchedOn && GetBannerHeight() > 0.0f;
}

// Comparing answers rather than switches keeps calls without effect silent: EnableAds with a
// banner height of 0 raises nothing.
void AdvertisingService::Changed(bool before) {
    const bool now = IsBannerAdsEnabled();
    if (now != before) OnBannerStatusChanged.Invoke(now);
}

bool AdvertisingService::CountNewRecording() {
    // A negative stored count is read as 0. With one interstitial every 3 recordings, the stored
    // value goes 1, 2, then 0 with true returned.
    const int32_t count = std::max(0, engine::SettingsStore::GetInt(KEY_NEW_RECORDINGS, 0)) + 1;
    const bool due = count >= settings.interstitialEveryNewRecordings;
    engine::SettingsStore::SetInt(KEY_NEW_RECORDINGS, due ? 0 : count);
    engine::SettingsStore::Save();
    return due;
}

bool AdvertisingService::TryShowInterstitial() {
    if (!adsEnabled || settings.simulatedInterstitialSecs <= 0.0f || IsInterstitialShowing())
        return false;
    const double now = engine::Time::unscaledTime();
    // An interstitial that ends at 105 with an interval of 60 blocks the next one until 165. A
    // time before the stored end can only come from a restarted clock here, as a showing
    // interstitial was ruled out above, so it does not block.
    if (interstitialEnd && now < *interstitialEnd + settings.interstitialMinIntervalSecs &&
        now >= *interstitialEnd)
        return false;
    interstitialEnd = now + settings.simulatedInterstitialSecs;
    return true;
}

bool AdvertisingService::IsInterstitialShowing() const { return GetInterstitialSecsLeft() > 0.0f; }

// The end minus the length is the start: with an end of 105 and a length of 5, any time before 100
// gives 0 instead of a long wait.
float AdvertisingService::GetInterstitialSecsLeft() const {
    if (!interstitialEnd) return 0.0f;
    const double now = engine::Time::unscaledTime();
    // A clock started again (a new world) ends what showed under the old one.
    if (now < *interstitialEnd - settings.simulatedInterstitialSecs) return 0.0f;
    return static_cast<float>(std::max(0.0, *interstitialEnd - now));
}
