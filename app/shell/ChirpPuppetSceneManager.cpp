/*
 * Adds the app's set-up to the navigator's life cycle and holds the authored transition time and
 * eases. Awake publishes the instance and hangs a one-shot listener on the preloading screen; once
 * that screen has loaded, the listener removes itself and enables adverts. OnDestroy undoes
 * whatever of this is still in place.
 */
#include "app/shell/ChirpPuppetSceneManager.h"

#include <string>

#include "app/recordings/Files.h"
#include "app/services/AdvertisingService.h"
#include "app/services/AppRater.h"
#include "app/shell/Constants.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/tween/Tween.h"

ENGINE_REGISTER_COMPONENT(ChirpPuppetSceneManager);

namespace {

// The target member is a template argument, so one reader serves all four ease fields.
template <engine::Ease ChirpPuppetSceneManager::*Member>
void ReadEase(ChirpPuppetSceneManager& m, const engine::FieldValue& v) {
    const auto name = v.As<std::string>();
    const auto ease = engine::EaseFromName(name);
    // Fail must not return here, because the next line dereferences the ease.
    if (!ease) v.Fail("unknown ease \"" + name + "\"");
    m.*Member = *ease;
}

}  // namespace

void ChirpPuppetSceneManager::Describe(engine::Fields<ChirpPuppetSceneManager>& f) {
    f.Include<Wendor::SubSceneManager>()
        .Field("defaultTransitionSecs", &ChirpPuppetSceneManager::defaultTransitionSecs)
        .Custom("fadeInEase", &ReadEase<&ChirpPuppetSceneManager::fadeInEase>)
        .Custom("fadeOutEase", &ReadEase<&ChirpPuppetSceneManager::fadeOutEase>)
        .Custom("moveInEase", &ReadEase<&ChirpPuppetSceneManager::moveInEase>)
        .Custom("moveOutEase", &ReadEase<&ChirpPuppetSceneManager::moveOutEase>);
}

void ChirpPuppetSceneManager::Awake() {
    Wendor::SubSceneManager::Awake();
    instance = this;
    Files::Initialize();
    AppRater::Instance().Init(Constants::URL_APPSTORE_REVIEW);
    if (Wendor::SubScene* preloading = preloadingSubScene.get()) {
        // Kept beside the handle so that removal goes to the same screen the listener was added
        // to.
        preloadingListenedTo = preloading;
        preloadingLoadedHandle = preloading->OnLoadedEvent.Add([this] { OnPreloadingLoaded(); });
    }
}

void ChirpPuppetSceneManager::OnPreloadingLoaded() {
    if (Wendor::SubScene* preloading = preloadingListenedTo.get())
        preloading->OnLoadedEvent.Remove(preloadingLoadedHandle);
    preloadingLoadedHandle = 0;
    adsInitialized = true;
    AdvertisingService::Instance().EnableAds(defaultTransitionSecs);
}

void ChirpPuppetSceneManager::Start() {
    engine::Tween::Current();  // the world's tween facility exists before any screen animates
    Wendor::SubSceneManager::Start();
}

void ChirpPuppetSceneManager::OnDestroy() {
    // A handle other than 0 means the listener is still attached; it captures this, so it must not
    // outlive the navigator.
    if (preloadingLoadedHandle != 0)
        if (Wendor::SubScene* preloading = preloadingListenedTo.get())
            preloading->OnLoadedEvent.Remove(preloadingLoadedHandle);
    preloadingLoadedHandle = 0;
    // If another navigator has taken the pointer since, it stays.
    if (instance == this) instance = nullptr;
    Wendor::SubSceneManager::OnDestroy();
}
