/*
 * Folds and unfolds the options panel with a single tween on this node. OnClick flips the status,
 * notes where the arrow, panel and options stand, and starts the tween; Apply computes each frame
 * from those noted values and Finish settles the end state. The button's own click, a click on an
 * option and a touch outside the open menu all go through OnClick. Awake must come first, since it
 * finds the nodes and records the closed height that the later steps rely on.
 */
#include "app/ui/toolbar/MoreOptionsButton.h"

#include <algorithm>
#include <stdexcept>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiHitTester.h"
#include "framework/graphics/UiVisibility.h"
#include "framework/input/TapInputModule.h"
#include "framework/input/TouchInputManager.h"

using namespace engine;

ENGINE_REGISTER_COMPONENT(MoreOptionsButton);

namespace {

constexpr float HALF = MoreOptionsButton::TRANSITION_DURATION * 0.5f;

// The linear map of v from [p, q] onto [a, b], v clamped to [p, q].
float Map(float v, float p, float q, float a, float b) {
    // p and q must differ. Map(0.225, 0.15, 0.3, 90, 0) has t = 0.5 and gives 45.
    const float t = std::clamp((v - p) / (q - p), 0.0f, 1.0f);
    return a + (b - a) * t;
}

void SetY(RectTransform* rt, float y) {
    Vec2 p = rt->anchoredPosition();
    p.y = y;
    rt->SetAnchoredPosition(p);
}

void SetX(RectTransform* rt, float x) {
    Vec2 p = rt->anchoredPosition();
    p.x = x;
    rt->SetAnchoredPosition(p);
}

// The angle about the screen axis in (-180, 180], so a resting arrow reads 0 or 180.
float AngleAboutScreenAxis(const Node* n) {
    float a = n->localEulerAngles().z;
    // An angle of 270 reads as -90. The small margin keeps an arrow resting a rounding error above
    // 180 from reading as nearly -180, which would make it turn the other way.
    if (a > 180.001f) a -= 360.0f;
    return a;
}

}  // namespace

void MoreOptionsButton::Describe(Fields<MoreOptionsButton>& f) {
    f.Field("touchInputManager", &MoreOptionsButton::touchInputManager)
        .Field("paddingTop", &MoreOptionsButton::paddingTop)
        .Field("paddingBottom", &MoreOptionsButton::paddingBottom)
        .Field("paddingLeft", &MoreOptionsButton::paddingLeft)
        .Field("paddingRight", &MoreOptionsButton::paddingRight)
        .Field("buttonSeparation", &MoreOptionsButton::buttonSeparation);
}

void MoreOptionsButton::Awake() {
    Node* iconNode = node()->Find("Icon");
    Node* panelNode = node()->parent() ? node()->parent()->Find("OptionsPanel") : nullptr;
    // The animation uses icon and panel without testing them, so a badly built scene stops here.
    if (!iconNode || !panelNode)
        throw std::logic_error("MoreOptionsButton on '" + node()->Path() +
                               "' needs a child 'Icon' and a sibling 'OptionsPanel'");
    icon = RectTransform::Of(iconNode);
    panel = RectTransform::Of(panelNode);
    auto* visibility = panelNode->GetComponent<Wendor::UiVisibility>();
    panelUiVisibility = visibility ? visibility : panelNode->AddComponent<Wendor::UiVisibility>();

    // Options start folded against the panel's top.
    for (int i = 0; i < panelNode->childCount(); ++i) {
        Node* child = panelNode->GetChild(i);
        RectTransform* rt = RectTransform::Of(child);
        SetY(rt, -0.5f * rt->rect().height);
        buttonRects.emplace_back(rt);
        buttons.emplace_back(child->GetComponent<Button>());
    }
    currentButtonsYPos.assign(buttonRects.size(), 0.0f);
    // Read before any animation has changed the panel's height; closing returns to this value.
    heightClosed = panel->rect().height;

    for (auto& b : buttons)
        if (b) b->onClick.Add(this, &MoreOptionsButton::OnClick);
    // Scenes name no click bindings, so the button's own click is wired here.
    if (Button* own = GetComponent<Button>()) own->onClick.Add(this, &MoreOptionsButton::OnClick);
}

Wendor::TouchInputManager* MoreOptionsButton::TouchManager() const {
    if (touchInputManager) return touchInputManager.get();
    return Wendor::TouchInputManager::instance;
}

void MoreOptionsButton::OnEnable() {
    Wendor::TouchInputManager* m = TouchManager();
    if (!m) return;
    touchHandle = m->OnTouched.Add([this](Wendor::TouchEventArgs& e) { OnTouched(e); });
    // Kept so that OnDisable removes the handle from the manager that issued it, even if
    // TouchManager() would by then return another one.
    subscribedManager = m;
}

void MoreOptionsButton::OnDisable() {
    if (subscribedManager && touchHandle != 0) subscribedManager->OnTouched.Remove(touchHandle);
    touchHandle = 0;
    subscribedManager = nullptr;
}

void MoreOptionsButton::OnTouched(Wendor::TouchEventArgs& e) {
    if (e.phase != Wendor::TouchPhase::Began || status != Status::OPEN) return;
    Node* hitNode = nullptr;
    // When there is an input module its answer is final, even if it hit nothing; the direct
    // raycast serves only when there is no module.
    if (auto* module = Wendor::TapInputModule::GetInstance()) {
        if (auto hit = module->GetPointerRaycast(e.screenTouchPoint)) hitNode = hit->node.get();
    } else if (auto hit = UiHitTester::RaycastFirst(e.screenTouchPoint)) {
        hitNode = hit->node.get();
    }
    const bool onPanel = hitNode && panel && hitNode->IsChildOf(panel->node());
    const bool onButton = hitNode && hitNode->IsChildOf(node());
    // A touch on the button itself is left to its click handler. Folding the menu here as well
    // would make that click open it again.
    if (!onPanel && !onButton) OnClick();
}

bool MoreOptionsButton::IsDoingTransition() const { return Tween::IsTweening(node()); }

float MoreOptionsButton::UpdateSize() {
    int n = 0;
    float widest = 0.0f;
    float heights = 0.0f;
    for (size_t i = 0; i < buttonRects.size(); ++i) {
        RectTransform* rt = buttonRects[i].get();
        // Inactive options take no space and keep their old entry in currentButtonsYPos.
        if (!rt || !rt->node()->activeSelf()) continue;
        currentButtonsYPos[i] = rt->anchoredPosition().y;
        ++n;
        const Rect r = rt->rect();
        widest = std::max(widest, r.width);
        heights += r.height;
    }
    // With side paddings of 10 and a widest option of 120 the panel is 140 wide; that option gets
    // x = 10 - 10 = 0 and one 80 wide gets 30 - 10 = 20.
    const float width = widest + paddingLeft + paddingRight;
    for (auto& ref : buttonRects)
        if (RectTransform* rt = ref.get())
            SetX(rt, (width - rt->rect().width) * 0.5f - paddingRight);
    panel->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, width);
    // Three options 40 high, paddings of 5 and a separation of 10 give 120 + 10 + 20 = 150. The
    // max keeps the separation term at zero when no option is active.
    return heights + paddingTop + paddingBottom +
           buttonSeparation * static_cast<float>(std::max(n - 1, 0));
}

void MoreOptionsButton::OnClick() {
    // Finish deactivates the panel after closing, so it has to be woken before it can unfold.
    panel->node()->SetActive(true);
    for (auto& b : buttons)
        if (b) b->interactable = false;

    // The status names the state being moved to, not the one reached, so a click in mid-animation
    // turns the movement round.
    status = status == Status::OPEN ? Status::CLOSED : Status::OPEN;
    const bool opening = status == Status::OPEN;
    if (opening)
        onOpen.Invoke();
    else
        onClose.Invoke();

    const float notedAngle = AngleAboutScreenAxis(icon->node());
    const float notedHeight = panel->rect().height;
    // Needed for closing too, because it records the heights at which the options start to move.
    const float openHeight = UpdateSize();

    // The running tween must go first, or two would write the same angle, height and positions.
    Tween::Cancel(node());
    if (opening) panelUiVisibility->Show();

    // v is eased time, not elapsed time: halfway through the 0.3 s the ease-out curve has reached
    // 0.75, so v is already 0.225. The halves in Apply are therefore halves of v.
    Tween::Value(0.0f, TRANSITION_DURATION, TRANSITION_DURATION)
        .SetEase(Ease::OutQuad)
        .SetTarget(node())
        .OnUpdate([this, opening, notedAngle, notedHeight, openHeight](float v) {
            Apply(v, opening, notedAngle, notedHeight, openHeight);
        })
        .OnComplete([this] { Finish(); })
        .Start();
}

void MoreOptionsButton::Apply(float v, bool opening, float notedAngle, float notedHeight,
                              float openHeight) {
    constexpr float END = TRANSITION_DURATION;
    Vec3 e = icon->node()->localEulerAngles();
    e.z = Map(v, 0.0f, END, notedAngle, opening ? 180.0f : 0.0f);
    icon->node()->SetLocalEulerAngles(e);

    panel->SetSizeWithCurrentAnchors(
        RectTransform::Axis::Vertical,
        Map(v, 0.0f, END, notedHeight, opening ? openHeight : heightClosed));

    if (opening)
        SetPanelAlpha(Map(v, 0.0f, HALF, 0.0f, 1.0f));
    else
        SetPanelAlpha(v <= HALF ? 1.0f : Map(v, HALF, END, 1.0f, 0.0f));

    // k counts active options only, so an inactive one leaves no gap, while i still picks the
    // option's own start position.
    int k = 0;
    for (size_t i = 0; i < buttonRects.size(); ++i) {
        RectTransform* rt = buttonRects[i].get();
        if (!rt || !rt->node()->activeSelf()) continue;
        const float h = rt->rect().height;
        // Opening holds 90 degrees up to v = 0.15, passes 45 at 0.225 and ends at 0. Closing
        // passes 45 at 0.075 and stays edge-on from 0.15.
        const float tilt = opening ? (v <= HALF ? 90.0f : Map(v, HALF, END, 90.0f, 0.0f))
                                   : (v < HALF ? Map(v, 0.0f, HALF, 0.0f, 90.0f) : 90.0f);
        rt->node()->SetLocalEulerAngles({tilt, 0.0f, 0.0f});
        const float kf = static_cast<float>(k);
        // With options 40 high, paddingTop 5 and separation 10, the first opens to y = -25 and the
        // second to -75; closed, both rest at -20.
        const float target =
            opening ? -h * 0.5f - (paddingTop + h * kf + buttonSeparation * kf) : -h * 0.5f;
        SetY(rt, Map(v, 0.0f, END, currentButtonsYPos[i], target));
        ++k;
    }
}

void MoreOptionsButton::Finish() {
    if (status == Status::OPEN) {
        SetPanelAlpha(1.0f);
        // The only place where options become clickable again after OnClick has disabled them.
        for (auto& b : buttons)
            if (b) b->interactable = true;
        onOpened.Invoke();
    } else {
        panelUiVisibility->Hide();
        panel->node()->SetActive(false);
        onClosed.Invoke();
    }
}

void MoreOptionsButton::SetPanelAlpha(float alpha) {
    if (panelUiVisibility) panelUiVisibility->SetElementAlpha(alpha);
}

RectTransform* MoreOptionsButton::GetPanel() const { return panel.get(); }
RectTransform* MoreOptionsButton::GetIcon() const { return icon.get(); }
