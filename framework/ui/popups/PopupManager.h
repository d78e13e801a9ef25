#pragma once
// Shows popups (dialogs) above whatever screen is showing. One manager, reached through
// `instance`.
//
// It keeps a stack of the shown popups (last = top) and one dimming overlay that always lies
// directly below the newest popup, so it dims the screen and every older popup. A popup comes in
// from one side of its parent and rests at another, leaves to a third; each move can also scale
// and fade. The top popup may close on a touch outside it or on the back key (its options say).
// Callers follow a popup through its PopupHandler; components on the popup's node hear
// IPopupMessages.
//
// While a show or dismiss animation runs, touches outside and the back key do nothing, but the
// back key is still consumed. A popup whose node is destroyed (while shown, showing or leaving)
// is let go at the next frame as if dismissed at once: its animations stop counting, the
// handler's OnDismiss and OnHidden run (no messages: the node is gone).
//
// Every popup node needs a CanvasGroup (its opacity and interactable switch); one without is
// reported in the error log and given one.
#include <cfloat>
#include <functional>
#include <vector>

#include "engine/assets/FieldReader.h"
#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/input/TouchEventArgs.h"
#include "framework/pool/ObjectPool.h"
#include "framework/subscenes/IBackKeyHandler.h"
#include "framework/ui/popups/IPopupMessages.h"
#include "framework/ui/popups/Popup.h"
#include "framework/ui/popups/PopupHandler.h"
#include "framework/ui/popups/PopupOptions.h"

namespace Wendor {

class PopupManager : public engine::Component, public IBackKeyHandler {
public:
    static inline PopupManager* instance = nullptr;

    using NodeCallback = std::function<void(engine::Node*)>;
    using OptionsCallback = std::function<void(PopupOptions&)>;

    // Settings (authored). Popups and the overlay become children of parentRect (required).
    engine::Ref<engine::RectTransform> parentRect;
    engine::TemplateHandle overlayPanelTemplate;  // a full-size image; its alpha is the dimming
    HPos beforeShowHPos = HPos::Center;
    VPos beforeShowVPos = VPos::Top;
    HPos shownHPos = HPos::Center;
    VPos shownVPos = VPos::Center;
    HPos afterShowHPos = HPos::Center;
    VPos afterShowVPos = VPos::Top;
    bool scaleShowTransition = false;
    bool scaleHideTransition = false;
    bool fadeShowTransition = false;
    bool fadeHideTransition = false;
    float transitionDuration = 0.3f;
    engine::Ease showOverlayEasing = engine::Ease::OutExpo;
    engine::Ease hideOverlayEasing = engine::Ease::InExpo;
    engine::Ease showPopupEasing = engine::Ease::OutExpo;
    engine::Ease hidePopupEasing = engine::Ease::InSine;
    bool ignoreTimeScale = true;

    // Showing. A template instance comes from the template pool; `fill` sees it before anything
    // shows (texts), `options` sees the popup's options.
    PopupHandler* ShowTemplate(const engine::TemplateHandle& popupTemplate,
                               const NodeCallback& fill = nullptr,
                               const OptionsCallback& options = nullptr);
    // An existing node: activated, shown under parentRect (or its own parent with keepParent).
    PopupHandler* ShowNode(engine::Node* node, const OptionsCallback& options = nullptr);

    // Dismissing; a popup that is not on the stack is ignored. `options` may change how it leaves.
    void Dismiss(PopupHandler* handler, const OptionsCallback& options = nullptr);
    void Dismiss(engine::Node* node, const OptionsCallback& options = nullptr);

    // A popup leaves the stack when its dismissal starts.
    bool IsShowing() const { return !popupStack.empty(); }
    bool IsShowing(const engine::Node* node) const;
    bool IsShowing(const PopupHandler* handler) const;
    // On the stack, and no show or dismiss animation runs anywhere.
    bool IsShowingAndTransitionFinished(const PopupHandler* handler) const;
    bool IsDoingTransition() const { return runningTransitions > 0; }
    engine::Node* FindPopupNode(const PopupHandler* handler) const;
    PopupHandler* FindPopupHandler(const engine::Node* node) const;

    // The back key, asked before the navigator's own handling (the manager registers itself as
    // the navigator's back-key handler): true when consumed.
    bool OnBackButtonClick() override;
    // A raw touch from the touch input manager (or, without one, from the input service); only a
    // touch that has just begun counts. The touch is not marked handled.
    void OnScreenTouched(TouchEventArgs& touch);

    // Where popups sit, in the parent's local coordinates (P = parent size, Q = popup size).
    static engine::Vec3 HiddenPosition(engine::Vec2 parentSize, engine::Vec2 popupSize, HPos h,
                                       VPos v);
    static engine::Vec3 ShownPosition(engine::Vec2 parentSize, engine::Vec2 popupSize, HPos h,
                                      VPos v, engine::Vec2 offset);

    static constexpr float HIDDEN_SCALE = 0.0001f;

    engine::Graphic* overlay() const { return overlayImage.get(); }
    float initialOverlayAlpha() const { return overlayAlpha; }
    // The popups shown, bottom first.
    std::vector<engine::Node*> StackNodes() const;

    static void Describe(engine::Fields<PopupManager>& f);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    Popup* TakeRecord(const OptionsCallback& options);
    void Initialize(Popup* popup, engine::Node* node, engine::RectTransform* parent,
                    engine::TemplateHandle templ);
    engine::Routine ShowRoutine(Popup* popup);
    void FinishShow(Popup* popup);
    void FinishDismiss(Popup* popup, bool wasTop, engine::Vec3 hidden);
    void DismissPopup(Popup* popup, const OptionsCallback& options);
    Popup* Find(const PopupHandler* handler) const;
    Popup* Find(const engine::Node* node) const;
    void PutOverlayBelow(Popup* popup, bool keepPlacement);
    void SetOverlayAlpha(float a);
    float OverlayAlpha() const;
    void Send(engine::Node* node, void (IPopupMessages::*message)());
    void SetTransitionRunning(bool& flag, bool running);
    void LetGoOfDestroyedPopups();

    engine::Ref<engine::Graphic> overlayImage;
    float overlayAlpha = 0.0f;
    std::vector<Popup*> popupStack;
    std::vector<Popup*> leavingPopups;  // dismissed, animating out
    uint64_t nextSerial = 0;
    int runningTransitions = 0;
    void SubscribeTouches(bool on);

    bool touchSubscribed = false;
    engine::EventHandle touchHandle = 0;
    engine::Ref<engine::Component> touchSource;  // the touch input manager subscribed to
    ObjectPool<Popup> popupPool{nullptr, [](Popup& p) { p.Reset(); }};
};

}  // namespace Wendor
