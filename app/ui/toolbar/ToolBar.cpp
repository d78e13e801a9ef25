/*
 * Slides the bar or its button container vertically and finds buttons by name. Awake stores the
 * two rectangles and their starting positions, which the moves dereference, so a move may be
 * called only after it. Each of the four moves first resets both rectangles and then hands one of
 * them to Slide. They share a single tweenId, so the bar and its buttons are not slid at the same
 * time.
 */
#include "app/ui/toolbar/ToolBar.h"

#include <stdexcept>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

ENGINE_REGISTER_COMPONENT(ToolBar);

void ToolBar::Describe(Fields<ToolBar>&) {}

void ToolBar::Awake() {
    buttonsContainer = node()->Find("Buttons");
    leftButtonsContaniner = node()->Find("Buttons/Left");
    rightButtonsContainer = node()->Find("Buttons/Right");
    // Without the two groups the bar still wakes: GetButton treats a null group as empty.
    if (!buttonsContainer)
        throw std::logic_error("ToolBar on '" + node()->Path() + "' has no child 'Buttons'");
    rectTransform = RectTransform::Of(node());
    buttonsContainerRectTransform = RectTransform::Of(buttonsContainer.get());
    initialAnchoredPos = rectTransform->anchoredPosition();
    buttonsContainerInitialAnchoredPos = buttonsContainerRectTransform->anchoredPosition();
}

static void SetY(RectTransform* rt, float y) {
    Vec2 p = rt->anchoredPosition();
    p.y = y;
    rt->SetAnchoredPosition(p);
}

// Both rectangles go back because tweenId does not tell which of them the cancelled slide was
// moving.
void ToolBar::ResetPositionAndCancelTween() {
    if (tweenId != 0) {
        Tween::Cancel(tweenId);
        tweenId = 0;
    }
    SetY(rectTransform.get(), initialAnchoredPos.y);
    SetY(buttonsContainerRectTransform.get(), buttonsContainerInitialAnchoredPos.y);
}

void ToolBar::Slide(RectTransform* target, float fromY, float toY, float secs, Ease ease) {
    // No tween is made here, so tweenId keeps the 0 that the caller's reset left.
    if (secs <= 0.0f) {
        SetY(target, toY);
        return;
    }
    // Puts the target at its start before the tween is created, because the tween is given only
    // the end value and reads the position through its getter.
    SetY(target, fromY);
    Ref<RectTransform> ref(target);
    tweenId = Tween::MoveAnchoredY([ref] { return ref ? ref->anchoredPosition() : Vec2{}; },
                                   [ref](Vec2 p) {
                                       if (ref) ref->SetAnchoredPosition(p);
                                   },
                                   toY, secs)
                  .SetEase(ease)
                  .SetTarget(target)
                  .Start();
}

void ToolBar::Show(float secs, Ease ease) {
    isVisible = true;
    ResetPositionAndCancelTween();
    RectTransform* rt = rectTransform.get();
    // With a height of 80 the bar is put at y 80 and runs to 0. The flag above is already set, so
    // IsVisible tells the last request, not whether the slide has ended.
    Slide(rt, rt->rect().height, 0.0f, secs, ease);
}

void ToolBar::Hide(float secs, Ease ease) {
    isVisible = false;
    ResetPositionAndCancelTween();
    RectTransform* rt = rectTransform.get();
    Slide(rt, initialAnchoredPos.y, rt->rect().height, secs, ease);
}

void ToolBar::ShowButtons(float secs, Ease ease) {
    ResetPositionAndCancelTween();
    RectTransform* rt = buttonsContainerRectTransform.get();
    Slide(rt, rt->rect().height, 0.0f, secs, ease);
}

void ToolBar::HideButtons(float secs, Ease ease) {
    ResetPositionAndCancelTween();
    RectTransform* rt = buttonsContainerRectTransform.get();
    Slide(rt, buttonsContainerInitialAnchoredPos.y, rt->rect().height, secs, ease);
}

// Looks at direct children only; the first one with the name is returned.
static Node* ChildNamed(Node* parent, const std::string& name) {
    if (!parent) return nullptr;
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->GetChild(i)->name() == name) return parent->GetChild(i);
    return nullptr;
}

Node* ToolBar::GetButton(const std::string& name) const {
    // Before the bar wakes (its screen still inactive, a screen's creation hook asking) the
    // groups are looked up by path.
    Node* left = IsAwake() ? leftButtonsContaniner.get() : node()->Find("Buttons/Left");
    Node* right = IsAwake() ? rightButtonsContainer.get() : node()->Find("Buttons/Right");
    if (Node* n = ChildNamed(left, name)) return n;
    return ChildNamed(right, name);
}
