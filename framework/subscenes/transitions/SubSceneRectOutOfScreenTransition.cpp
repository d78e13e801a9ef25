/*
 * Turns a named place into anchors, pivot and anchored position for one rectangle, then builds the
 * tween that slides it there. Awake records the authored placement, which later serves as the
 * Initial place. RunTween jumps to the source place, switches to the destination's anchors and
 * pivot without moving the rectangle, and animates what remains, the anchored position. The
 * outside places are offsets from the parent's edges, so they match the screen's edges only where
 * the parent spans the screen.
 */
#include "framework/subscenes/transitions/SubSceneRectOutOfScreenTransition.h"

#include <cmath>
#include <stdexcept>

#include "engine/assets/ComponentRegistry.h"
#include "engine/platform/Screen.h"
#include "engine/tween/Tween.h"

namespace Wendor {

using engine::Vec2;
using engine::Vec3;
using Position = SubSceneRectOutOfScreenTransition::Position;

ENGINE_REGISTER_COMPONENT_AS(SubSceneRectOutOfScreenTransition,
                             "SubSceneRectOutOfScreenTransition");

void SubSceneRectOutOfScreenTransition::Describe(
    engine::Fields<SubSceneRectOutOfScreenTransition>& f) {
    const engine::EnumNames<Position> names = {
        {"Initial", Position::Initial},
        {"Current", Position::Current},
        {"OutsideScreenUp", Position::OutsideScreenUp},
        {"OutsideScreenDown", Position::OutsideScreenDown},
        {"OutsideScreenLeft", Position::OutsideScreenLeft},
        {"OutsideScreenRight", Position::OutsideScreenRight}};
    f.Include<SubSceneTweenTransition>()
        .Field("srcPosition", &SubSceneRectOutOfScreenTransition::srcPosition, names)
        .Field("dstPosition", &SubSceneRectOutOfScreenTransition::dstPosition, names);
}

// Without a target or a RectTransform on it the reference stays null, which RunTween reports when
// the transition runs. MoveTo and PrepareFor use the reference unchecked, so they need a rectangle
// found here.
void SubSceneRectOutOfScreenTransition::Awake() {
    rectTransform = target ? target->GetComponent<engine::RectTransform>() : nullptr;
    if (!rectTransform) return;
    initialAnchorMin = rectTransform->anchorMin();
    initialAnchorMax = rectTransform->anchorMax();
    initialPivot = rectTransform->pivot();
    initialAnchoredPosition = rectTransform->anchoredPosition();
}

engine::TweenBuilder<Vec2> SubSceneRectOutOfScreenTransition::RunTween(float duration) {
    if (!rectTransform)
        throw std::logic_error("SubSceneRectOutOfScreenTransition on " + node()->Path() +
                               ": the target has no RectTransform");
    // The source must be applied before the destination is prepared: an anchored position means
    // something only under the current anchors and pivot, and the tween's start and end must share
    // the destination's.
    MoveTo(srcPosition);
    const Vec2 to = PrepareFor(dstPosition);
    // The lambdas hold their own reference and test it at each step, so they touch neither this
    // component nor a rectangle that is gone.
    engine::Ref<engine::RectTransform> rt = rectTransform;
    auto tween = engine::Tween::MoveAnchored([rt] { return rt ? rt->anchoredPosition() : Vec2{}; },
                                             [rt](Vec2 p) {
                                                 if (rt) rt->SetAnchoredPosition(p);
                                             },
                                             to, duration);
    tween.SetTarget(rectTransform.get());
    return tween;
}

void SubSceneRectOutOfScreenTransition::MoveTo(Position position) {
    const Vec2 place = PrepareFor(position);
    rectTransform->SetAnchoredPosition(place);
}

// Each outside place collapses the anchors onto one parent edge and puts the pivot on the
// rectangle's opposite edge, so the offset is the gap between the two. The other axis keeps its
// anchors and pivot. That coordinate is read back only after both setters, since they change it.
Vec2 SubSceneRectOutOfScreenTransition::PrepareFor(Position position) {
    engine::RectTransform& rt = *rectTransform;
    Vec2 min = rt.anchorMin(), max = rt.anchorMax(), pivot = rt.pivot();
    switch (position) {
        case Position::Initial:
            SetAnchorsKeepingPlace(initialAnchorMin, initialAnchorMax);
            SetPivotKeepingPlace(initialPivot);
            return initialAnchoredPosition;
        case Position::Current:
            return rt.anchoredPosition();
        case Position::OutsideScreenUp:
            min.y = max.y = 1.0f;
            pivot.y = 0.0f;
            SetAnchorsKeepingPlace(min, max);
            SetPivotKeepingPlace(pivot);
            // With a 50-unit strip the lower edge ends 50 units above the parent's top.
            return {rt.anchoredPosition().x, UnsafeTopUnits()};
        case Position::OutsideScreenDown:
            min.y = max.y = 0.0f;
            pivot.y = 1.0f;
            SetAnchorsKeepingPlace(min, max);
            SetPivotKeepingPlace(pivot);
            return {rt.anchoredPosition().x, -UnsafeBottomUnits()};
        case Position::OutsideScreenLeft:
            min.x = max.x = 0.0f;
            pivot.x = 1.0f;
            SetAnchorsKeepingPlace(min, max);
            SetPivotKeepingPlace(pivot);
            // Sideways places add no safe-area inset: at offset 0 the rectangle's right edge lies
            // on the parent's left edge.
            return {0.0f, rt.anchoredPosition().y};
        case Position::OutsideScreenRight:
            min.x = max.x = 1.0f;
            pivot.x = 0.0f;
            SetAnchorsKeepingPlace(min, max);
            SetPivotKeepingPlace(pivot);
            return {0.0f, rt.anchoredPosition().y};
    }
    return rt.anchoredPosition();
}

// Restoring the node's local position after the anchor change makes the anchored position take up
// the difference.
void SubSceneRectOutOfScreenTransition::SetAnchorsKeepingPlace(Vec2 min, Vec2 max) {
    engine::Node* n = rectTransform->node();
    const Vec3 local = n->localPosition();
    rectTransform->SetAnchors(min, max);
    n->SetLocalPosition(local);
}

void SubSceneRectOutOfScreenTransition::SetPivotKeepingPlace(Vec2 pivot) {
    engine::Node* n = rectTransform->node();
    const Vec2 old = rectTransform->pivot();
    const Vec3 local = n->localPosition();
    const Vec2 size = rectTransform->size();
    const Vec3 scale = n->localScale();
    // Moving the pivot point within the rectangle needs an equal move of the node. For pivot y 0.5
    // to 0, height 100 and scale 1, the shift is 50, so the node goes down 50 and the drawn
    // rectangle stays put. The shift is rotated because it is measured along the rectangle's own
    // axes.
    const Vec3 shift{(old.x - pivot.x) * size.x * scale.x, (old.y - pivot.y) * size.y * scale.y,
                     0.0f};
    rectTransform->SetPivot(pivot);
    n->SetLocalPosition(local - n->localRotation() * shift);
}

float SubSceneRectOutOfScreenTransition::PixelsToParentUnits(float pixels) const {
    // UI world units are screen pixels; the parent's scale turns them into its own units.
    const engine::Node* parent = rectTransform->node()->parent();
    const float scale = parent ? parent->lossyScale().y : 1.0f;
    // A zero scale would divide by zero, so the pixels are then returned unconverted.
    return std::fabs(scale) > 0.0f ? pixels / scale : pixels;
}

float SubSceneRectOutOfScreenTransition::UnsafeTopUnits() const {
    const engine::SafeArea safe = engine::Screen::safeArea();
    // The safe area's y counts from the bottom. On a 2400-pixel-high screen with y 100 and height
    // 2200, the top strip is 100 pixels, or 50 units under a parent scale of 2.
    return PixelsToParentUnits(
        static_cast<float>(engine::Screen::height() - (safe.y + safe.height)));
}

float SubSceneRectOutOfScreenTransition::UnsafeBottomUnits() const {
    return PixelsToParentUnits(static_cast<float>(engine::Screen::safeArea().y));
}

}  // namespace Wendor
