#include "app/services/AdvertisingService.h"

#include <cmath>

#include "app/services/EnvironmentSetting.h"

AdvertisingService::Settings AdvertisingService::Settings::FromEnvironment() {
    Settings s;
    if (auto h = EnvironmentNumber("CHIRPPUPPET_SIM_BANNER_HEIGHT")) s.simulatedBannerHeight = *h;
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
    if (!std::isfinite(s.simulatedBannerHeight) || s.simulatedBannerHeight < 0.0f)
        s.simulatedBannerHeight = 0.0f;
    settings = s;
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

void AdvertisingService::Changed(bool before) {
    const bool now = IsBannerAdsEnabled();
    if (now != before) OnBannerStatusChanged.Invoke(now);
}
