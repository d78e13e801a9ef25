#pragma once
// One screen or full-screen overlay of the app: a node with this component and two fixed children,
// "Canvas" (its UI layer) and "Content" (its world-space sprites). Every sub-scene exists from
// start-up, inactive; the navigator (SubSceneManager) walks it through the lifecycle hooks below,
// passes it an argument bag when it is opened and hands its result bag to the sub-scene below it
// when it finishes.
//
// The hooks come in pairs, each pair keeping one status flag; the navigator only calls a hook whose
// flag says it is due, so resumed implies started, started implies loaded, loaded implies shown:
//
//   create / destroy      subSceneCreated   (on the navigation stack)
//   show / hide           subSceneShown     (activates / deactivates Canvas and Content)
//   loaded / unload       subSceneLoaded    (IsLoading() is true from show until loaded)
//   start / stop          subSceneStarted
//   resume / pause        subSceneResumed   (only the foreground sub-scene is resumed; it then
//                                            listens to its back button)
//
// Subclasses override the hooks and call the base version before or after their own work; every
// base hook raises the event of the same name. The transition hooks run this sub-scene's transition
// components (framework/subscenes/transitions) and return how many seconds the navigator waits,
// with touch blocked, before the matching "finished" hook; subclasses raise it to cover
// animations of their own.
//
// Debug builds log one line per base hook: "<node name>: <hook name>".
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRaycaster.h"
#include "framework/resources/FormatArg.h"
#include "framework/subscenes/Bundle.h"
#include "framework/subscenes/SubSceneTransitionType.h"

namespace engine {
class Camera;
template <class C>
class Fields;
}  // namespace engine

namespace Wendor {

class SubSceneManager;
class SubSceneTransition;

class SubScene : public engine::Component {
public:
    using ArgsSetter = std::function<void(Bundle&)>;

    // Authored
    engine::Ref<engine::Button> backButton;  // optional; clicking it finishes the sub-scene
    bool neverDeactivateCanvas = false;      // hiding only disables the UI layer
    static void Describe(engine::Fields<SubScene>& f);

    // Events, each raised by the base hook of the same name
    engine::Event<> OnCreateEvent, OnDestroyEvent, OnLoadingEvent, OnLoadedEvent, OnUnloadEvent,
        OnShowEvent, OnHideEvent, OnStartEvent, OnStopEvent, OnResumeEvent, OnPauseEvent,
        OnActivateEvent, OnDeactivateEvent, OnShowTransitionFinishedEvent,
        OnHideTransitionFinishedEvent;
    engine::Event<SubScene*, Bundle&> OnPreResultEvent,
        OnResultEvent;  // finishing one, its results
    // The direction and the other sub-scene (previous for show, next for hide; may be null).
    engine::Event<SubSceneTransitionType, SubScene*> OnShowTransitionEvent, OnHideTransitionEvent;

    SubScene() = default;

    // Status
    bool IsShown() const { return subSceneShown; }
    bool IsLoaded() const { return subSceneLoaded; }
    bool IsShowTransitionFinished() const { return subSceneShowTransitionFinished; }
    bool IsCreated() const { return subSceneCreated; }
    bool IsStarted() const { return subSceneStarted; }
    bool IsResumed() const { return subSceneResumed; }
    bool IsModal() const { return isModal; }
    void SetModal(bool value) { isModal = value; }
    // The node is active in the hierarchy and "Content" is active.
    bool IsActive() const;
    float LoadingTime() const { return loadingTime; }

    engine::Canvas* GetCanvas() const { return canvas.get(); }
    engine::Node* GetContent() const { return content.get(); }
    Bundle& GetArgs() { return subSceneArgs; }
    Bundle& GetResultArgs() { return subSceneResultArgs; }
    const std::vector<SubSceneTransition*>& ShowTransitions() const { return showTransitions; }
    const std::vector<SubSceneTransition*>& HideTransitions() const { return hideTransitions; }

    // Activate and deactivate ("Show"/"Hide"): Canvas and Content on or off; the node itself stays
    // active when hidden. Throws std::logic_error when "Canvas" or "Content" is missing.
    void Show();
    void Hide();

    // Navigation, forwarded to the navigator
    void ShowSubScene(SubScene* target, ArgsSetter onSetArgs = {});
    void ShowSubSceneModal(SubScene* target, ArgsSetter onSetArgs = {});
    virtual void FinishSubScene(ArgsSetter onSetArgs = {});  // no previous sub-scene: the app quits
    virtual SubScene* GetLastSubScene() const;
    virtual SubScene* GetPreviousSubScene() const;
    void Quit();

    // Touch: the navigator's global switch, and this sub-scene's own UI hit testers
    void SetTouchEnabled(bool value);
    bool IsTouchEnabled() const;
    void SetTouchUIEnabled(bool value);  // nothing before the node was first active
    bool IsUiRaycastersEnabled() const { return uiRaycastersEnabled; }

    // Localised texts (framework/resources)
    std::string GetString(std::string_view key) const;
    std::string GetString(std::string_view key, const FormatArg& a0) const;
    std::string GetString(std::string_view key, const FormatArg& a0, const FormatArg& a1) const;
    std::string GetString(std::string_view key, const FormatArg& a0, const FormatArg& a1,
                          const FormatArg& a2) const;
    std::string GetString(std::string_view key, const std::vector<std::string>& args) const;

    engine::Camera* GetMainCamera() const;

    // Hooks, in slot order
    virtual void OnSubScenePreloading();
    virtual bool SubSceneFinishedPreloading() { return true; }
    virtual void OnSubSceneCreate();
    virtual void OnSubSceneDestroy();
    virtual void OnSubScenePreResult(SubScene* from, Bundle& results);
    virtual void OnSubSceneResult(SubScene* from, Bundle& results);
    virtual void OnSubSceneLoading();
    virtual bool SubSceneFinishedLoading() { return subSceneShown; }
    virtual bool IsLoading() const { return subSceneShown && !subSceneLoaded; }
    virtual void OnSubSceneLoaded();
    virtual void OnSubSceneUnload();
    virtual void OnSubSceneShow();
    virtual void OnSubSceneHide();
    virtual void OnSubSceneStart();
    virtual void OnSubSceneStop();
    virtual void OnSubSceneResume();
    virtual void OnSubScenePause();
    virtual void OnSubSceneLoadingResume();
    virtual void OnSubSceneLoadingPause();
    virtual void OnSubSceneNodeAwake();  // finds "Canvas" and "Content"
    virtual void OnSubSceneNodeDestroy();
    virtual void OnSubSceneNodeStart();
    virtual void OnSubSceneUpdate() {}
    virtual void OnSubSceneLateUpdate() {}
    virtual void OnBackButtonClick();  // with a backButton: FinishSubScene()
    virtual float OnSubSceneShowTransition(SubSceneTransitionType type, SubScene* lastScene);
    virtual void OnSubSceneShowTransitionFinished();
    virtual float OnSubSceneHideTransition(SubSceneTransitionType type, SubScene* nextScene);
    virtual void OnSubSceneHideTransitionFinished();

protected:
    void Awake() override;  // collects the UI hit testers and the transition components
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    void LogHook(std::string_view hook) const;
    SubSceneManager& Navigator() const;  // std::logic_error without one

    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::Node> content;
    bool subSceneShowTransitionFinished = false;
    bool subSceneCreated = false;
    bool subSceneShown = false;
    bool subSceneLoaded = false;
    bool subSceneStarted = false;
    bool subSceneResumed = false;
    bool isModal = false;
    float loadingTime = 0.0f;
    Bundle subSceneArgs;
    Bundle subSceneResultArgs;
    std::vector<SubSceneTransition*> showTransitions;
    std::vector<SubSceneTransition*> hideTransitions;
    std::vector<engine::Ref<engine::UiRaycaster>> uiRaycasters;
    bool uiRaycastersCollected = false;  // the array "exists" once the node was first active
    bool uiRaycastersEnabled = true;

private:
    friend class SubSceneManager;
    engine::Canvas& RequireCanvas() const;
    engine::Node& RequireContent() const;
    bool listeningToBackButton = false;
};

}  // namespace Wendor
