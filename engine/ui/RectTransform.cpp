/*
 * Derives an element's rectangle from its anchors, pivot and size delta, and keeps the node's
 * local position in step. Nothing is cached: each size query climbs through the parents' rects, so
 * changing one element also moves the anchor points of those below. The geometry setters therefore
 * record anchored positions, apply the change and write the positions back.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"

namespace engine {

RectTransform* RectTransform::Of(Node* node) {
    if (auto* rt = node->GetComponent<RectTransform>()) return rt;
    // Children placed while this node had no rect measured from a zero one; the new rect would
    // shift them, so their anchored positions are put back.
    std::vector<std::pair<RectTransform*, Vec2>> saved;
    // Recorded before the component is added, while the children still see a zero parent rect.
    for (int i = 0; i < node->childCount(); ++i)
        if (auto* c = node->GetChild(i)->GetComponent<RectTransform>()) c->CollectAnchored(saved);
    auto* rt = node->AddComponent<RectTransform>();
    for (auto& [child, p] : saved) child->SetAnchoredPosition(p);
    return rt;
}

RectTransform* RectTransform::parentRectTransform() const {
    Node* p = node() ? node()->parent() : nullptr;
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::parentRect() const {
    RectTransform* p = parentRectTransform();
    return p ? p->rect() : Rect{};
}

Vec2 RectTransform::size() const {
    const Rect pr = parentRect();
    // A parent width of 400 with anchors at 0.25 and 0.75 and a delta of 20 gives 220.
    return {pr.width * (aMax.x - aMin.x) + delta.x, pr.height * (aMax.y - aMin.y) + delta.y};
}

Rect RectTransform::rect() const {
    const Vec2 s = size();
    return {-piv.x * s.x, -piv.y * s.y, s.x, s.y};
}

// The parent's rect is relative to the parent's pivot, the same space as this node's local
// position, so the two can be subtracted. For a parent rect from -200 to 200, anchors at 0.25 and
// 0.75 lie at -100 and 100, and a pivot of 0.5 puts the reference at 0.
Vec2 RectTransform::AnchorReference() const {
    const Rect pr = parentRect();
    const Vec2 lo{pr.x + pr.width * aMin.x, pr.y + pr.height * aMin.y};
    const Vec2 hi{pr.x + pr.width * aMax.x, pr.y + pr.height * aMax.y};
    return {lo.x + (hi.x - lo.x) * piv.x, lo.y + (hi.y - lo.y) * piv.y};
}

Vec2 RectTransform::anchoredPosition() const {
    return node()->localPosition().xy() - AnchorReference();
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    const Vec2 local = AnchorReference() + p;
    const Vec3 old = node()->localPosition();
    // Writes only on a real difference, so putting back an unchanged position does not touch the
    // node. The z is kept.
    if (old.x != local.x || old.y != local.y) node()->SetLocalPosition({local.x, local.y, old.z});
}

// Stops at a child without a RectTransform: elements below it measure from a zero parent rect, so
// a change up here does not affect them.
void RectTransform::CollectAnchored(std::vector<std::pair<RectTransform*, Vec2>>& out) {
    out.emplace_back(this, anchoredPosition());
    Node* n = node();
    for (int i = 0; i < n->childCount(); ++i)
        if (auto* c = n->GetChild(i)->GetComponent<RectTransform>()) c->CollectAnchored(out);
}

template <class F>
void RectTransform::Reshape(F&& change) {
    std::vector<std::pair<RectTransform*, Vec2>> saved;
    CollectAnchored(saved);
    change();
    // Anchor references depend on sizes, anchors and pivots but not on positions, so the order of
    // writing back does not matter.
    for (auto& [rt, p] : saved) rt->SetAnchoredPosition(p);
}

void RectTransform::SetAnchorMin(Vec2 v) {
    if (v != aMin) Reshape([&] { aMin = v; });
}
void RectTransform::SetAnchorMax(Vec2 v) {
    if (v != aMax) Reshape([&] { aMax = v; });
}
// Changes both anchors in one pass, so the subtree is recorded and put back once.
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    if (min != aMin || max != aMax)
        Reshape([&] {
            aMin = min;
            aMax = max;
        });
}
void RectTransform::SetPivot(Vec2 v) {
    if (v != piv) Reshape([&] { piv = v; });
}
void RectTransform::SetSizeDelta(Vec2 v) {
    if (v != delta) Reshape([&] { delta = v; });
}

Vec2 RectTransform::offsetMin() const { return anchoredPosition() - Vec2::Scale(delta, piv); }
Vec2 RectTransform::offsetMax() const {
    return anchoredPosition() + Vec2::Scale(delta, Vec2{1.0f - piv.x, 1.0f - piv.y});
}

// Moves the lower-left corner and leaves the upper-right one in place. With position 10, delta 100
// and pivot 0.5 the offsets are -40 and 60; setting the min to -20 gives delta 80 and position 20,
// and the max is still 60.
void RectTransform::SetOffsetMin(Vec2 v) {
    const Vec2 off = v - offsetMin();
    const Vec2 pos = anchoredPosition();
    SetSizeDelta(delta - off);
    SetAnchoredPosition(pos + Vec2::Scale(off, Vec2{1.0f - piv.x, 1.0f - piv.y}));
}

void RectTransform::SetOffsetMax(Vec2 v) {
    const Vec2 off = v - offsetMax();
    const Vec2 pos = anchoredPosition();
    SetSizeDelta(delta + off);
    // Growth to the upper right shifts the pivot by its own fraction of it, which keeps offsetMin
    // unchanged.
    SetAnchoredPosition(pos + Vec2::Scale(off, piv));
}

// For a size of 300 in a parent 400 wide with anchors at 0 and 1, the delta becomes -100. The size
// is not tied to the parent: if that resizes later, stretched anchors change it again.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float s) {
    const Rect pr = parentRect();
    Vec2 d = delta;
    if (axis == Axis::Horizontal)
        d.x = s - pr.width * (aMax.x - aMin.x);
    else
        d.y = s - pr.height * (aMax.y - aMin.y);
    SetSizeDelta(d);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float s) {
    const bool horizontal = edge == Edge::Left || edge == Edge::Right;
    const bool far = edge == Edge::Right || edge == Edge::Top;
    const float a = far ? 1.0f : 0.0f;
    Vec2 mn = aMin, mx = aMax;
    if (horizontal)
        mn.x = mx.x = a;
    else
        mn.y = mx.y = a;
    // With both anchors on the edge the parent's size drops out along this axis, so the delta set
    // next is the size itself. The other axis keeps its anchors, size and position.
    SetAnchors(mn, mx);
    Vec2 d = delta;
    (horizontal ? d.x : d.y) = s;
    SetSizeDelta(d);
    // Measured from the edge to the pivot. Inset 10, size 100 and pivot 0.5 give 60 from the left
    // edge, or -60 from the right one.
    Vec2 p = anchoredPosition();
    const float pv = horizontal ? piv.x : piv.y;
    (horizontal ? p.x : p.y) = far ? -inset - s * (1.0f - pv) : inset + s * pv;
    SetAnchoredPosition(p);
}

std::array<Vec3, 4> RectTransform::GetLocalCorners() const {
    const Rect r = rect();
    return {Vec3{r.x, r.y, 0}, Vec3{r.x, r.yMax(), 0}, Vec3{r.xMax(), r.yMax(), 0},
            Vec3{r.xMax(), r.y, 0}};
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
    auto c = GetLocalCorners();
    const Mat4& m = node()->localToWorldMatrix();
    for (auto& p : c) p = m.MultiplyPoint(p);
    return c;
}

Vec2 RectTransform::WorldToLocal(Vec2 world) const {
    // The node's own depth stands in for the missing z.
    return node()->InverseTransformPoint(Vec3{world.x, world.y, node()->position().z}).xy();
}

bool RectTransform::ContainsWorldPoint(Vec2 world) const {
    const Rect r = rect();
    // Needed because the edges below are inclusive: an empty rect would otherwise still contain a
    // point.
    if (r.width <= 0.0f || r.height <= 0.0f) return false;
    // Testing in local space follows the element's rotation and scale, unlike a test against
    // WorldBounds.
    const Vec2 p = WorldToLocal(world);
    return p.x >= r.x && p.x <= r.xMax() && p.y >= r.y && p.y <= r.yMax();
}

Rect RectTransform::WorldBounds() const {
    const auto c = GetWorldCorners();
    // Starts from a real corner; starting from zero would stretch the bounds to the origin.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

ENGINE_REGISTER_COMPONENT(RectTransform);

// Anchors, pivot and size go through the setters as they are read, while the position waits in
// readPosition.
void RectTransform::Describe(Fields<RectTransform>& f) {
    f.Custom("anchorMin",
             [](RectTransform& r, const FieldValue& v) { r.SetAnchorMin(v.As<Vec2>()); })
        .Custom("anchorMax",
                [](RectTransform& r, const FieldValue& v) { r.SetAnchorMax(v.As<Vec2>()); })
        .Custom("pivot", [](RectTransform& r, const FieldValue& v) { r.SetPivot(v.As<Vec2>()); })
        .Custom("sizeDelta",
                [](RectTransform& r, const FieldValue& v) { r.SetSizeDelta(v.As<Vec2>()); })
        .Custom("anchoredPosition",
                [](RectTransform& r, const FieldValue& v) { r.readPosition = v.As<Vec2>(); })
        .AfterRead([](RectTransform& r) {
            // Only now are anchors, pivot and size final, whatever order the file gave them.
            if (r.node()) r.SetAnchoredPosition(r.readPosition);
            // Cleared so that a later read without an anchoredPosition places the element at 0, 0
            // and not at the previous value.
            r.readPosition = {};
        });
}

}  // namespace engine
