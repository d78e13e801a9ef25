/*
 * Implements the base behaviour of a screen: the status flags, the switching of its two layers,
 * its transitions and its back button. The navigator calls the OnSubScene hooks; most log
 * themselves, change a flag or a layer and raise an event, and the order of these steps decides
 * what listeners see. Requests made by the screen itself, such as opening or finishing, go the
 * other way, through Navigator() to the one SubSceneManager. The layers are looked up in
 * OnSubSceneNodeAwake, so that hook has to run before the first Show or Hide.
 */
#include "framework/subscenes/SubScene.h"

#include <algorithm>
#include <stdexcept>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRaycaster.h"
#include "framework/logging/Logger.h"
#include "framework/resources/ResourceManager.h"
#include "framework/subscenes/SubSceneManager.h"
#include "framework/subscenes/transitions/SubSceneTransition.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(SubScene, "SubScene");

void SubScene::Describe(engine::Fields<SubScene>& f) {
    f.Field("backButton", &SubScene::backButton)
        .Field("neverDeactivateCanvas", &SubScene::neverDeactivateCanvas);
}

void SubScene::LogHook(std::string_view hook) const {
    if constexpr (engine::Application::isDebugBuild)
        Logger::Write(node()->name() + ": " + std::string(hook));
}

SubSceneManager& SubScene::Navigator() const {
    if (!SubSceneManager::instance)
        throw std::logic_error("SubScene " + node()->name() + ": there is no SubSceneManager");
    return *SubSceneManager::instance;
}

engine::Canvas& SubScene::RequireCanvas() const {
    if (!canvas) throw std::logic_error("SubScene " + node()->Path() + " has no \"Canvas\" layer");
    return *canvas;
}

engine::Node& SubScene::RequireContent() const {
    if (!content)
        throw std::logic_error("SubScene " + node()->Path() + " has no \"Content\" child");
    return *content;
}

// Only the node and "Content" are tested, not the canvas, so "Content" is what decides whether
// Show and Hide have work to do. An inactive node gives false before "Content" is looked at, so a
// missing one throws only while the node is active.
bool SubScene::IsActive() const {
    return node()->activeInHierarchy() && RequireContent().activeSelf();
}

// Engine hooks ---------------------------------------------------------------------------------

void SubScene::Awake() {
    uiRaycasters.clear();
    std::vector<engine::UiRaycaster*> testers;
    // The true includes testers on inactive children, so parts of the UI that are switched on
    // later also obey SetTouchUIEnabled.
    node()->GetComponentsInChildren<engine::UiRaycaster>(testers, true);
    for (auto* t : testers) uiRaycasters.emplace_back(t);
    uiRaycastersCollected = true;

    std::vector<SubSceneTransition*> transitions;
    node()->GetComponents<SubSceneTransition>(transitions);
    for (auto* t : transitions) {
        // The split goes by the component's own type, not by the direction of a move: a screen
        // left by a forward move also runs its Back components. Each type other than Back counts
        // as a show transition.
        if (t->type == SubSceneTransitionType::Back)
            hideTransitions.push_back(t);
        else
            showTransitions.push_back(t);
    }
}

void SubScene::Update() {
    if (IsLoading()) loadingTime += engine::Time::deltaTime();
    // Runs from show to hide, so also while the sub-scene is still loading; an override that needs
    // loaded data has to check IsLoaded().
    if (subSceneShown) OnSubSceneUpdate();
}

void SubScene::LateUpdate() {
    if (subSceneShown) OnSubSceneLateUpdate();
}

void SubScene::OnDestroy() { OnSubSceneNodeDestroy(); }

// Activate / deactivate ------------------------------------------------------------------------

void SubScene::Show() {
    if (IsActive()) return;
    LogHook("Activate");
    if (!node()->activeSelf()) node()->SetActive(true);
    RequireContent().SetActive(true);
    engine::Canvas& layer = RequireCanvas();
    if (!layer.node()->activeSelf()) layer.node()->SetActive(true);
    // Undoes both ways of hiding: the layer's node may be inactive, or only its component disabled
    // when neverDeactivateCanvas is set.
    if (!layer.enabled()) layer.SetEnabled(true);
    OnActivateEvent();
}

void SubScene::Hide() {
    if (!IsActive()) return;
    LogHook("Deactivate");
    // Raised before anything is switched off, so listeners still find the layers active; Show
    // raises its event last for the same result.
    OnDeactivateEvent();
    RequireContent().SetActive(false);
    engine::Canvas& layer = RequireCanvas();
    if (neverDeactivateCanvas)
        layer.SetEnabled(false);
    else
        layer.node()->SetActive(false);
}

// Navigation -----------------------------------------------------------------------------------

void SubScene::ShowSubScene(SubScene* target, ArgsSetter onSetArgs) {
    Navigator().ShowSubScene(target, std::move(onSetArgs));
}
void SubScene::ShowSubSceneModal(SubScene* target, ArgsSetter onSetArgs) {
    Navigator().ShowSubSceneModal(target, std::move(onSetArgs));
}
void SubScene::FinishSubScene(ArgsSetter onSetArgs) {
    // The navigator finishes whichever sub-scene is current; this object is not passed on.
    Navigator().BackToPreviousSubScene(std::move(onSetArgs));
}
SubScene* SubScene::GetLastSubScene() const { return Navigator().GetLastSubScene(); }
SubScene* SubScene::GetPreviousSubScene() const { return Navigator().GetPreviousSubScene(); }
void SubScene::Quit() { Navigator().Quit(); }

// Touch ----------------------------------------------------------------------------------------

void SubScene::SetTouchEnabled(bool value) { Navigator().SetTouchEnabled(value); }
bool SubScene::IsTouchEnabled() const { return Navigator().IsTouchEnabled(); }

void SubScene::SetTouchUIEnabled(bool value) {
    // Until Awake has collected the testers the call is dropped, and IsUiRaycastersEnabled() keeps
    // its old value too.
    if (!uiRaycastersCollected) return;
    uiRaycastersEnabled = value;
    for (auto& r : uiRaycasters)
        if (r) r->SetEnabled(value);
}

// Texts ----------------------------------------------------------------------------------------

std::string SubScene::GetString(std::string_view key) const {
    return ResourceManager::GetString(key);
}
std::string SubScene::GetString(std::string_view key, const FormatArg& a0) const {
    return ResourceManager::GetString(key, a0);
}
std::string SubScene::GetString(std::string_view key, const FormatArg& a0,
                                const FormatArg& a1) const {
    return ResourceManager::GetString(key, a0, a1);
}
std::string SubScene::GetString(std::string_view key, const FormatArg& a0, const FormatArg& a1,
                                const FormatArg& a2) const {
    return ResourceManager::GetString(key, a0, a1, a2);
}
std::string SubScene::GetString(std::string_view key, const std::vector<std::string>& args) const {
    return ResourceManager::GetString(key, args);
}

engine::Camera* SubScene::GetMainCamera() const { return Navigator().mainCamera.get(); }

// Base hooks -----------------------------------------------------------------------------------

void SubScene::OnSubScenePreloading() { LogHook("OnSubScenePreloading"); }

void SubScene::OnSubSceneCreate() {
    LogHook("OnSubSceneCreate");
    // The flag changes before the event, so a listener that asks IsCreated() already gets the new
    // state. OnSubSceneDestroy keeps the same order.
    subSceneCreated = true;
    OnCreateEvent();
}

void SubScene::OnSubSceneDestroy() {
    LogHook("OnSubSceneDestroy");
    subSceneCreated = false;
    OnDestroyEvent();
}

void SubScene::OnSubScenePreResult(SubScene* from, Bundle& results) {
    LogHook("OnSubScenePreResult");
    OnPreResultEvent(from, results);
}

void SubScene::OnSubSceneResult(SubScene* from, Bundle& results) {
    LogHook("OnSubSceneResult");
    OnResultEvent(from, results);
}

void SubScene::OnSubSceneLoading() {
    LogHook("OnSubSceneLoading");
    // Each loading starts from zero, because a sub-scene that is shown again goes through loading
    // again; Update adds the frame times until the loaded flag is set.
    loadingTime = 0.0f;
    OnLoadingEvent();
}

void SubScene::OnSubSceneLoaded() {
    LogHook("OnSubSceneLoaded");
    subSceneLoaded = true;
    OnLoadedEvent();
}

void SubScene::OnSubSceneUnload() {
    LogHook("OnSubSceneUnload");
    // Unlike in OnSubSceneDestroy, the event comes first, so listeners still see the sub-scene as
    // loaded. Once the flag is cleared IsLoading() is true again until OnSubSceneHide follows.
    OnUnloadEvent();
    subSceneLoaded = false;
}

void SubScene::OnSubSceneShow() {
    LogHook("OnSubSceneShow");
    // The layers go on before the flag and the event, so a listener of OnShowEvent can work with
    // active nodes. OnSubSceneHide runs the same steps in reverse.
    Show();
    subSceneShown = true;
    OnShowEvent();
}

void SubScene::OnSubSceneHide() {
    LogHook("OnSubSceneHide");
    OnHideEvent();
    subSceneShown = false;
    Hide();
}

void SubScene::OnSubSceneStart() {
    LogHook("OnSubSceneStart");
    subSceneStarted = true;
    OnStartEvent();
}

void SubScene::OnSubSceneStop() {
    LogHook("OnSubSceneStop");
    subSceneStarted = false;
    OnStopEvent();
}

void SubScene::OnSubSceneResume() {
    LogHook("OnSubSceneResume");
    // The flag keeps a repeated resume from adding the handler twice, which would finish two
    // sub-scenes with one click.
    if (backButton && !listeningToBackButton) {
        backButton->onClick.Add(this, &SubScene::OnBackButtonClick);
        listeningToBackButton = true;
    }
    subSceneResumed = true;
    OnResumeEvent();
}

void SubScene::OnSubScenePause() {
    LogHook("OnSubScenePause");
    if (listeningToBackButton) {
        // The button may be gone by now; the flag below is cleared all the same, so that the next
        // resume can subscribe again.
        if (backButton) backButton->onClick.Remove(this, &SubScene::OnBackButtonClick);
        listeningToBackButton = false;
    }
    subSceneResumed = false;
    OnPauseEvent();
}

void SubScene::OnSubSceneLoadingResume() { LogHook("OnSubSceneLoadingResume"); }
void SubScene::OnSubSceneLoadingPause() { LogHook("OnSubSceneLoadingPause"); }

void SubScene::OnSubSceneNodeAwake() {
    LogHook("OnSubSceneNodeAwake");
    engine::Node* canvasNode = node()->Find("Canvas");
    // A missing child is not an error yet: the reference stays null, and RequireCanvas or
    // RequireContent throws on first use.
    canvas = canvasNode ? canvasNode->GetComponent<engine::Canvas>() : nullptr;
    content = node()->Find("Content");
}

void SubScene::OnSubSceneNodeDestroy() { LogHook("OnSubSceneNodeDestroy"); }
void SubScene::OnSubSceneNodeStart() { LogHook("OnSubSceneNodeStart"); }

void SubScene::OnBackButtonClick() {
    LogHook("OnBackButtonClick");
    // Also reached from the device back key through the navigator. Without a back button the base
    // does nothing, so such a screen has to override this hook to react to the key.
    if (backButton) FinishSubScene();
}

float SubScene::OnSubSceneShowTransition(SubSceneTransitionType type, SubScene* lastScene) {
    LogHook("OnSubSceneShowTransition");
    // Stops what is left of a hide, so that the two sets of transitions do not run on the same
    // nodes at once.
    for (auto* t : hideTransitions) t->Cancel();
    float secs = 0.0f;
    for (auto* t : showTransitions) {
        const float d = t->Duration();
        t->Run();
        // The transitions run side by side, so the wait is the longest one and not the sum:
        // durations of 0.2 and 0.5 return 0.5. With no transitions it is 0 and the navigator does
        // not wait.
        secs = std::max(secs, d);
    }
    OnShowTransitionEvent(type, lastScene);
    return secs;
}

void SubScene::OnSubSceneShowTransitionFinished() {
    LogHook("OnSubSceneShowTransitionFinished");
    // SubSceneManager::PreloadingRoutine waits for this flag on the preloading screen, so an
    // override that skips the base version would hold up the start.
    subSceneShowTransitionFinished = true;
    OnShowTransitionFinishedEvent();
}

float SubScene::OnSubSceneHideTransition(SubSceneTransitionType type, SubScene* nextScene) {
    LogHook("OnSubSceneHideTransition");
    for (auto* t : showTransitions) t->Cancel();
    float secs = 0.0f;
    for (auto* t : hideTransitions) {
        const float d = t->Duration();
        t->Run();
        secs = std::max(secs, d);
    }
    // Cleared when the hide begins, not when it ends, so the screen does not count as fully shown
    // while it is on its way out.
    subSceneShowTransitionFinished = false;
    OnHideTransitionEvent(type, nextScene);
    return secs;
}

void SubScene::OnSubSceneHideTransitionFinished() {
    LogHook("OnSubSceneHideTransitionFinished");
    OnHideTransitionFinishedEvent();
}

}  // namespace Wendor
