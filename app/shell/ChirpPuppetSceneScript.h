#pragma once
// Base of every screen of the app. On top of SubScene it
//   - brings the screen's toolbar ("Canvas/ToolBar", optional) in and out with the screen: it
//     starts hidden; between two screens that both have a toolbar the bar stays in place and
//     only the buttons slide (the leaving screen's out, the coming screen's in);
//   - shows the shared background at once (CommonScene::FadeIn(0)) when the screen is shown;
//   - dismisses every snack-bar message when the screen leaves;
//   - keeps a strip free at the bottom for the advert banner whenever the screen is resumed,
//     following the banner's status while it stays resumed: the UI layer (ChirpPuppetCanvas)
//     covers the screen above the strip and "Content" rises by half the strip.
// Modal screens leave the toolbars, the snack bar and the background alone.
//
// Timing and eases come from ChirpPuppetSceneManager::instance (its DEFAULT_ values without one).
// Banner heights are world units; the desktop has no banner, so the strip is 0 there unless a
// banner is simulated (AdvertisingService::Settings).
#include <functional>
#include <string>

#include "app/shell/ChirpPuppetCanvas.h"
#include "app/ui/toolbar/ToolBar.h"
#include "engine/core/Event.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenRecord.h"
#include "framework/subscenes/SubScene.h"

namespace engine {
template <class C>
class Fields;
}

class ChirpPuppetSceneScript : public Wendor::SubScene {
public:
    static void Describe(engine::Fields<ChirpPuppetSceneScript>& f);

    // App-wide timing, from the navigator
    float DefaultTransitionSecs() const;
    engine::Ease FadeInEase() const;
    engine::Ease FadeOutEase() const;
    engine::Ease MoveInEase() const;
    engine::Ease MoveOutEase() const;

    ToolBar* GetToolbar() const { return toolbar.get(); }
    // The toolbar's button of that name; null without a toolbar or such a button. Works from
    // the screen's creation hook (OnSubSceneNodeAwake), before the toolbar has woken.
    engine::Node* GetButton(const std::string& name) const;
    ChirpPuppetCanvas* GetChirpPuppetCanvas() const { return chirpPuppetCanvas.get(); }

    // World height left for the screen: the camera's view minus the toolbar and the banner.
    float GetAvailableHeight() const;

    // Banner strip. Animated, the strip grows or shrinks from its current height over
    // DefaultTransitionSecs(); onFinished runs once it has the new height.
    void UpdateSpaceForAdBanner(float bannerHeightUnits, bool animate,
                                std::function<void()> onFinished = {});
    void LeaveSpaceForAdBannerInCanvas(float height);
    void LeaveSpaceForAdBannerInContent(float height);  // "Content" at world height h / 2
    // Switches the banner alone (off during a video take); resumed screens follow its status.
    void SetBannerAdsEnabled(bool enabled);

    // Hooks
    void OnSubSceneNodeAwake() override;
    void OnSubSceneCreate() override;
    void OnSubSceneShow() override;
    float OnSubSceneShowTransition(Wendor::SubSceneTransitionType type,
                                   SubScene* lastScene) override;
    float OnSubSceneHideTransition(Wendor::SubSceneTransitionType type,
                                   SubScene* nextScene) override;
    void OnSubSceneResume() override;
    void OnSubScenePause() override;

protected:
    void OnDestroy() override;

    // The component T on the first node named `name` anywhere in the screen's world (depth
    // first, in scene order): the app's service nodes, such as "AudioEngine" or
    // "VoiceAnalyzer". Null without such a node or component.
    template <class T>
    T* FindServiceComponent(const std::string& name) const {
        engine::Node* n = FindNodeNamed(name);
        return n ? n->GetComponent<T>() : nullptr;
    }
    engine::Node* FindNodeNamed(const std::string& name) const;

    engine::Ref<ToolBar> toolbar;
    engine::Ref<ChirpPuppetCanvas> chirpPuppetCanvas;
    engine::TweenId leaveSpaceForAdBannerTweenId = 0;

private:
    void OnBannerStatusChanged(bool on);
    void ApplyBannerSpace(float height);
    // The toolbar once it has woken (its node was active at least once), else null.
    ToolBar* ReadyToolbar() const;
    static ToolBar* ToolbarOf(const SubScene* scene);

    engine::EventHandle bannerStatusListener = 0;
};
