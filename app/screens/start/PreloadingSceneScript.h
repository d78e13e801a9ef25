#pragma once
// The start-up screen that the navigator shows first, while it preloads every other screen: the
// app's logo on the shared background. Its loading waits for a steady frame rate, fades the logo
// in, runs the consent step (its "Loading…" label shows while the step works) and reserves the
// advert strip; only then does the navigator go on. When the menu replaces it, its background
// fades out.
//
//   Content/Logo            logo        (sprite visibility)
//   Content/Background      background  (sprite visibility)
//   Canvas/GdprLoadingText  gdprLoading (UI visibility on a label)
#include "app/services/IConsentListener.h"
#include "app/shell/ChirpPuppetSceneScript.h"
#include "engine/core/Routine.h"
#include "framework/graphics/SpriteVisibility.h"
#include "framework/graphics/UiVisibility.h"

class PreloadingSceneScript : public ChirpPuppetSceneScript, public IConsentListener {
public:
    static inline PreloadingSceneScript* instance = nullptr;

    // The frame-rate wait before the logo appears: at most 3 s, ten frames in a row at 25 fps.
    static constexpr float STABLE_FPS_MAX_WAIT_SECS = 3.0f;
    static constexpr float STABLE_FPS_ACCEPTABLE = 25.0f;
    static constexpr int STABLE_FPS_MIN_FRAMES = 10;

    static void Describe(engine::Fields<PreloadingSceneScript>& f);

    bool loaded = false;     // the consent step and the advert strip are done
    bool logoShown = false;  // the logo has faded in

    Wendor::SpriteVisibility* GetLogo() const { return logo.get(); }
    Wendor::SpriteVisibility* GetBackground() const { return background.get(); }
    Wendor::UiVisibility* GetGdprLoading() const { return gdprLoading.get(); }

    void OnSubSceneNodeAwake() override;
    void OnSubSceneNodeStart() override;
    void OnSubSceneNodeDestroy() override;
    void OnSubSceneLoading() override;
    bool SubSceneFinishedLoading() override { return loaded && logoShown; }
    float OnSubSceneHideTransition(Wendor::SubSceneTransitionType type,
                                   Wendor::SubScene* nextScene) override;

    bool ShouldShowConsentDialog() override { return true; }

private:
    engine::Routine LoadingRoutine();

    engine::Ref<Wendor::SpriteVisibility> logo;
    engine::Ref<Wendor::SpriteVisibility> background;
    engine::Ref<Wendor::UiVisibility> gdprLoading;
};
