/*
 * Shows popups over an optional overlay, keeps them in a stack and animates them in and out. A
 * show takes a pooled record and runs ShowRoutine, which pushes it on popupStack and starts the
 * tweens that end in FinishShow. DismissPopup moves the record to leavingPopups; FinishDismiss
 * runs the last callbacks, puts the node away and releases the record. While a transition runs,
 * outside touches and the back key dismiss nothing. Records are reused, so tween completions
 * compare the serial they captured before they act on one.
 */
#include "framework/ui/popups/PopupManager.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiHitTester.h"
#include "framework/input/TouchInputManager.h"
#include "framework/logging/Logger.h"
#include "framework/messages/MessageSystem.h"
#include "framework/pool/TemplatePool.h"
#include "framework/subscenes/SubSceneManager.h"

namespace Wendor {

using engine::Node;
using engine::Tween;
using engine::Vec2;
using engine::Vec3;

ENGINE_REGISTER_COMPONENT(PopupManager);

namespace {

// Authored fields give positions by name, but the numeric values of the enums matter as well:
// Fraction computes with them.
const engine::EnumNames<HPos> H_NAMES = {
    {"Left", HPos::Left}, {"Center", HPos::Center}, {"Right", HPos::Right}};
const engine::EnumNames<VPos> V_NAMES = {
    {"Top", VPos::Top}, {"Center", VPos::Center}, {"Bottom", VPos::Bottom}};

// Builds a reader for one ease member: the field holds a curve name, and the captured member
// pointer says where the parsed curve goes.
std::function<void(PopupManager&, const engine::FieldValue&)> EaseField(
    engine::Ease PopupManager::*m) {
    return [m](PopupManager& pm, const engine::FieldValue& v) {
        const auto ease = engine::EaseFromName(v.As<std::string>());
        if (!ease) v.Fail("unknown ease curve");
        pm.*m = *ease;
    };
}

// Turns a position's number into tenths of a size: 5 becomes 0.5, -5 becomes -0.5, and 0 gives no
// shift.
float Fraction(int position) { return static_cast<float>(position) * 0.1f; }

}  // namespace

void PopupManager::Describe(engine::Fields<PopupManager>& f) {
    f.Field("parentRect", &PopupManager::parentRect)
        .Field("overlayPanelTemplate", &PopupManager::overlayPanelTemplate)
        .Field("beforeShowHPos", &PopupManager::beforeShowHPos, H_NAMES)
        .Field("beforeShowVPos", &PopupManager::beforeShowVPos, V_NAMES)
        .Field("shownHPos", &PopupManager::shownHPos, H_NAMES)
        .Field("shownVPos", &PopupManager::shownVPos, V_NAMES)
        .Field("afterShowHPos", &PopupManager::afterShowHPos, H_NAMES)
        .Field("afterShowVPos", &PopupManager::afterShowVPos, V_NAMES)
        .Field("scaleShowTransition", &PopupManager::scaleShowTransition)
        .Field("scaleHideTransition", &PopupManager::scaleHideTransition)
        .Field("fadeShowTransition", &PopupManager::fadeShowTransition)
        .Field("fadeHideTransition", &PopupManager::fadeHideTransition)
        .Field("transitionDuration", &PopupManager::transitionDuration)
        .Custom("showOverlayEasing", EaseField(&PopupManager::showOverlayEasing))
        .Custom("hideOverlayEasing", EaseField(&PopupManager::hideOverlayEasing))
        .Custom("showPopupEasing", EaseField(&PopupManager::showPopupEasing))
        .Custom("hidePopupEasing", EaseField(&PopupManager::hidePopupEasing))
        .Field("ignoreTimeScale", &PopupManager::ignoreTimeScale);
}

// Adds the popup's share to the parent's, which puts it just past the edge. With a parent 1000
// wide, a popup 400 wide and a fraction of 0.5, x is 500 + 200 = 700; for a centred pivot its near
// side is then at 500, the parent's edge.
Vec3 PopupManager::HiddenPosition(Vec2 p, Vec2 q, HPos hp, VPos vp) {
    const float h = Fraction(static_cast<int>(hp)), v = Fraction(static_cast<int>(vp));
    return {p.x * h + q.x * h, p.y * v + q.y * v, 0.0f};
}

Vec3 PopupManager::ShownPosition(Vec2 p, Vec2 q, HPos hp, VPos vp, Vec2 offset) {
    const float h = Fraction(static_cast<int>(hp)), v = Fraction(static_cast<int>(vp));
    return {offset.x + p.x * h - q.x * h, offset.y + p.y * v - q.y * v, 0.0f};
}

void PopupManager::Awake() {
    instance = this;
    SubSceneManager::SetBackKeyHandler(this);
    if (!parentRect)
        throw std::runtime_error("PopupManager: parentRect is not assigned on '" + node()->Path() +
                                 "'");
    // The overlay is optional. Without it popups still show, as overlayImage is tested wherever it
    // is used.
    if (!overlayPanelTemplate) return;
    Node* o = engine::Instantiate(*overlayPanelTemplate, parentRect->node(), {}, engine::Quat{},
                                  Vec3::One());
    o->SetActive(false);
    overlayImage = o->GetComponent<engine::Graphic>();
    if (!overlayImage) {
        Logger::WriteError("PopupManager -> the overlay '" + o->name() + "' has no image");
        return;
    }
    // Remembers the authored alpha as the goal of the fade-in before making the image transparent;
    // in the other order the goal would be 0.
    overlayAlpha = overlayImage->color.a;
    SetOverlayAlpha(0.0f);
}

void PopupManager::OnDestroy() {
    SubscribeTouches(false);
    // Gives up only the roles this manager still holds, so one that woke later keeps them.
    if (SubSceneManager::GetBackKeyHandler() == this) SubSceneManager::SetBackKeyHandler(nullptr);
    if (instance == this) instance = nullptr;
}

// Removes an earlier subscription before adding a new one, so repeated calls leave one listener at
// most. touchSubscribed follows the request even when there is no input manager, and that state is
// what makes Update poll the touches itself.
void PopupManager::SubscribeTouches(bool on) {
    if (touchSource) {
        static_cast<TouchInputManager*>(touchSource.get())->OnTouched.Remove(touchHandle);
    }
    touchSource = nullptr;
    touchHandle = 0;
    touchSubscribed = on;
    if (on && TouchInputManager::instance) {
        touchSource = TouchInputManager::instance;
        touchHandle = TouchInputManager::instance->OnTouched.Add(
            [this](TouchEventArgs& e) { OnScreenTouched(e); });
    }
}

void PopupManager::Update() {
    LetGoOfDestroyedPopups();
    // Without a touch input manager in the scene, the input service's touches stand in for its
    // raw event.
    if (!touchSubscribed || touchSource) return;
    const std::vector<engine::Touch> touches = engine::Input::touches();
    for (const auto& t : touches) {
        // Tested again for each touch, because handling one can dismiss the last popup and end the
        // subscription.
        if (!touchSubscribed || touchSource) break;
        TouchEventArgs e;
        e.phase = t.phase;
        e.screenTouchPoint = t.position;
        OnScreenTouched(e);
    }
}

// Showing ------------------------------------------------------------------------------------

PopupHandler* PopupManager::ShowTemplate(const engine::TemplateHandle& popupTemplate,
                                         const NodeCallback& fill, const OptionsCallback& options) {
    if (!popupTemplate) throw std::invalid_argument("PopupManager::ShowTemplate: no template");
    if (!TemplatePool::instance)
        throw std::logic_error("PopupManager::ShowTemplate: there is no TemplatePool");
    Node* n = TemplatePool::instance->Retrieve(popupTemplate, Vec3{}, engine::Quat{}, Vec3::One(),
                                               nullptr);
    // Runs before the node gets a record and joins the stack, so the content is in place when
    // ShowRoutine later measures the popup.
    if (fill) fill(n);
    Popup* p = TakeRecord(options);
    Initialize(p, n, parentRect.get(), popupTemplate);
    p->showRoutine = StartRoutine(ShowRoutine(p));
    return &p->handler;
}

PopupHandler* PopupManager::ShowNode(Node* n, const OptionsCallback& options) {
    if (!n) throw std::invalid_argument("PopupManager::ShowNode: no node");
    n->SetActive(true);
    Popup* p = TakeRecord(options);
    engine::RectTransform* parent = parentRect.get();
    // keepParent works only if the present parent has a RectTransform, which the positions are
    // computed from; otherwise parentRect is used.
    if (p->options.keepParent && n->parent())
        if (auto* own = n->parent()->GetComponent<engine::RectTransform>()) parent = own;
    // The null template marks a node that did not come from the pool, so FinishDismiss deactivates
    // it instead of recycling it.
    Initialize(p, n, parent, nullptr);
    p->showRoutine = StartRoutine(ShowRoutine(p));
    return &p->handler;
}

Popup* PopupManager::TakeRecord(const OptionsCallback& options) {
    Popup* p = popupPool.Get();
    // A new number for each use of a record lets a late tween completion notice that the record
    // now belongs to another popup.
    p->serial = ++nextSerial;
    p->handler.manager = this;
    // The order matters: the defaults are set first, and the caller's callback runs last so that
    // nothing overwrites its choices.
    p->options.SetDefaults(this);
    p->options.Reset();
    if (options) options(p->options);
    return p;
}

void PopupManager::Initialize(Popup* p, Node* n, engine::RectTransform* parent,
                              engine::TemplateHandle templ) {
    p->popupTemplate = std::move(templ);
    p->node = n;
    p->rect = engine::RectTransform::Of(n);
    p->parent = parent;
    engine::CanvasGroup* group = n->GetComponent<engine::CanvasGroup>();
    // Fading and switching interactable both need a CanvasGroup, so a missing one is logged and
    // added.
    if (!group) {
        Logger::WriteError("PopupManager -> the popup '" + n->name() + "' has no CanvasGroup");
        group = n->AddComponent<engine::CanvasGroup>();
    }
    p->group = group;
}

// Works in two steps. The first puts the popup on the stack, still invisible; the second, a frame
// later, measures it, places it at its start and launches the tweens. The routine then ends while
// they run, and the move tween's completion calls FinishShow.
engine::Routine PopupManager::ShowRoutine(Popup* p) {
    SetTransitionRunning(p->showTransitionRunning, true);
    const PopupOptions& o = p->options;
    const float d = o.transitionDuration;
    // Only the first popup brings in the overlay and the touch listener; those stacked above it
    // share them.
    if (popupStack.empty()) {
        if (o.showOverlay && overlayImage) {
            Node* on = overlayImage->node();
            on->SetActive(true);
            // A fade-out from the last dismissal may still be running, and its completion would
            // deactivate the overlay just switched on.
            Tween::Cancel(on);
            Tween::Alpha([this] { return OverlayAlpha(); }, [this](float a) { SetOverlayAlpha(a); },
                         overlayAlpha, d)
                .SetEase(o.showOverlayEasing)
                .SetUseRealTime(o.ignoreTimeScale)
                .SetTarget(on)
                .Start();
        }
        SubscribeTouches(true);
    }
    PutOverlayBelow(p, false);
    popupStack.push_back(p);
    // Keeps the popup unseen during the wait, since it has not been moved to its start position
    // yet.
    p->group->alpha = 0.0f;

    co_await engine::NextFrame();

    Node* n = p->node.get();
    // The node was destroyed during the wait. Its record stays on the stack until
    // LetGoOfDestroyedPopups removes it and corrects the transition count.
    if (!n) co_return;
    engine::CanvasGroup* group = p->group.get();
    // With a fade the alpha stays at the 0 set above for the tween to raise; without one the popup
    // is opaque from here on.
    group->alpha = o.fadeShowTransition ? group->alpha : 1.0f;
    n->SetLocalScale(o.scaleShowTransition ? Vec3{HIDDEN_SCALE, HIDDEN_SCALE, HIDDEN_SCALE}
                                           : Vec3::One());
    const Vec2 parentSize = p->parent ? p->parent->size() : Vec2{};
    const Vec2 size = p->rect->size();
    n->SetLocalPosition(HiddenPosition(parentSize, size, o.beforeShowHPos, o.beforeShowVPos));
    // Stays off until FinishShow, so the controls cannot be used while the popup moves.
    group->interactable = false;
    Tween::Cancel(n);
    if (o.scaleShowTransition)
        Tween::Scale(n, 1.0f, d)
            .SetEase(o.showPopupEasing)
            .SetUseRealTime(o.ignoreTimeScale)
            .Start();
    if (o.fadeShowTransition) {
        // The tween holds a Ref and tests it, since the group may be destroyed in mid-fade.
        engine::Ref<engine::CanvasGroup> g = group;
        Tween::Alpha([g] { return g ? g->alpha : 1.0f; },
                     [g](float a) {
                         if (g) g->alpha = a;
                     },
                     1.0f, d)
            .SetEase(o.showPopupEasing)
            .SetUseRealTime(o.ignoreTimeScale)
            .SetTarget(n)
            .Start();
    }
    // The move is the one tween that does not depend on an option, so it carries the completion
    // for all of them; they share the duration d. A popup dismissed or a record reused in the
    // meantime fails the test and is left alone.
    Tween::MoveLocal(n, ShownPosition(parentSize, size, o.shownHPos, o.shownVPos, o.shownOffset), d)
        .SetEase(o.showPopupEasing)
        .SetUseRealTime(o.ignoreTimeScale)
        .OnComplete([this, p, serial = p->serial] {
            if (p->serial == serial && !p->dismissing) FinishShow(p);
        })
        .Start();
    Send(n, &IPopupMessages::OnShow);
}

void PopupManager::FinishShow(Popup* p) {
    p->showRoutine = 0;
    if (p->group) p->group->interactable = true;
    // Brings the overlay to its full alpha, however far its own fade has come.
    if (overlayImage && overlayImage->node()->activeSelf()) SetOverlayAlpha(overlayAlpha);
    // Taken off the count before the callbacks, so OnShown no longer sees this popup as being in
    // transition.
    SetTransitionRunning(p->showTransitionRunning, false);
    // Kept apart from the record, whose own reference is cleared if the callback dismisses the
    // popup at once.
    engine::Ref<Node> n = p->node;
    // A copy: the callback may dismiss the popup, which resets the record.
    if (auto shown = p->handler.OnShown) shown();
    if (n) Send(n.get(), &IPopupMessages::OnShown);
}

// Dismissing ---------------------------------------------------------------------------------

void PopupManager::Dismiss(PopupHandler* handler, const OptionsCallback& options) {
    // Find passes over popups that are already leaving, so a second dismissal does nothing.
    if (Popup* p = Find(handler)) DismissPopup(p, options);
}

void PopupManager::Dismiss(Node* n, const OptionsCallback& options) {
    if (Popup* p = Find(n)) DismissPopup(p, options);
}

// Ends a show that may still be running, tells the listeners, takes the popup off the stack and
// starts it on its way out. FinishDismiss follows at once when there is no node or no duration,
// and otherwise when the move tween completes.
void PopupManager::DismissPopup(Popup* p, const OptionsCallback& options) {
    // Marked first, so a callback below that dismisses it again is ignored.
    p->dismissing = true;
    // Applied before the duration, easing and end position are read, so the caller can change them
    // for this dismissal.
    if (options) options(p->options);
    const PopupOptions& o = p->options;
    const float d = o.transitionDuration;
    // A popup dismissed while coming in takes the count from 1 to 2 and, three lines on, back to
    // 1. For one at rest it goes from 0 to 1, and the later call changes nothing.
    SetTransitionRunning(p->dismissTransitionRunning, true);
    // A routine still waiting for its second step would otherwise wake up and start the show
    // tweens on a leaving popup.
    if (p->showRoutine) StopRoutine(p->showRoutine);
    p->showRoutine = 0;
    SetTransitionRunning(p->showTransitionRunning, false);

    engine::Ref<Node> n = p->node;
    if (auto dismiss = p->handler.OnDismiss) dismiss();
    if (n) Send(n.get(), &IPopupMessages::OnDismiss);

    const Vec2 parentSize = p->parent ? p->parent->size() : Vec2{};
    const Vec2 size = p->rect ? p->rect->size() : Vec2{};
    const Vec3 hidden = HiddenPosition(parentSize, size, o.afterShowHPos, o.afterShowVPos);
    // Taken after the callbacks, which may change the stack, and before the erase, after which the
    // popup could no longer be found on top.
    const bool wasTop = !popupStack.empty() && popupStack.back() == p;
    std::erase(popupStack, p);
    leavingPopups.push_back(p);
    // Stored in the record as well, so LetGoOfDestroyedPopups can finish the dismissal if the
    // tween's completion never comes.
    p->leavingWasTop = wasTop;
    p->leavingHidden = hidden;
    if (p->group) p->group->interactable = false;

    if (popupStack.empty()) {
        if (overlayImage && overlayImage->node()->activeSelf()) {
            Node* on = overlayImage->node();
            // Stops a fade-in that is still running, which would work against the fade-out.
            Tween::Cancel(on);
            if (d > FLT_MIN) {
                engine::Ref<Node> overlayNode = on;
                Tween::Alpha([this] { return OverlayAlpha(); },
                             [this](float a) { SetOverlayAlpha(a); }, 0.0f, d)
                    .SetEase(o.hideOverlayEasing)
                    .SetUseRealTime(o.ignoreTimeScale)
                    .SetTarget(on)
                    .OnComplete([overlayNode] {
                        if (overlayNode) overlayNode->SetActive(false);
                    })
                    .Start();
            } else {
                SetOverlayAlpha(0.0f);
                on->SetActive(false);
            }
        }
        SubscribeTouches(false);
    }

    // The node was already gone or a callback destroyed it; there is nothing to animate.
    if (!n) {
        FinishDismiss(p, wasTop, hidden);
        return;
    }
    Tween::Cancel(n.get());
    // FLT_MIN is the smallest positive normal float, so zero and negative durations end here, and
    // OnHidden runs before the dismissal call returns.
    if (d <= FLT_MIN) {
        FinishDismiss(p, wasTop, hidden);
        return;
    }
    if (o.scaleHideTransition)
        Tween::Scale(n.get(), HIDDEN_SCALE, d)
            .SetEase(o.hidePopupEasing)
            .SetUseRealTime(o.ignoreTimeScale)
            .Start();
    if (o.fadeHideTransition) {
        engine::Ref<engine::CanvasGroup> g = p->group;
        Tween::Alpha([g] { return g ? g->alpha : 0.0f; },
                     [g](float a) {
                         if (g) g->alpha = a;
                     },
                     0.0f, d)
            .SetEase(o.hidePopupEasing)
            .SetUseRealTime(o.ignoreTimeScale)
            .SetTarget(n.get())
            .Start();
    }
    // Started whatever the scale and fade options say, so the completion does not depend on them.
    // wasTop and hidden are captured as they were when the popup left the stack.
    Tween::MoveLocal(n.get(), hidden, d)
        .SetEase(o.hidePopupEasing)
        .SetUseRealTime(o.ignoreTimeScale)
        .OnComplete([this, p, serial = p->serial, wasTop, hidden] {
            if (p->serial == serial) FinishDismiss(p, wasTop, hidden);
        })
        .Start();
}

void PopupManager::FinishDismiss(Popup* p, bool wasTop, Vec3 hidden) {
    SetTransitionRunning(p->dismissTransitionRunning, false);
    // Off the list before the callbacks run, so a nested LetGoOfDestroyedPopups cannot finish the
    // same record twice.
    std::erase(leavingPopups, p);
    engine::Ref<Node> n = p->node;
    if (auto hiddenAction = p->handler.OnHidden) hiddenAction();
    if (n) Send(n.get(), &IPopupMessages::OnHidden);
    // Looked up again because the callbacks above may have destroyed the node.
    if (Node* node = n.get()) {
        if (p->popupTemplate && TemplatePool::instance)
            TemplatePool::instance->Recycle(node);
        else
            node->SetActive(false);
        node->SetLocalPosition(hidden);
    }
    // The record may be handed out again from here on, so the code below uses wasTop, passed by
    // value, and no longer p.
    popupPool.Release(p);
    // The overlay stayed beneath the leaving popup until now. It moves to the end of the new top's
    // parent, and the top is then put after it, so the overlay covers the other siblings but not
    // the top.
    if (wasTop && !popupStack.empty()) {
        Popup* top = popupStack.back();
        if (overlayImage && top->parent) {
            overlayImage->node()->SetParent(top->parent->node(), true);
            overlayImage->node()->SetAsLastSibling();
        }
        if (top->node) top->node->SetAsLastSibling();
    }
}

// Input --------------------------------------------------------------------------------------

void PopupManager::LetGoOfDestroyedPopups() {
    // A node destroyed under a running animation ends its tweens without their completion, so
    // the counts and the stack would keep it for good (and swallow the back key).
    const std::vector<Popup*> shown = popupStack;
    // Loops over a copy, since DismissPopup erases from popupStack. The zero duration and the
    // missing node make each dismissal finish within the call.
    for (Popup* p : shown)
        if (!p->node && !p->dismissing)
            DismissPopup(p, [](PopupOptions& o) { o.transitionDuration = 0.0f; });
    const std::vector<Popup*> leaving = leavingPopups;
    for (Popup* p : leaving)
        if (!p->node) FinishDismiss(p, p->leavingWasTop, p->leavingHidden);
}

void PopupManager::OnScreenTouched(TouchEventArgs& touch) {
    LetGoOfDestroyedPopups();
    // Only the start of a touch counts, so the later phases of the same touch cannot close the
    // next popup down.
    if (touch.phase != engine::TouchPhase::Began || IsDoingTransition() || popupStack.empty())
        return;
    Popup* top = popupStack.back();
    if (!top->options.dismissOnTouchOutside) return;
    // A hit inside the top popup keeps it open. A hit on something else, such as the overlay, or
    // no hit at all dismisses it.
    const auto hit = engine::UiHitTester::RaycastFirst(touch.screenTouchPoint);
    const Node* over = hit ? hit->node.get() : nullptr;
    if (over && top->node && over->IsChildOf(top->node.get())) return;
    DismissPopup(top, nullptr);
}

bool PopupManager::OnBackButtonClick() {
    LetGoOfDestroyedPopups();
    // The key is consumed during a transition, so a quick second press neither closes another
    // popup nor reaches the navigator.
    if (IsDoingTransition()) return true;
    // An empty stack is the one case that leaves the key to the navigator.
    if (popupStack.empty()) return false;
    Popup* top = popupStack.back();
    if (top->options.dismissOnBackButtonClick)
        DismissPopup(top, nullptr);
    else if (top->node)
        Send(top->node.get(), &IPopupMessages::OnBackButtonClick);
    return true;
}

// Queries ------------------------------------------------------------------------------------

Popup* PopupManager::Find(const PopupHandler* handler) const {
    if (!handler) return nullptr;
    // A popup is found from the moment ShowRoutine pushes it until its dismissal begins, so it
    // counts as showing while it still comes in.
    for (Popup* p : popupStack)
        if (&p->handler == handler && !p->dismissing) return p;
    return nullptr;
}

Popup* PopupManager::Find(const Node* n) const {
    if (!n) return nullptr;
    for (Popup* p : popupStack)
        if (p->node == n && !p->dismissing) return p;
    return nullptr;
}

bool PopupManager::IsShowing(const Node* n) const { return Find(n) != nullptr; }
bool PopupManager::IsShowing(const PopupHandler* handler) const { return Find(handler) != nullptr; }

bool PopupManager::IsShowingAndTransitionFinished(const PopupHandler* handler) const {
    // Also false while a different popup is in transition, since the count is shared.
    return IsShowing(handler) && !IsDoingTransition();
}

Node* PopupManager::FindPopupNode(const PopupHandler* handler) const {
    const Popup* p = Find(handler);
    return p ? p->node.get() : nullptr;
}

PopupHandler* PopupManager::FindPopupHandler(const Node* n) const {
    Popup* p = Find(n);
    return p ? &p->handler : nullptr;
}

std::vector<Node*> PopupManager::StackNodes() const {
    std::vector<Node*> out;
    // Ordered from bottom to top; an entry is null if its node was destroyed and the record has
    // not been dropped yet.
    for (Popup* p : popupStack) out.push_back(p->node.get());
    return out;
}

// Helpers ------------------------------------------------------------------------------------

void PopupManager::PutOverlayBelow(Popup* p, bool keepPlacement) {
    Node* parent = p->parent ? p->parent->node() : nullptr;
    // Without a parent nothing is moved, and the popup stays where it is.
    if (!parent) return;
    if (overlayImage) {
        overlayImage->node()->SetParent(parent, keepPlacement);
        // Each of the two becomes the last sibling in turn, the popup second, so it ends up
        // directly above the overlay.
        overlayImage->node()->SetAsLastSibling();
    }
    if (p->node) {
        p->node->SetParent(parent, keepPlacement);
        p->node->SetAsLastSibling();
    }
}

void PopupManager::SetOverlayAlpha(float a) {
    if (overlayImage) overlayImage->color.a = a;
}

float PopupManager::OverlayAlpha() const { return overlayImage ? overlayImage->color.a : 0.0f; }

void PopupManager::Send(Node* n, void (IPopupMessages::*message)()) {
    // The member pointer picks the message, so one helper serves all the IPopupMessages calls.
    MessageSystem::SendMessage<IPopupMessages>(n, [message](IPopupMessages& m) { (m.*message)(); });
}

void PopupManager::SetTransitionRunning(bool& flag, bool running) {
    // The flag makes repeated calls harmless: a popup adds at most 1 for showing and 1 for
    // leaving, and takes off only what it added.
    if (flag == running) return;
    flag = running;
    runningTransitions += running ? 1 : -1;
}

}  // namespace Wendor
