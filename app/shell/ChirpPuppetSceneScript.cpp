/*
 * Ties a screen's toolbar, timing and banner strip to the SubScene hooks. The creation hooks find
 * the toolbar and layer and hide the bar, the show hook sets the pose from which the show
 * transition animates, and the hide transition takes the bar or just its buttons out. Between
 * resume and pause the screen listens to AdvertisingService, and each status change runs through
 * UpdateSpaceForAdBanner, which moves the layer and "Content" together. Each hook also calls the
 * SubScene version, whose transition times count in the result.
 */
#include "app/shell/ChirpPuppetSceneScript.h"

#include <algorithm>

#include "app/services/AdvertisingService.h"
#include "app/shell/ChirpPuppetCanvas.h"
#include "app/shell/ChirpPuppetSceneManager.h"
#include "app/shell/CommonScene.h"
#include "app/ui/snackbar/SnackBar.h"
#include "app/ui/toolbar/ToolBar.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

using engine::Ease;
using Wendor::SubScene;
using Wendor::SubSceneTransitionType;

ENGINE_REGISTER_COMPONENT(ChirpPuppetSceneScript);

void ChirpPuppetSceneScript::Describe(engine::Fields<ChirpPuppetSceneScript>& f) {
    f.Include<SubScene>();
}

// Service nodes --------------------------------------------------------------------------------

engine::Node* ChirpPuppetSceneScript::FindNodeNamed(const std::string& name) const {
    // Searches root by root, so with duplicate names the first root that holds a match wins. A
    // node outside a world finds nothing.
    engine::World* world = node()->world();
    if (!world) return nullptr;
    for (int i = 0; i < world->rootCount(); ++i)
        if (engine::Node* n = world->GetRoot(i)->FindNamed(name)) return n;
    return nullptr;
}

// Timing -----------------------------------------------------------------------------------------

float ChirpPuppetSceneScript::DefaultTransitionSecs() const {
    // Looked up on each call, so a screen can ask before the navigator exists and gets the
    // authored value afterwards.
    auto* m = ChirpPuppetSceneManager::instance;
    return m ? m->defaultTransitionSecs : ChirpPuppetSceneManager::DEFAULT_TRANSITION_SECS;
}
Ease ChirpPuppetSceneScript::FadeInEase() const {
    auto* m = ChirpPuppetSceneManager::instance;
    return m ? m->fadeInEase : ChirpPuppetSceneManager::DEFAULT_FADE_IN_EASE;
}
Ease ChirpPuppetSceneScript::FadeOutEase() const {
    auto* m = ChirpPuppetSceneManager::instance;
    return m ? m->fadeOutEase : ChirpPuppetSceneManager::DEFAULT_FADE_OUT_EASE;
}
Ease ChirpPuppetSceneScript::MoveInEase() const {
    auto* m = ChirpPuppetSceneManager::instance;
    return m ? m->moveInEase : ChirpPuppetSceneManager::DEFAULT_MOVE_IN_EASE;
}
Ease ChirpPuppetSceneScript::MoveOutEase() const {
    auto* m = ChirpPuppetSceneManager::instance;
    return m ? m->moveOutEase : ChirpPuppetSceneManager::DEFAULT_MOVE_OUT_EASE;
}

// Toolbar ----------------------------------------------------------------------------------------

engine::Node* ChirpPuppetSceneScript::GetButton(const std::string& name) const {
    // Screens look their buttons up on creation, before the toolbar has woken.
    ToolBar* bar = toolbar.get();
    return bar ? bar->GetButton(name) : nullptr;
}

ToolBar* ChirpPuppetSceneScript::ReadyToolbar() const {
    ToolBar* bar = toolbar.get();
    return bar && bar->IsAwake() ? bar : nullptr;
}

// Null for a null scene, for a scene that is not one of the app's screens, and for a bar that has
// not woken, so callers need just one test.
ToolBar* ChirpPuppetSceneScript::ToolbarOf(const SubScene* scene) {
    auto* screen = dynamic_cast<const ChirpPuppetSceneScript*>(scene);
    return screen ? screen->ReadyToolbar() : nullptr;
}

// All terms are world units. With an orthographic size of 5 the view is 10 high; a bar of 100
// layer units at scale 0.01 takes 1 and a banner of 0.8 leaves 8.2. Without a ChirpPuppetCanvas
// the scale is 0 and the bar takes nothing off.
float ChirpPuppetSceneScript::GetAvailableHeight() const {
    float height = ChirpPuppetCanvas::VisibleWorldHeight();
    if (ToolBar* bar = toolbar.get()) {
        // The layer's vertical scale turns the bar's own units into world units.
        const float scale = chirpPuppetCanvas ? chirpPuppetCanvas->VerticalScale() : 0.0f;
        height -= engine::RectTransform::Of(bar->node())->rect().height * scale;
    }
    const AdvertisingService& ads = AdvertisingService::Instance();
    if (ads.IsBannerAdsEnabled()) height -= ads.GetBannerHeight();
    return height;
}

// Banner strip -----------------------------------------------------------------------------------

void ChirpPuppetSceneScript::ApplyBannerSpace(float height) {
    LeaveSpaceForAdBannerInCanvas(height);
    LeaveSpaceForAdBannerInContent(height);
}

void ChirpPuppetSceneScript::UpdateSpaceForAdBanner(float bannerHeightUnits, bool animate,
                                                    std::function<void()> onFinished) {
    // A strip animation still under way is dropped first; otherwise two tweens would write
    // different heights in the same frame.
    if (leaveSpaceForAdBannerTweenId != 0) engine::Tween::Cancel(leaveSpaceForAdBannerTweenId);
    leaveSpaceForAdBannerTweenId = 0;
    if (!animate) {
        ApplyBannerSpace(bannerHeightUnits);
        if (onFinished) onFinished();
        return;
    }
    // "Content" sits at half the strip, so twice its height is the strip it leaves now.
    const float from = content ? 2.0f * content->position().y : 0.0f;
    // The start value comes from the node and not from the last target, so a change in
    // mid-animation carries on from where the strip is. With "Content" at y 0.5 and a new height
    // of 0.8, the strip runs from 1.0 to 0.8.
    leaveSpaceForAdBannerTweenId =
        engine::Tween::Value(from, bannerHeightUnits, DefaultTransitionSecs())
            .SetTarget(static_cast<const engine::Object*>(this))
            .OnUpdate([this](float h) { ApplyBannerSpace(h); })
            .OnComplete([this, bannerHeightUnits, done = std::move(onFinished)] {
                // Cleared before done runs: the callback may start another strip animation, and
                // clearing later would wipe that new id.
                leaveSpaceForAdBannerTweenId = 0;
                // Sets the exact target, whatever value the last update had.
                ApplyBannerSpace(bannerHeightUnits);
                if (done) done();
            })
            .Start();
}

void ChirpPuppetSceneScript::LeaveSpaceForAdBannerInCanvas(float height) {
    if (ChirpPuppetCanvas* c = chirpPuppetCanvas.get()) c->SetAdBannerHeight(height);
}

void ChirpPuppetSceneScript::LeaveSpaceForAdBannerInContent(float height) {
    engine::Node* c = content.get();
    if (!c) return;
    engine::Vec3 p = c->position();
    // Only y changes. A strip of 1.0 puts "Content" at y 0.5, the centre of the area left above
    // the strip; UpdateSpaceForAdBanner reads the strip back from this position, so the factor
    // must match there.
    p.y = height * 0.5f;
    c->SetPosition(p);
}

void ChirpPuppetSceneScript::SetBannerAdsEnabled(bool enabled) {
    AdvertisingService::Instance().SetBannerAdsEnabled(enabled);
}

// Runs only between resume and pause, while the listener is attached, so the change is animated in
// view of the user.
void ChirpPuppetSceneScript::OnBannerStatusChanged(bool on) {
    UpdateSpaceForAdBanner(on ? AdvertisingService::Instance().GetBannerHeight() : 0.0f, true);
}

// Hooks ------------------------------------------------------------------------------------------

void ChirpPuppetSceneScript::OnSubSceneNodeAwake() {
    SubScene::OnSubSceneNodeAwake();
    engine::Node* barNode = node()->Find("Canvas/ToolBar");
    toolbar = barNode ? barNode->GetComponent<ToolBar>() : nullptr;
    chirpPuppetCanvas = canvas ? canvas->node()->GetComponent<ChirpPuppetCanvas>() : nullptr;
}

void ChirpPuppetSceneScript::OnSubSceneCreate() {
    SubScene::OnSubSceneCreate();
    // A bar that never woke is still at its authored place; the show hook places it.
    if (ToolBar* bar = ReadyToolbar()) bar->Hide(0.0f, Ease::Linear);
}

void ChirpPuppetSceneScript::OnSubSceneShow() {
    SubScene::OnSubSceneShow();
    if (isModal) return;
    if (CommonScene* common = CommonScene::instance; common && common->node()->activeInHierarchy())
        common->FadeIn(0.0f);
    // Both the bar of this screen and that of the last one must have woken; a screen without a
    // ready bar has nothing to pose.
    ToolBar* bar = ReadyToolbar();
    if (!bar) return;
    ToolBar* lastBar = ToolbarOf(GetLastSubScene());
    if (lastBar && lastBar->IsVisible()) {
        // The bar stays where the last screen's bar is; only the buttons come in.
        bar->Show(0.0f, Ease::Linear);
        bar->HideButtons(0.0f, Ease::Linear);
    } else {
        bar->Hide(0.0f, Ease::Linear);
    }
}

// Animates from the pose set in OnSubSceneShow, so both must make the same choice: buttons alone
// if the last screen's bar is visible, otherwise the whole bar.
float ChirpPuppetSceneScript::OnSubSceneShowTransition(SubSceneTransitionType type,
                                                       SubScene* lastScene) {
    float secs = 0.0f;
    ToolBar* bar = ReadyToolbar();
    if (!isModal && bar) {
        secs = DefaultTransitionSecs();
        ToolBar* lastBar = ToolbarOf(lastScene);
        if (lastBar && lastBar->IsVisible())
            bar->ShowButtons(secs, MoveInEase());
        else
            bar->Show(secs, MoveInEase());
    }
    // The longer of the two times is returned, so neither the base transition nor the bar is cut
    // short. A base time of 0.3 with a bar time of 0.5 gives 0.5.
    return std::max(SubScene::OnSubSceneShowTransition(type, lastScene), secs);
}

float ChirpPuppetSceneScript::OnSubSceneHideTransition(SubSceneTransitionType type,
                                                       SubScene* nextScene) {
    if (!isModal) {
        if (SnackBar* snackBar = SnackBar::instance) snackBar->DismissAll();
        if (ToolBar* bar = ReadyToolbar()) {
            // If the next screen has a ready bar too, this one stays put and only its buttons
            // leave, which lets the next screen's bar take over in the same place.
            if (ToolbarOf(nextScene))
                bar->HideButtons(DefaultTransitionSecs(), MoveOutEase());
            else
                bar->Hide(DefaultTransitionSecs(), MoveOutEase());
        }
    }
    return SubScene::OnSubSceneHideTransition(type, nextScene);
}

void ChirpPuppetSceneScript::OnSubSceneResume() {
    SubScene::OnSubSceneResume();
    AdvertisingService& ads = AdvertisingService::Instance();
    // Applied without animation, as the status may have changed while the screen was paused and
    // not listening.
    UpdateSpaceForAdBanner(ads.IsBannerAdsEnabled() ? ads.GetBannerHeight() : 0.0f, false);
    // The test for 0 keeps a second resume without a pause from adding a second listener.
    if (bannerStatusListener == 0)
        bannerStatusListener =
            ads.OnBannerStatusChanged.Add([this](bool on) { OnBannerStatusChanged(on); });
}

void ChirpPuppetSceneScript::OnSubScenePause() {
    AdvertisingService::Instance().OnBannerStatusChanged.Remove(bannerStatusListener);
    bannerStatusListener = 0;
    SubScene::OnSubScenePause();
}

void ChirpPuppetSceneScript::OnDestroy() {
    // Covers a screen destroyed while still resumed; the listener captures this and the service
    // can outlive the screen.
    if (bannerStatusListener != 0)
        AdvertisingService::Instance().OnBannerStatusChanged.Remove(bannerStatusListener);
    bannerStatusListener = 0;
    // The tween facility belongs to the world, so the running tween is cancelled only while there
    // is a current world.
    if (leaveSpaceForAdBannerTweenId != 0 && engine::World::Current())
        engine::Tween::Cancel(leaveSpaceForAdBannerTweenId);
    leaveSpaceForAdBannerTweenId = 0;
    SubScene::OnDestroy();
}
