#pragma once
// The navigator: one instance on a node of the loaded scene owns every sub-scene (SubScene.h).
//
// Start-up. On creation it keeps the screen awake, holds the frame rate at 60, makes the culture
// from the device language (Culture), finds the touch input manager, and registers every
// SubScene of the loaded scene (inactive ones too, in scene order; each node is deactivated and
// gets OnSubSceneNodeAwake). When it starts it runs the
// preloading routine: shows the preloading screen and waits for its show transition, turns touch
// off, brings up the common sub-scene (always shown, never on the stack), sets the time scale to 0,
// activates every other sub-scene for one frame (OnSubScenePreloading on the first load of the
// scene only), restores the time scale, turns touch on and opens the initial screen, which replaces
// the preloading screen at the bottom of the stack.
//
// Moving. ShowSubScene / ShowSubSceneModal open a sub-scene forward (a modal one leaves the one
// below shown, only paused); BackToPreviousSubScene finishes the current one and hands its result
// bag to the one below; with nothing below, the app quits. Each move is a stepwise routine that
// calls the hooks in a fixed order:
//
//   open:          from: hide transition, (wait), hide transition finished, pause, stop, unload,
//                        hide [, destroy with "RemoveFromStack" or from the preloading screen]
//                  to:   create, show, loading, (wait until loaded) loaded, start, resume,
//                        show transition, (wait), show transition finished
//   open modal:    from: pause                            to: as above
//   finish:        to: pre-result; from: as "open", then destroy, arguments cleared;
//                  to: result (then from's results are cleared), show ... show transition finished
//   finish modal:  to: pre-result; from: as above; to: result, resume
//
// A move requested from inside a hook of a running move runs at once, nested; the outer move then
// skips every remaining hook of its target that needs the target to be in front. Touch is off
// exactly while a transition's seconds are waited out (and during preloading).
//
// The back key (Escape, the device back key) goes first to the back-key handler (the popup
// manager), then to the current sub-scene's OnBackButtonClick, unless a move is running or the
// sub-scene's back button is covered, hidden or not interactable.
//
// The app sent to the background (engine::Application::OnApplicationPause) or quitting pauses and
// stops the shown sub-scenes and writes the stored settings; coming back starts and resumes them.
//
// Debug builds log each step as "SubSceneManager -> ...". Main thread only.
#include <functional>
#include <locale>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/Camera.h"
#include "framework/input/TouchInputManager.h"
#include "framework/resources/Culture.h"
#include "framework/subscenes/Bundle.h"
#include "framework/subscenes/IBackKeyHandler.h"
#include "framework/subscenes/SubScene.h"
#include "framework/subscenes/SubSceneTransitionType.h"

namespace Wendor {

class SubSceneManager : public engine::Component {
public:
    using ArgsSetter = SubScene::ArgsSetter;

    static inline SubSceneManager* instance = nullptr;
    static inline int numLoads = 0;               // navigators created in this process
    static constexpr int TARGET_FRAME_RATE = 60;  // set on creation (Application)

    engine::Ref<engine::Camera> mainCamera;  // found on creation
    // Authored
    engine::Ref<SubScene> debugInitialSubScene;  // replaces initialSubScene in debug builds
    engine::Ref<SubScene> initialSubScene;
    engine::Ref<SubScene> commonSubScene;      // optional; always shown, never on the stack
    engine::Ref<SubScene> preloadingSubScene;  // optional; the start-up loading screen
    bool log = true;                           // the debug logger's switch
    std::string sceneName;                     // resource path ReloadGame loads ("scenes/Game")
    static void Describe(engine::Fields<SubSceneManager>& f);

    engine::Event<> OnTouchDisabled, OnTouchEnabled;

    // Switched (their enabled flag) with the global touch switch, so that touch off reaches the
    // world-space input too: the touch input manager (the swipe panel, the characters, the
    // popups' tap outside) and the main camera's hit-test switch (a UiRaycaster on its node).
    // Authored, or found on creation; a touch input manager made after the navigator is found
    // when the switch next changes.
    engine::Ref<TouchInputManager> touchInputManager;
    engine::Ref<engine::Component> camera2DRaycaster;

    // Navigation
    void ShowSubScene(SubScene* target, ArgsSetter onSetArgs = {});
    void ShowSubSceneModal(SubScene* target, ArgsSetter onSetArgs = {});
    void BackToPreviousSubScene(ArgsSetter onSetArgs = {});
    SubScene* GetPreviousSubScene() const;  // the entry below the top of the stack, or null
    SubScene* GetCurrentSubScene() const { return currentSubScene; }
    SubScene* GetLastSubScene() const { return lastSubScene; }
    static SubScene* FindSubSceneOf(engine::Node* node);  // on the node or an ancestor
    // True while any move runs, a move started from a hook of another (nested) included.
    bool IsDoingSubSceneTransition() const { return runningTransitions > 0; }
    // Create, show, loading, loaded, start, resume at once: no transition, no wait, no stack.
    void ShowUnmanagedSubScene(SubScene* subScene);
    // Waits for a running move, pauses and stops, calls onReloading, reloads sceneName.
    void ReloadGame(std::function<void()> onReloading = {});
    virtual void Quit();  // ends the app

    // Touch
    bool IsTouchEnabled() const { return isTouchEnabled; }
    void SetTouchEnabled(bool value);
    static void SetTouchUIEnabled(SubScene* subScene, bool value);

    // The back key goes here first (the popup manager registers itself); null: none.
    static void SetBackKeyHandler(IBackKeyHandler* handler) { backKeyHandler = handler; }
    static IBackKeyHandler* GetBackKeyHandler() { return backKeyHandler; }
    // A button the back key may act for: active and enabled, interactable, its four corners on
    // screen, and a pointer at its centre would hit it or one of its children.
    static bool IsClickable(const engine::Button& button);

    // The culture made from the system language at creation (the classic one when this system
    // has no locale for it); held by Culture, which is where other parts read it.
    static std::locale currentCulture() { return Culture::Current(); }
    static std::locale currentUICulture() { return Culture::CurrentUI(); }
    // The culture named by a language code ("en" -> en_US, "pt-rBR" -> pt_BR, see Culture::Make);
    // throws std::runtime_error when this system has no locale for it.
    static std::locale MakeCulture(const std::string& languageCode) {
        return Culture::Make(languageCode);
    }

    // Overridable steps, in slot order
    virtual bool FinishedPreloading() { return true; }
    virtual void OnApplicationPause(bool paused);
    virtual void OnApplicationQuit();
    virtual void PauseAndStop();
    virtual void StartAndResume();
    virtual void OnFrame();  // the per-frame step: the back key
    virtual void OnBackButtonClick();

    // Read-only views (tests, tools)
    const std::vector<SubScene*>& SubSceneStack() const { return subSceneStack; }
    const std::vector<SubScene*>& SubSceneList() const { return subSceneList; }
    bool IsInForeground(const SubScene* subScene) const;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    engine::Routine PreloadingRoutine();
    engine::Routine TransitionRoutine(SubSceneTransitionType type, SubScene* target,
                                      ArgsSetter onSetArgs);
    engine::Routine ReloadRoutine(std::function<void()> onReloading);
    void StartTransition(SubSceneTransitionType type, SubScene* target, ArgsSetter onSetArgs);

    SubScene* currentSubScene = nullptr;
    SubScene* lastSubScene = nullptr;
    std::vector<SubScene*> subSceneStack;
    std::vector<SubScene*> subSceneList;
    // Moves in progress: a move started from a hook of another runs on after the outer one ends.
    int runningTransitions = 0;
    bool isTouchEnabled = true;
    std::vector<SubScene*> touchDisabledSubScenes;

private:
    void SetUpCulture();
    void FindTouchInput();
    void Register();
    bool IsOnStack(const SubScene* s) const;
    static void Log(const std::string& step);

    static inline IBackKeyHandler* backKeyHandler = nullptr;
    engine::EventHandle pauseListener = 0;
    engine::EventHandle quitListener = 0;
};

}  // namespace Wendor
