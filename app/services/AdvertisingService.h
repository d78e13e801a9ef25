#pragma once
// Banner and full-screen (interstitial) adverts, as the screens see them. The desktop build has
// no advert network: banners are off and 0 high, and no interstitial ever shows. A banner of a
// given height can be simulated (tests, layout previews), so the screens' strip at the bottom is
// exercised exactly as on a phone.
//
//   AdvertisingService& ads = AdvertisingService::Instance();
//   ads.EnableAds(0.5f);                       // once start-up is done
//   ads.OnBannerStatusChanged.Add([](bool on) { ... });
//   float h = ads.IsBannerAdsEnabled() ? ads.GetBannerHeight() : 0.0f;
//
// Heights are world units. Main thread only.
#include <optional>

#include "engine/core/Event.h"

class AdvertisingService {
public:
    struct Settings {
        // A banner of this height (world units) is simulated; 0: no banner, as on the desktop.
        float simulatedBannerHeight = 0.0f;
        // CHIRPPUPPET_SIM_BANNER_HEIGHT; a value that is not a finite number >= 0 is ignored with
        // a warning.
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

    // Interstitials: never shown on the desktop; TryShowInterstitial reports whether one started.
    bool TryShowInterstitial() { return false; }
    bool IsInterstitialShowing() const { return false; }

private:
    void Changed(bool before);

    Settings settings;
    bool adsEnabled = false;
    bool bannerSwitchedOn = true;
    float bannerAppearSecs = 0.0f;
};
