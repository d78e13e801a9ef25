#pragma once
// Banner and full-screen (interstitial) adverts, as the screens see them. The desktop build has
// no advert network: banners are off and 0 high, and no interstitial ever shows. A banner of a
// given height and an interstitial of a given length can be simulated (tests, layout previews),
// so the screens' strip at the bottom and their wait behind an interstitial are exercised
// exactly as on a phone; InterstitialAdView draws the simulated one as a full-screen card.
//
//   AdvertisingService& ads = AdvertisingService::Instance();
//   ads.EnableAds(0.5f);                       // once start-up is done
//   ads.OnBannerStatusChanged.Add([](bool on) { ... });
//   float h = ads.IsBannerAdsEnabled() ? ads.GetBannerHeight() : 0.0f;
//   if (ads.CountNewRecording()) ads.TryShowInterstitial();   // after a recording
//   while (ads.IsInterstitialShowing()) ...                    // hold the screen's loading
//
// Heights are world units; interstitial times are seconds of the frame clock (unscaled time),
// so fixed-step runs are reproducible. Main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Event.h"

class AdvertisingService {
public:
    struct Settings {
        // A banner of this height (world units) is simulated; 0: no banner, as on the desktop.
        float simulatedBannerHeight = 0.0f;
        // An interstitial that stays this many seconds is simulated; 0: none, as on the desktop.
        float simulatedInterstitialSecs = 0.0f;
        // Every this many new recordings one interstitial is due (below 1 counts as 1).
        int interstitialEveryNewRecordings = 3;
        // No interstitial sooner than this after the last one ended, as advert networks cap them.
        float interstitialMinIntervalSecs = 60.0f;
        // CHIRPPUPPET_SIM_BANNER_HEIGHT, CHIRPPUPPET_SIM_INTERSTITIAL_SECS,
        // CHIRPPUPPET_INTERSTITIAL_EVERY and CHIRPPUPPET_INTERSTITIAL_MIN_INTERVAL; a value that is
        // not a finite number >= 0 is ignored with a warning.
        static Settings FromEnvironment();
    };

    // The app-wide service, configured from the environment on first use.
    static AdvertisingService& Instance();

    AdvertisingService();
    explicit AdvertisingService(Settings settings);
    void Configure(Settings settings);  // raises OnBannerStatusChanged when that changes it

    // Switches banner and interstitial adverts on; a banner appears over `bannerAppearSecs`.
    void EnableAds(float bannerAppearSecs);
    bool AreAdsEnabled() const { return adsEnabled; }
    float GetBannerAppearSecs() const { return bannerAppearSecs; }

    // Banner
    // Switches the banner alone (off during a video take, back on afterwards).
    void SetBannerAdsEnabled(bool enabled);
    // Whether a banner is on screen now: adverts on, the banner not switched off, and a banner
    // exists at all (its height is above 0).
    bool IsBannerAdsEnabled() const;
    // Whether the start-up should reserve the banner strip: a banner exists.
    bool ShouldShowBannerAds() const { return GetBannerHeight() > 0.0f; }
    // The banner's height for its ad size, whether it shows now or not.
    float GetBannerHeight() const { return settings.simulatedBannerHeight; }
    // Raised with the new value of IsBannerAdsEnabled() whenever it changes.
    engine::Event<bool> OnBannerStatusChanged;

    // Interstitials
    // The stored count of new recordings since the last interstitial that was due (int).
    static inline const std::string KEY_NEW_RECORDINGS = "adnewrecs";
    // Counts one new recording in the stored setting (written to storage at once); true when
    // that makes an interstitial due, every interstitialEveryNewRecordings-th recording, which
    // starts the count again.
    bool CountNewRecording();
    // Starts an interstitial when adverts are on, one is available (none on the desktop unless
    // simulated), none shows already and the minimum interval has passed; true when one started.
    bool TryShowInterstitial();
    // Whether an interstitial covers the app now.
    bool IsInterstitialShowing() const;
    // Seconds left of the interstitial that shows, 0 when none.
    float GetInterstitialSecsLeft() const;
    const Settings& GetSettings() const { return settings; }

private:
    void Changed(bool before);

    Settings settings;
    std::optional<double> interstitialEnd;  // frame-clock time the last interstitial ends
    bool adsEnabled = false;
    bool bannerSwitchedOn = true;
    float bannerAppearSecs = 0.0f;
};
