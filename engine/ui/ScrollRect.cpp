/*
 * Moves a content rectangle under a viewport in answer to drags, the wheel, a requested position
 * and the glide after release. Each works out a shift in viewport units and hands it to
 * MoveContent, which drops locked axes, applies the clamp, moves the content and raises
 * onValueChanged. Bounds are measured afresh from the transforms whenever needed. The drag
 * handlers and LateUpdate share dragging and speed: the first holds the glide back, the second
 * carries the drag's pace into it.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* ScrollRect::View() const { return viewport ? viewport.get() : RectTransform::Of(node()); }

ScrollRect::Bounds ScrollRect::ViewBounds() const {
    const Rect r = View()->rect();
    return {{r.x, r.y}, {r.xMax(), r.yMax()}};
}

// Dereferences content, so callers check it first. The box starts inside out, which makes the
// first corner set both ends; taking all corners in view space also covers content that is scaled
// or rotated.
ScrollRect::Bounds ScrollRect::ContentBounds() const {
    Bounds b{{1e30f, 1e30f}, {-1e30f, -1e30f}};
    for (const Vec3& c : content->GetWorldCorners()) {
        const Vec2 p = View()->WorldToLocal(c.xy());
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    return b;
}

Vec2 ScrollRect::ScreenToView(Vec2 screen) const { return View()->WorldToLocal(screen); }

// Tests the content as it would lie after delta. With a view of y 0..100 and content of -100..100,
// a delta of -30 gives -130..70; the top falls short of 100, so the fix is +30 and the net move is
// zero.
Vec2 ScrollRect::ClampOffset(Vec2 delta) const {
    if (movementType != MovementType::Clamped) return {};
    const Bounds v = ViewBounds();
    Bounds c = ContentBounds();
    c.min += delta;
    c.max += delta;
    Vec2 fix{};
    // x: content narrower than the view keeps its left edge at the view's left edge.
    if (c.max.x - c.min.x <= v.max.x - v.min.x)
        fix.x = v.min.x - c.min.x;
    else if (c.min.x > v.min.x)
        fix.x = v.min.x - c.min.x;
    else if (c.max.x < v.max.x)
        fix.x = v.max.x - c.max.x;
    // y: shorter content keeps its top edge at the view's top edge.
    if (c.max.y - c.min.y <= v.max.y - v.min.y)
        fix.y = v.max.y - c.max.y;
    else if (c.max.y < v.max.y)
        fix.y = v.max.y - c.max.y;
    else if (c.min.y > v.min.y)
        fix.y = v.min.y - c.min.y;
    return fix;
}

void ScrollRect::MoveContent(Vec2 delta) {
    if (!content) return;
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    delta += ClampOffset(delta);
    // The clamp can ask for a shift on a locked axis, for example when narrow content is off the
    // left edge, so locked axes are cleared again.
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    // Pushing against an edge ends here, without an onValueChanged.
    if (delta.x == 0 && delta.y == 0) return;
    // View units to the content parent's units (the usual case: the content is the view's child).
    Node* parent = content->node()->parent();
    // Maps two points and subtracts them, so the positions cancel and only rotation and scale act
    // on the shift.
    const Vec3 a = View()->node()->TransformPoint({0, 0, 0});
    const Vec3 b = View()->node()->TransformPoint({delta.x, delta.y, 0});
    const Vec3 pa = parent ? parent->InverseTransformPoint(a) : a;
    const Vec3 pb = parent ? parent->InverseTransformPoint(b) : b;
    content->SetAnchoredPosition(content->anchoredPosition() + (pb - pa).xy());
    onValueChanged.Invoke(normalizedPosition());
}

Vec2 ScrollRect::normalizedPosition() const {
    if (!content) return {};
    const Bounds v = ViewBounds(), c = ContentBounds();
    // Share of the hidden length that lies before the view's low edge: view 0..100 and content
    // -50..250 leave a room of 200, and 50 / 200 is 0.25. Content that fits gives 0, which also
    // avoids dividing by zero.
    auto axis = [](float vMin, float vMax, float cMin, float cMax) {
        const float room = (cMax - cMin) - (vMax - vMin);
        return room <= 0.0f ? 0.0f : (vMin - cMin) / room;
    };
    return {axis(v.min.x, v.max.x, c.min.x, c.max.x), axis(v.min.y, v.max.y, c.min.y, c.max.y)};
}

void ScrollRect::SetNormalizedPosition(Vec2 p) {
    if (!content) return;
    const Bounds v = ViewBounds(), c = ContentBounds();
    const float roomX = (c.max.x - c.min.x) - (v.max.x - v.min.x);
    const float roomY = (c.max.y - c.min.y) - (v.max.y - v.min.y);
    // Inverse of normalizedPosition: with that same room of 200, 0.25 puts the content's low edge
    // at 0 - 50. Negative room counts as none.
    const Vec2 wantMin{v.min.x - std::clamp(p.x, 0.0f, 1.0f) * std::max(0.0f, roomX),
                       v.min.y - std::clamp(p.y, 0.0f, 1.0f) * std::max(0.0f, roomY)};
    MoveContent(wantMin - c.min);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!content) return;
    dragging = true;
    speed = {};
    // From where the pointer went down, so the content stays under the finger.
    dragStartPointer = ScreenToView(e.pressPosition);
    lastDragPosition = dragStartPointer;
    lastDragTime = Time::unscaledTime();
    dragStartContent = ContentBounds().min;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging || !content) return;
    const Vec2 p = ScreenToView(e.position);
    // Measured from the start of the drag, not from the last event, so after overshooting an edge
    // the pointer must come back over that distance before the content follows.
    const Vec2 want = dragStartContent + (p - dragStartPointer);
    const Vec2 before = ContentBounds().min;
    MoveContent(want - before);
    const double t = Time::unscaledTime();
    const double dt = t - lastDragTime;
    // Two events at the same time give no interval to divide by, so speed is left alone.
    if (dt > 0.0) {
        // Uses the distance really moved after clamping, so pulling against an edge adds no speed.
        // Averaging with the old value smooths jitter: from 0, two samples of 100 give 50, then
        // 75.
        const Vec2 moved = ContentBounds().min - before;
        const Vec2 v = moved / static_cast<float>(dt);
        speed = Vec2::Lerp(speed, v, 0.5f);
    }
    lastDragPosition = p;
    lastDragTime = t;
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    dragging = false;
    // Without inertia the speed is dropped here, so velocity() does not go on reporting the
    // finished drag.
    if (!inertia) speed = {};
}

void ScrollRect::OnScroll(PointerEventData& e) {
    speed = {};
    Vec2 d{-e.scrollDelta.x, -e.scrollDelta.y};  // wheel up shows what is above
    if (vertical && !horizontal) d = {0, d.y};
    // With horizontal scrolling only, a wheel that reports just y still moves the content, along
    // x.
    if (horizontal && !vertical && d.x == 0) d = {d.y, 0};
    MoveContent(d * scrollSensitivity);
}

void ScrollRect::LateUpdate() {
    if (dragging || !content || !inertia) return;
    const float dt = Time::unscaledDeltaTime();
    if (dt <= 0.0f || (speed.x == 0 && speed.y == 0)) return;
    const Vec2 before = ContentBounds().min;
    MoveContent(speed * dt);
    const Vec2 moved = ContentBounds().min - before;
    // Stop on an axis that hit its edge; slow down on the others.
    if (std::abs(moved.x) < 1e-4f) speed.x = 0;
    if (std::abs(moved.y) < 1e-4f) speed.y = 0;
    // The power of dt makes the slowdown independent of frame rate: two frames of half a second
    // leave 0.135 of the speed, the same as one of a full second.
    speed = speed * std::pow(decelerationRate, dt);
    // Decay alone approaches zero without reaching it, so a slow glide is cut off.
    if (speed.Length() < 1.0f) speed = {};
}

ENGINE_REGISTER_COMPONENT(ScrollRect);

void ScrollRect::Describe(Fields<ScrollRect>& f) {
    f.Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType,
               {{"Unrestricted", MovementType::Unrestricted}, {"Clamped", MovementType::Clamped}})
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

}  // namespace engine
