/*
 * Runs the consent step, either at once or after a simulated delay on a real-time tween. Both ways
 * end in Complete, which marks the step done, clears what the call stored and raises the event.
 * Callers can wait for the event or poll IsConsentStepDone.
 */
#include "app/services/ConsentService.h"

#include <cmath>

#include "app/services/EnvironmentSetting.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"

ConsentService::Settings ConsentService::Settings::FromEnvironment() {
    Settings s;
    if (auto d = EnvironmentNumber("CHIRPPUPPET_SIM_CONSENT_SECS")) s.consentDelaySecs = *d;
    return s;
}

ConsentService& ConsentService::Instance() {
    static ConsentService service(Settings::FromEnvironment());
    return service;
}

ConsentService::ConsentService() = default;
ConsentService::ConsentService(Settings s) { Configure(s); }

ConsentService::~ConsentService() {
    // The pending call captures this, so it must not outlive the service. The app-wide instance is
    // destroyed at program exit, when there may be no world left.
    if (delayId != 0 && engine::World::Current()) engine::Tween::Cancel(delayId);
}

void ConsentService::Configure(Settings s) {
    if (!std::isfinite(s.consentDelaySecs) || s.consentDelaySecs < 0.0f) s.consentDelaySecs = 0.0f;
    settings = s;
}

void ConsentService::StartConsentStep(IConsentListener* l, std::function<void(bool)> loading) {
    if (running) return;
    listener = l;
    showLoading = std::move(loading);
    done = false;
    // Here running stays false, so Complete skips showLoading(false), which would have no matching
    // true.
    if (settings.consentDelaySecs <= 0.0f) {
        Complete();
        return;
    }
    running = true;
    if (showLoading) showLoading(true);
    delayId = engine::Tween::DelayedCall(settings.consentDelaySecs, [this] { Complete(); })
                  .SetUseRealTime()
                  .Start();
}

void ConsentService::Complete() {
    const bool wasRunning = running;
    delayId = 0;
    running = false;
    done = true;
    if (wasRunning && showLoading) showLoading(false);
    showLoading = nullptr;
    listener = nullptr;
    // Raised last, when the state is already cleared, so a handler may start a new step without
    // its callback being wiped.
    OnConsentStepDone.Invoke();
}

bool ConsentService::ShowPrivacyOptionsForm() { return false; }
