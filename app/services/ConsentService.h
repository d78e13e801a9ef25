#pragma once
// The privacy-consent step that precedes adverts and decides whether analytics may collect data.
// The desktop build has no consent form: the step completes at once and adverts may be requested
// (nothing personal is collected). A delay can be simulated, so the start-up's waiting on the step
// and its "loading" label are exercised as on a phone.
//
//   consent.StartConsentStep(this, [this](bool shown) { gdprLoading->SetVisible(shown); });
//   co_await engine::Until([&] { return consent.IsConsentStepDone(); });
//   analytics.SetCollectionEnabled(consent.CanRequestAds());
//
// The simulated delay counts real time (it runs while the game's time scale is 0). Main thread.
#include <functional>

#include "engine/core/Event.h"
#include "engine/tween/TweenRecord.h"

class IConsentListener;

class ConsentService {
public:
    struct Settings {
        float consentDelaySecs = 0.0f;        // CHIRPPUPPET_SIM_CONSENT_SECS
        bool privacyOptionsRequired = false;  // no privacy-options form on the desktop
        static Settings FromEnvironment();
    };

    // The app-wide service, configured from the environment on first use.
    static ConsentService& Instance();

    ConsentService();
    explicit ConsentService(Settings settings);
    ~ConsentService();
    void Configure(Settings settings);

    // Runs the step. `showLoading(true)` while it works and `(false)` when it ends (only when it
    // does not end at once). A step already running keeps going; the new call is ignored.
    void StartConsentStep(IConsentListener* listener, std::function<void(bool)> showLoading);
    bool IsConsentStepRunning() const { return running; }
    bool IsConsentStepDone() const { return done; }
    engine::Event<> OnConsentStepDone;

    // After the step: whether adverts may be requested, which also allows analytics collection.
    bool CanRequestAds() const { return done; }
    bool IsPrivacyOptionsRequired() const { return settings.privacyOptionsRequired; }
    // Opens the privacy-options form; false when there is none to show.
    bool ShowPrivacyOptionsForm();

private:
    void Complete();

    Settings settings;
    IConsentListener* listener = nullptr;
    std::function<void(bool)> showLoading;
    engine::TweenId delayId = 0;
    bool running = false;
    bool done = false;
};
