/*
 * Drives the sub-scenes through their lifecycle and keeps the stack of open ones. Awake registers
 * each sub-scene found in the world and switches it off; Start then runs the preloading routine,
 * which wakes them one by one and opens the initial one. Every later move, forward or back, is a
 * TransitionRoutine that walks the old screen down and the new one up, testing the status flags at
 * each step because hooks, waits and application pauses can change them in between. Touch, the
 * back key and the application's pause and resume all act on the same stack, current sub-scene and
 * flags.
 */
#include "framework/subscenes/SubSceneManager.h"

#include <SDL_video.h>

#include <algorithm>
#include <stdexcept>

#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiHitTester.h"
#include "engine/ui/UiRaycaster.h"
#include "framework/logging/Logger.h"
#include "framework/resources/StringResourceManager.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(SubSceneManager, "SubSceneManager");

namespace {
// Reserved key in a target's argument bag: when true, the screen that opens the target leaves the
// stack, so going back skips it.
constexpr const char* REMOVE_FROM_STACK = "RemoveFromStack";
}

void SubSceneManager::Describe(engine::Fields<SubSceneManager>& f) {
    f.Field("debugInitialSubScene", &SubSceneManager::debugInitialSubScene)
        .Field("initialSubScene", &SubSceneManager::initialSubScene)
        .Field("commonSubScene", &SubSceneManager::commonSubScene)
        .Field("preloadingSubScene", &SubSceneManager::preloadingSubScene)
        .Field("log", &SubSceneManager::log)
        .Field("sceneName", &SubSceneManager::sceneName)
        .Field("touchInputManager", &SubSceneManager::touchInputManager)
        .Field("camera2DRaycaster", &SubSceneManager::camera2DRaycaster);
}

void SubSceneManager::Log(const std::string& step) {
    if constexpr (engine::Application::isDebugBuild) Logger::Write("SubSceneManager -> " + step);
}

// Creation and engine steps --------------------------------------------------------------------

void SubSceneManager::Awake() {
    if constexpr (engine::Application::isDebugBuild) {
        if (debugInitialSubScene) initialSubScene = debugInitialSubScene;
    }
    // Set before Register(), because the OnSubSceneNodeAwake hooks called there may already ask
    // for the navigator.
    instance = this;
    mainCamera = engine::Camera::main();
    ++numLoads;
    // Has to precede the first Log, which would otherwise be written or dropped by the logger's
    // old setting.
    Logger::active = log;
    Log("Awake");

    SDL_DisableScreenSaver();  // the screen never sleeps while the app runs
    engine::Application::SetTargetFrameRate(TARGET_FRAME_RATE);
    SetUpCulture();
    FindTouchInput();

    Register();
    if (numLoads > 1) {
        // What the previous scene held is gone by now (a reload destroys it before this one
        // builds its first frame); let its assets go too.
        engine::Tween::DelayedCall(0.0f, [] { engine::Assets::UnloadUnusedAssets(); })
            .SetUseRealTime()
            .Start();
    }
}

void SubSceneManager::SetUpCulture() {
    const std::string code = StringResourceManager::GetISOCodeFromSystemLanguage();
    try {
        const std::locale culture = MakeCulture(code);
        Culture::SetCurrent(culture, culture);
    } catch (const std::exception& e) {
        // Not fatal: the app goes on with the culture it already had.
        Log(std::string("the culture cannot be made: ") + e.what());
    }
}

// Fills only what is still missing, so a reference set in the scene wins. SetTouchEnabled calls it
// again, because the input manager may not have existed when this navigator awoke.
void SubSceneManager::FindTouchInput() {
    if (!camera2DRaycaster)
        if (engine::Camera* cam = mainCamera.get())
            camera2DRaycaster = cam->node()->GetComponent<engine::UiRaycaster>();
    if (touchInputManager) return;
    if (TouchInputManager::instance) {
        touchInputManager = TouchInputManager::instance;
        return;
    }
    // Not awake yet (created after the navigator, or on an inactive node).
    engine::World* world = engine::World::Current();
    if (!world) return;
    std::vector<TouchInputManager*> found;
    for (int i = 0; i < world->rootCount() && found.empty(); ++i)
        world->GetRoot(i)->GetComponentsInChildren<TouchInputManager>(found, true);
    if (!found.empty()) touchInputManager = found.front();
}

void SubSceneManager::Register() {
    engine::World* world = engine::World::Current();
    if (!world) return;
    std::vector<SubScene*> found;
    for (int i = 0; i < world->rootCount(); ++i)
        world->GetRoot(i)->GetComponentsInChildren<SubScene>(found, true);
    for (SubScene* s : found) {
        // Sub-scenes already known are skipped, so a second call neither switches off a shown
        // screen nor lists it twice.
        if (std::find(subSceneList.begin(), subSceneList.end(), s) != subSceneList.end()) continue;
        s->node()->SetActive(false);
        subSceneList.push_back(s);
        // Runs on the inactive node, for sub-scenes that have never been active too; this is where
        // they find their "Canvas" and "Content".
        s->OnSubSceneNodeAwake();
    }
}

void SubSceneManager::OnEnable() {
    Log("OnEnable");
    pauseListener = engine::Application::OnApplicationPause.Add(
        [this](bool paused) { OnApplicationPause(paused); });
    quitListener = engine::Application::OnApplicationQuit.Add([this] { OnApplicationQuit(); });
}

void SubSceneManager::OnDisable() {
    Log("OnDisable");
    engine::Application::OnApplicationPause.Remove(pauseListener);
    engine::Application::OnApplicationQuit.Remove(quitListener);
    pauseListener = quitListener = 0;
}

void SubSceneManager::Start() {
    Log("Start");
    StartRoutine(PreloadingRoutine());
}

void SubSceneManager::OnDestroy() {
    Log("OnDestroy");
    while (!subSceneList.empty()) subSceneList.pop_back();
    subSceneStack.clear();
    touchDisabledSubScenes.clear();
    currentSubScene = lastSubScene = nullptr;
    // Another navigator may have taken over the pointer in its own Awake; only the one still
    // registered clears it.
    if (instance == this) instance = nullptr;
}

void SubSceneManager::Update() { OnFrame(); }

// Preloading -----------------------------------------------------------------------------------

engine::Routine SubSceneManager::PreloadingRoutine() {
    SubScene* preloading = preloadingSubScene.get();
    SubScene* common = commonSubScene.get();
    if (preloading) {
        preloading->node()->SetActive(true);
        preloading->OnSubSceneNodeStart();
        ShowSubScene(preloading);
        co_await engine::Until([preloading] { return preloading->IsShowTransitionFinished(); });
        // Has to follow the wait above: a show transition with a duration switches touch back on
        // when it ends, just before the finished flag is set.
        SetTouchEnabled(false);
    }
    if (common) {
        common->node()->SetActive(true);
        common->OnSubSceneNodeStart();
        // The common sub-scene never becomes the current one here and is not put on the stack, so
        // moves between screens leave it alone.
        ShowUnmanagedSubScene(common);
    }
    // Scaled time stands still while the screens are woken; the previous scale is put back
    // afterwards rather than assumed to be 1.
    const float timeScale = engine::Time::timeScale();
    engine::Time::setTimeScale(0.0f);
    while (!FinishedPreloading()) co_await engine::NextFrame();

    // A copy, because the loop is suspended across frames and the member list may change
    // meanwhile.
    const std::vector<SubScene*> list = subSceneList;
    for (SubScene* s : list) {
        if (s == preloading || s == common) continue;
        s->node()->SetActive(true);
        s->OnSubSceneNodeStart();
        // Preloading hooks run only for the first navigator; after a reload the screens are just
        // woken and switched off again.
        if (numLoads == 1) {
            s->OnSubScenePreloading();
            while (!s->SubSceneFinishedPreloading()) co_await engine::NextFrame();
        }
        // Leaves the node active until the end of the frame, also when preloading finishes at
        // once.
        co_await engine::EndOfFrame();
        s->node()->SetActive(false);
    }

    engine::Time::setTimeScale(timeScale);
    if (preloading) SetTouchEnabled(true);
    // When a preloading screen is current, this move also takes it off the stack, so back never
    // returns to it.
    if (SubScene* initial = initialSubScene.get()) ShowSubScene(initial);
}

// Navigation -----------------------------------------------------------------------------------

void SubSceneManager::ShowSubScene(SubScene* target, ArgsSetter onSetArgs) {
    if (!target) throw std::invalid_argument("SubSceneManager::ShowSubScene: no target");
    // Written at once, although the move itself may wait for the end of the frame. The flag stays
    // on the target and is read again when it is finished, to know whether the screen below was
    // ever hidden.
    target->isModal = false;
    StartTransition(SubSceneTransitionType::Forward, target, std::move(onSetArgs));
}

void SubSceneManager::ShowSubSceneModal(SubScene* target, ArgsSetter onSetArgs) {
    if (!target) throw std::invalid_argument("SubSceneManager::ShowSubSceneModal: no target");
    target->isModal = true;
    StartTransition(SubSceneTransitionType::Forward, target, std::move(onSetArgs));
}

void SubSceneManager::BackToPreviousSubScene(ArgsSetter onSetArgs) {
    if (SubScene* previous = GetPreviousSubScene())
        StartTransition(SubSceneTransitionType::Back, previous, std::move(onSetArgs));
    else
        Quit();
}

SubScene* SubSceneManager::GetPreviousSubScene() const {
    // The entry below the top: with A, B on the stack it is A; with A alone it is null, and
    // BackToPreviousSubScene quits the app.
    return subSceneStack.size() < 2 ? nullptr : subSceneStack[subSceneStack.size() - 2];
}

SubScene* SubSceneManager::FindSubSceneOf(engine::Node* node) {
    return node ? node->GetComponentInParent<SubScene>() : nullptr;
}

void SubSceneManager::StartTransition(SubSceneTransitionType type, SubScene* target,
                                      ArgsSetter onSetArgs) {
    StartRoutine(TransitionRoutine(type, target, std::move(onSetArgs)));
}

bool SubSceneManager::IsOnStack(const SubScene* s) const {
    return std::find(subSceneStack.begin(), subSceneStack.end(), s) != subSceneStack.end();
}

// True for the current sub-scene and for those outside the stack, such as the common one. A screen
// under an overlay is on the stack but not current, so it gets false.
bool SubSceneManager::IsInForeground(const SubScene* s) const {
    return s == currentSubScene || !IsOnStack(s);
}

engine::Routine SubSceneManager::TransitionRoutine(SubSceneTransitionType type, SubScene* target,
                                                   ArgsSetter onSetArgs) {
    const bool back = type == SubSceneTransitionType::Back;
    // A request from outside a move waits for the end of the frame; one made from inside a hook
    // of a running move (or the very first one) goes on at once, nested in it.
    if (currentSubScene && !IsDoingSubSceneTransition()) co_await engine::EndOfFrame();

    // Read after the wait above, since another move may have changed the current sub-scene in the
    // meantime.
    SubScene* from = currentSubScene;
    SubScene* to = target;
    if (back && !from) throw std::logic_error("SubSceneManager: a back move needs a current one");
    // Counted for as long as this routine runs, also when it is cut short (an error thrown by a
    // hook, the routine stopped), so the back key and later moves still work. An outer move that
    // ends while the move it started goes on leaves the count to that one.
    struct Running {
        int& count;
        explicit Running(int& c) : count(c) { ++count; }
        ~Running() { --count; }
    } running{runningTransitions};

    // A forward move fills the arguments of the screen being opened, a back move the results of
    // the one being finished.
    Bundle& bag = back ? from->subSceneResultArgs : to->subSceneArgs;
    if (onSetArgs) onSetArgs(bag);
    const bool removeCurrentSceneFromStack =
        bag.GetBool(REMOVE_FROM_STACK, false) || (from && from == preloadingSubScene.get());
    // Taken out so that the receiving screen does not see the key and a later PutBool of it on the
    // same bag does not throw.
    bag.Remove(REMOVE_FROM_STACK);

    // Tested anew at every step: a hook may itself open or finish a sub-scene.
    auto inFront = [this, to] {
        // An overlay opened by one of the target's hooks leaves the target visible, so its loading
        // goes on underneath. A full screen opened there hides the target, and the remaining steps
        // are skipped.
        return currentSubScene == to || (currentSubScene && currentSubScene->isModal);
    };

    if (back) to->OnSubScenePreResult(from, from->subSceneResultArgs);

    if (from) {
        // A screen covered by an overlay stays shown, loaded and started; it is only paused below.
        if (from->subSceneShown && (back || !to->isModal)) {
            const float secs = from->OnSubSceneHideTransition(type, to);
            if (secs > 0.0f) {
                SetTouchEnabled(false);
                co_await engine::Seconds(secs);
                SetTouchEnabled(true);
            }
            from->OnSubSceneHideTransitionFinished();
        }
        // The flags are tested after the wait, because an application pause during it may already
        // have paused and stopped this screen.
        if (from->subSceneResumed) from->OnSubScenePause();
        if (back || !to->isModal) {
            if (from->subSceneStarted) from->OnSubSceneStop();
            if (from->subSceneLoaded) from->OnSubSceneUnload();
            if (from->subSceneShown) from->OnSubSceneHide();
        }
        if (back || removeCurrentSceneFromStack) {
            // The top-most entry: a sub-scene opened twice keeps its lower entry.
            auto it = std::find(subSceneStack.rbegin(), subSceneStack.rend(), from);
            // A reverse iterator's base() lies one past its element, hence the next. With A, B, A
            // on the stack and A being left, this erases index 2 and keeps index 0.
            if (it != subSceneStack.rend()) subSceneStack.erase(std::next(it).base());
            from->OnSubSceneDestroy();
            from->subSceneArgs.Clear();
        }
    }

    // The screen just left, in either direction. After A opens B and B goes back, the last one is
    // B, whereas the previous one is whatever lies below A.
    lastSubScene = currentSubScene;
    currentSubScene = to;

    if (!back) {
        subSceneStack.push_back(to);
        to->OnSubSceneCreate();
    } else {
        to->OnSubSceneResult(from, from->subSceneResultArgs);
        // The hook above got this very bag by reference, so the target has to copy what it wants
        // to keep before the bag is emptied for the next use.
        from->subSceneResultArgs.Clear();
    }

    // The sub-scene under an overlay was never hidden: it only resumes.
    const bool backFromModal = back && from->isModal;
    if (!backFromModal) {
        if (inFront() && !to->subSceneShown) to->OnSubSceneShow();
        if (inFront()) to->OnSubSceneLoading();
        // Asked once now and then once per frame: a screen may count the questions.
        if (inFront())
            while (!to->SubSceneFinishedLoading()) co_await engine::NextFrame();
        if (inFront()) to->OnSubSceneLoaded();
        if (inFront() && !to->subSceneStarted) to->OnSubSceneStart();
    }
    // Stricter than inFront(): a target with an overlay on top is loaded and started but must not
    // resume, since only the foreground screen does.
    if (currentSubScene == to && !to->subSceneResumed) to->OnSubSceneResume();
    // Closing an overlay ends here, without a show transition, because the screen below was
    // visible all along.
    if (!inFront() || backFromModal) co_return;

    const float secs = to->OnSubSceneShowTransition(type, from);
    if (secs > 0.0f) {
        SetTouchEnabled(false);
        co_await engine::Seconds(secs);
        SetTouchEnabled(true);
    }
    to->OnSubSceneShowTransitionFinished();
}

// Walks straight to resumed in one call: no transitions, no waiting for SubSceneFinishedLoading()
// and no entry on the stack.
void SubSceneManager::ShowUnmanagedSubScene(SubScene* s) {
    if (!s) return;
    s->OnSubSceneCreate();
    s->OnSubSceneShow();
    s->OnSubSceneLoading();
    s->OnSubSceneLoaded();
    s->OnSubSceneStart();
    s->OnSubSceneResume();
}

void SubSceneManager::Quit() {
    Log("Quit");
    engine::Application::Quit();
}

void SubSceneManager::ReloadGame(std::function<void()> onReloading) {
    StartRoutine(ReloadRoutine(std::move(onReloading)));
}

engine::Routine SubSceneManager::ReloadRoutine(std::function<void()> onReloading) {
    // Lets a running move end first, so that its screens are in a settled state when they are
    // paused and stopped.
    if (IsDoingSubSceneTransition())
        co_await engine::While([this] { return IsDoingSubSceneTransition(); });
    PauseAndStop();
    if (onReloading) onReloading();
    if (sceneName.empty()) throw std::logic_error("SubSceneManager: no sceneName to reload");
    // The new scene's navigator releases what the old one held (see Awake).
    engine::SceneLoader::LoadAsync(sceneName, engine::SceneLoader::Mode::Single);
}

// Touch ----------------------------------------------------------------------------------------

void SubSceneManager::SetTouchEnabled(bool value) {
    // Touch is a switch, not a counter: a single true undoes any number of false calls. The early
    // return also keeps a repeated false from listing the screens again.
    if (value == isTouchEnabled) return;
    isTouchEnabled = value;
    FindTouchInput();
    if (touchInputManager) touchInputManager->SetEnabled(value);
    if (camera2DRaycaster) camera2DRaycaster->SetEnabled(value);
    if (value) {
        const std::vector<SubScene*> disabled = std::move(touchDisabledSubScenes);
        touchDisabledSubScenes.clear();
        // Goes by the list made when touch was disabled, not by the stack, so a screen that has
        // left the stack since then gets its hit testers back as well. One listed twice is simply
        // enabled twice.
        for (SubScene* s : disabled) s->SetTouchUIEnabled(true);
        OnTouchEnabled();
    } else {
        for (SubScene* s : subSceneStack) {
            s->SetTouchUIEnabled(false);
            touchDisabledSubScenes.push_back(s);
        }
        if (SubScene* common = commonSubScene.get()) {
            common->SetTouchUIEnabled(false);
            touchDisabledSubScenes.push_back(common);
        }
        OnTouchDisabled();
    }
}

void SubSceneManager::SetTouchUIEnabled(SubScene* subScene, bool value) {
    if (subScene) subScene->SetTouchUIEnabled(value);
}

// Back key -------------------------------------------------------------------------------------

void SubSceneManager::OnFrame() {
    if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    // The handler is asked first, even during a move, when the screens themselves ignore the key.
    if (backKeyHandler && backKeyHandler->OnBackButtonClick()) return;
    OnBackButtonClick();
}

void SubSceneManager::OnBackButtonClick() {
    if (IsDoingSubSceneTransition() || !currentSubScene) return;
    engine::Button* button = currentSubScene->backButton.get();
    // The key works only where a tap on the back button would. A screen without a button still
    // gets the hook, so its override can handle the key.
    if (button && !IsClickable(*button)) return;
    currentSubScene->OnBackButtonClick();
}

bool SubSceneManager::IsClickable(const engine::Button& button) {
    const engine::Node* n = button.node();
    if (!n->activeInHierarchy() || !button.enabled() || !button.IsInteractable()) return false;
    const auto* rt = n->GetComponent<engine::RectTransform>();
    if (!rt) return false;
    // UI world coordinates are screen pixels.
    const engine::Vec2 screen = engine::Canvas::screenSize();
    engine::Vec2 centre{};
    for (const engine::Vec3& c : rt->GetWorldCorners()) {
        // All corners have to be on the screen: a button sliding out with one corner at x = -5
        // already refuses the key.
        if (c.x < 0.0f || c.y < 0.0f || c.x > screen.x || c.y > screen.y) return false;
        // A quarter of each of the four corners adds up to the centre: x values of 100, 100, 300
        // and 300 give 200.
        centre = centre + c.xy() * 0.25f;
    }
    const auto hit = engine::UiHitTester::RaycastFirst(centre);
    // The first thing hit at the centre has to belong to the button, so an element lying over it
    // makes the key do nothing.
    return hit && hit->node && hit->node->IsChildOf(n);
}

// Background and foreground --------------------------------------------------------------------

void SubSceneManager::OnApplicationPause(bool paused) {
    Log(std::string("OnApplicationPause: ") + (paused ? "true" : "false"));
    if (paused)
        PauseAndStop();
    else
        StartAndResume();
}

void SubSceneManager::OnApplicationQuit() {
    Log("OnApplicationQuit");
    PauseAndStop();
}

void SubSceneManager::PauseAndStop() {
    Log("PauseAndStop");
    // Walks all registered sub-scenes rather than the stack, so the common one is paused too.
    for (SubScene* s : subSceneList) {
        if (!s->subSceneShown) continue;
        // A screen that is still loading has not been started yet, so it gets its own pair of
        // hooks and its transition routine carries on with the loading.
        if (s->IsLoading()) {
            s->OnSubSceneLoadingPause();
        } else {
            if (s->subSceneResumed) s->OnSubScenePause();
            if (s->subSceneStarted) s->OnSubSceneStop();
        }
    }
    // Saved here because the system may end an app in the background without further notice.
    engine::SettingsStore::Save();
}

void SubSceneManager::StartAndResume() {
    Log("StartAndResume");
    for (SubScene* s : subSceneList) {
        if (!s->subSceneShown) continue;
        if (s->IsLoading()) {
            s->OnSubSceneLoadingResume();
        } else {
            if (!s->subSceneStarted) s->OnSubSceneStart();
            // With an overlay B open over A, both are started again but only B is resumed; A
            // resumes when B is finished.
            if (!s->subSceneResumed && IsInForeground(s)) s->OnSubSceneResume();
        }
    }
}

}  // namespace Wendor
