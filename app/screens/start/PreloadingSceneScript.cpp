/*
 * Runs the start-up screen until the navigator may leave it. Awake finds the parts by path, and
 * loading hides the logo and label, then starts a routine that waits for steady frames, the
 * consent step and the advert strip in turn. The outcome is kept in two flags, loaded and
 * logoShown, which SubSceneFinishedLoading tests together, so the routine and the logo's fade may
 * end in either order.
 */
#include "app/screens/start/PreloadingSceneScript.h"

#include <algorithm>

#include "app/screens/start/WaitForStableFps.h"
#include "app/services/AdvertisingService.h"
#include "app/services/ConsentService.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/ui/Label.h"
#include "framework/resources/Strings.h"

ENGINE_REGISTER_COMPONENT(PreloadingSceneScript);

void PreloadingSceneScript::Describe(engine::Fields<PreloadingSceneScript>& f) {
    f.Include<ChirpPuppetSceneScript>();
}

void PreloadingSceneScript::OnSubSceneNodeAwake() {
    ChirpPuppetSceneScript::OnSubSceneNodeAwake();
    instance = this;
    if (engine::Node* n = node()->Find("Content/Background"))
        background = n->GetComponent<Wendor::SpriteVisibility>();
    if (engine::Node* n = node()->Find("Content/Logo"))
        logo = n->GetComponent<Wendor::SpriteVisibility>();
    if (engine::Node* n = node()->Find("Canvas/GdprLoadingText"))
        gdprLoading = n->GetComponent<Wendor::UiVisibility>();
}

void PreloadingSceneScript::OnSubSceneNodeStart() {
    ChirpPuppetSceneScript::OnSubSceneNodeStart();
    if (gdprLoading)
        if (auto* label = gdprLoading->GetComponent<engine::Label>())
            label->SetText(GetString(Wendor::Strings::loading));
}

void PreloadingSceneScript::OnSubSceneNodeDestroy() {
    // Another screen may have taken the pointer since, so it is cleared only while it still points
    // here.
    if (instance == this) instance = nullptr;
    ChirpPuppetSceneScript::OnSubSceneNodeDestroy();
}

void PreloadingSceneScript::OnSubSceneLoading() {
    ChirpPuppetSceneScript::OnSubSceneLoading();
    if (logo) logo->Hide();
    if (gdprLoading) gdprLoading->Hide();
    StartRoutine(LoadingRoutine());
}

engine::Routine PreloadingSceneScript::LoadingRoutine() {
    co_await engine::Until(
        WaitForStableFps(STABLE_FPS_MAX_WAIT_SECS, STABLE_FPS_ACCEPTABLE, STABLE_FPS_MIN_FRAMES));

    // The fade runs beside the routine, which goes straight on to the consent step. Without a logo
    // the flag must be set here, or SubSceneFinishedLoading would never return true.
    if (logo)
        logo->FadeIn(DefaultTransitionSecs(), engine::Ease::Linear, [this] { logoShown = true; });
    else
        logoShown = true;
    ConsentService& consent = ConsentService::Instance();
    // With no delay the step completes inside this call and never uses the callback, so the label
    // stays hidden.
    consent.StartConsentStep(this, [this](bool show) {
        if (gdprLoading) gdprLoading->SetVisible(show);
    });
    co_await engine::Until([&consent] { return consent.IsConsentStepDone(); });

    // The desktop collects no analytics, so the consent's answer only gates the adverts.
    AdvertisingService& ads = AdvertisingService::Instance();
    if (ads.ShouldShowBannerAds())
        UpdateSpaceForAdBanner(ads.GetBannerHeight(), true, [this] { loaded = true; });
    else
        loaded = true;
}

float PreloadingSceneScript::OnSubSceneHideTransition(Wendor::SubSceneTransitionType type,
                                                      Wendor::SubScene* nextScene) {
    if (background) background->FadeOut(DefaultTransitionSecs(), engine::Ease::Linear);
    const float base = ChirpPuppetSceneScript::OnSubSceneHideTransition(type, nextScene);
    // The longer time is returned, so a shorter base transition does not cut the background's fade
    // short.
    return std::max(base, DefaultTransitionSecs());
}
