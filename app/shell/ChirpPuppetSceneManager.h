#pragma once
// The app's navigator. On top of SubSceneManager it holds the timing and the ease curves that
// every screen animation of the app uses, prepares the recording store at start-up, hands the
// store address to the app rater, and switches adverts on once the preloading screen has loaded.
//
// On creation: the navigator's own creation (registration of every sub-scene), then `instance`,
// Files::Initialize(), AppRater::Init(URL_APPSTORE_REVIEW), and a one-shot listener on the
// preloading screen's OnLoadedEvent that sets adsInitialized and calls
// AdvertisingService::EnableAds(defaultTransitionSecs). When it starts: the tween facility of the
// world is made, then the preloading routine runs.
//
// Screens read the values through ChirpPuppetSceneScript (DefaultTransitionSecs(), MoveInEase()
// ...), which falls back to the DEFAULT_ values below when no such navigator exists.
#include "engine/core/Event.h"
#include "engine/tween/Ease.h"
#include "framework/subscenes/SubSceneManager.h"

class ChirpPuppetSceneManager : public Wendor::SubSceneManager {
public:
    static constexpr float DEFAULT_TRANSITION_SECS = 0.5f;
    static constexpr engine::Ease DEFAULT_FADE_IN_EASE = engine::Ease::InOutSine;
    static constexpr engine::Ease DEFAULT_FADE_OUT_EASE = engine::Ease::InOutSine;
    static constexpr engine::Ease DEFAULT_MOVE_IN_EASE = engine::Ease::OutCubic;
    static constexpr engine::Ease DEFAULT_MOVE_OUT_EASE = engine::Ease::InCubic;

    static inline ChirpPuppetSceneManager* instance = nullptr;

    // Authored
    float defaultTransitionSecs = DEFAULT_TRANSITION_SECS;  // every screen animation, seconds
    engine::Ease fadeInEase = DEFAULT_FADE_IN_EASE;
    engine::Ease fadeOutEase = DEFAULT_FADE_OUT_EASE;
    engine::Ease moveInEase = DEFAULT_MOVE_IN_EASE;
    engine::Ease moveOutEase = DEFAULT_MOVE_OUT_EASE;
    // Eases are authored by name ("easeOutCubic", "linear").
    static void Describe(engine::Fields<ChirpPuppetSceneManager>& f);

    bool adsInitialized = false;  // the preloading screen has loaded; adverts are on

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnPreloadingLoaded();

    engine::Ref<Wendor::SubScene> preloadingListenedTo;
    engine::EventHandle preloadingLoadedHandle = 0;
};
