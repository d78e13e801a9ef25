/*
 * Measures and places the children of layout groups, one axis at a time, with axis 0 for width and
 * 1 for height. For rows and columns, CalculateLayout adds up the children's sizes and stores the
 * totals, and SetLayout reads those totals, so it must run second for the same axis. NeedsRebuild
 * compares a hash of the inputs with the one MarkBuilt kept, which catches changes that did not
 * set the dirty flag. The end of the file registers the concrete groups and the layout element and
 * describes their authored fields.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cstring>

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/TextAnchorNames.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine {

// Returns the children in node order, which is also the order they are placed in. Inactive
// children, those without a RectTransform and those that opt out take no space. The list is
// collected anew on each call, so the pointers are meant for immediate use.
std::vector<RectTransform*> LayoutGroup::rectChildren() const {
    std::vector<RectTransform*> out;
    Node* n = node();
    for (int i = 0; i < n->childCount(); ++i) {
        Node* c = n->GetChild(i);
        if (!c->activeSelf()) continue;
        auto* rt = c->GetComponent<RectTransform>();
        if (!rt || LayoutUtility::IgnoresLayout(c)) continue;
        out.push_back(rt);
    }
    return out;
}

float LayoutGroup::GetTotalMinSize(int axis) const { return totalMin[axis]; }
float LayoutGroup::GetTotalPreferredSize(int axis) const { return totalPreferred[axis]; }
float LayoutGroup::GetTotalFlexibleSize(int axis) const { return totalFlexible[axis]; }

// The axis indexes the arrays directly and must be 0 or 1.
void LayoutGroup::SetTotals(int axis, float min, float preferred, float flexible) {
    totalMin[axis] = min;
    totalPreferred[axis] = preferred;
    totalFlexible[axis] = flexible;
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
    return axis == 0 ? HorizontalFraction(childAlignment) : VerticalFraction(childAlignment);
}

// Takes the space without padding and returns the distance from the left or top edge. With width
// 200, padding 10 on both sides, 100 required and a fraction of 0.5, the surplus is 80 and the
// start 50. When the content is too large the surplus is negative, and any fraction above 0 moves
// the start outwards.
float LayoutGroup::GetStartOffset(int axis, float requiredSpace) const {
    const float pad = axis == 0 ? padding.horizontal() : padding.vertical();
    const Vec2 s = RectTransform::Of(node())->size();
    const float available = axis == 0 ? s.x : s.y;
    const float surplus = available - (requiredSpace + pad);
    return (axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

// Positions count from the left or top edge, so on axis 1 a larger pos lies further down.
void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    child->SetInsetAndSizeFromParentEdge(
        axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

uint64_t LayoutGroup::Signature() const {
    // FNV-1a over what a layout depends on: own size, and each child's id and sizes.
    uint64_t h = 1469598103934665603ull;
    // Works on raw bytes in sequence, so swapping two children changes the hash as well.
    auto mix = [&h](const void* data, size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    const Vec2 own = RectTransform::Of(node())->size();
    mix(&own, sizeof own);
    for (RectTransform* c : rectChildren()) {
        const ObjectId id = c->id();
        mix(&id, sizeof id);
        // The preferred sizes reveal changed content such as a longer text; sizeDelta reveals a
        // child resized directly.
        const float v[4] = {LayoutUtility::GetPreferredSize(c->node(), 0),
                            LayoutUtility::GetPreferredSize(c->node(), 1), c->sizeDelta().x,
                            c->sizeDelta().y};
        mix(v, sizeof v);
    }
    return h;
}

// The flag is tested first, which saves walking the children. Padding, spacing and alignment are
// not hashed, so a change to them is noticed only through the flag.
bool LayoutGroup::NeedsRebuild() const { return dirty || Signature() != builtSignature; }

void LayoutGroup::MarkBuilt() {
    dirty = false;
    // To be taken after the children are placed: the hash covers their sizeDelta, and one from
    // before a resize would not match at the next check.
    builtSignature = Signature();
}

// Gives the three sizes the layout works with. A child whose size is not controlled reports its
// present size as both minimum and preferred, so shrinking and growing pass it by.
void HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform* child, int axis, float& min,
                                                 float& pref, float& flex) const {
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    if (!control) {
        const Vec2 s = child->size();
        min = pref = axis == 0 ? s.x : s.y;
        flex = 0.0f;
    } else {
        min = LayoutUtility::GetMinSize(child->node(), axis);
        pref = LayoutUtility::GetPreferredSize(child->node(), axis);
        flex = LayoutUtility::GetFlexibleSize(child->node(), axis);
    }
    // Raises the share to at least 1 even for an uncontrolled child: its slot grows while the
    // child keeps its size.
    if (expand) flex = std::max(flex, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalculateLayout(int axis) {
    const float pad = axis == 0 ? padding.horizontal() : padding.vertical();
    // True on the axis across the stacking direction: width for a column, height for a row. There
    // the largest child decides; along the stack the sizes add up.
    const bool alongOther = isVertical != (axis == 1);
    float tMin = pad, tPref = pad, tFlex = 0.0f;
    const auto children = rectChildren();
    for (RectTransform* c : children) {
        float min, pref, flex;
        ChildSizes(c, axis, min, pref, flex);
        if (alongOther) {
            tMin = std::max(min + pad, tMin);
            tPref = std::max(pref + pad, tPref);
            tFlex = std::max(flex, tFlex);
        } else {
            tMin += min + spacing;
            tPref += pref + spacing;
            tFlex += flex;
        }
    }
    // The loop adds a spacing after each child, one too many. Two children of 50 with spacing 10
    // and padding 20 give 20 + 60 + 60 - 10 = 130. Without children there is nothing to take back,
    // and the total stays at the padding.
    if (!alongOther && !children.empty()) {
        tMin -= spacing;
        tPref -= spacing;
    }
    // The preferred total is never stored below the minimum, which SetLayout's interpolation
    // relies on.
    SetTotals(axis, tMin, std::max(tMin, tPref), tFlex);
}

void HorizontalOrVerticalLayoutGroup::SetLayout(int axis) {
    const Vec2 own = RectTransform::Of(node())->size();
    const float size = axis == 0 ? own.x : own.y;
    const float pad = axis == 0 ? padding.horizontal() : padding.vertical();
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool alongOther = isVertical != (axis == 1);
    const float align = AlignmentOnAxis(axis);
    const auto children = rectChildren();

    if (alongOther) {
        const float inner = size - pad;
        for (RectTransform* c : children) {
            float min, pref, flex;
            ChildSizes(c, axis, min, pref, flex);
            // Across the stack each child is sized alone. With size 200 and padding 20 the inner
            // space is 180: a child with minimum 50 and preferred 100 gets 100, or all 180 if it
            // is flexible. A minimum above 180 wins and overflows.
            const float required = std::clamp(inner, min, flex > 0.0f ? size : pref);
            const float start = GetStartOffset(axis, required);
            if (control) {
                SetChildAlongAxis(c, axis, start, required);
            } else {
                const float current = axis == 0 ? c->size().x : c->size().y;
                // The child keeps its size and is aligned within its slot: a slot of 180, a child
                // of 60 and a fraction of 0.5 move it 60 further in.
                SetChildAlongAxis(c, axis, start + (required - current) * align, current);
            }
        }
        return;
    }

    float pos = axis == 0 ? padding.left : padding.top;
    float flexMultiplier = 0.0f;
    const float tMin = GetTotalMinSize(axis), tPref = GetTotalPreferredSize(axis);
    const float tFlex = GetTotalFlexibleSize(axis);
    const float surplus = size - tPref;
    if (surplus > 0.0f) {
        // Nobody takes the surplus, so the whole block is aligned instead. The padding is
        // subtracted because GetStartOffset adds it again. This branch also keeps the division
        // below away from zero.
        if (tFlex == 0.0f)
            pos = GetStartOffset(axis, tPref - pad);
        else
            flexMultiplier = surplus / tFlex;
    }
    float lerp = 0.0f;
    // Between the two totals all children shrink by the same share: minimum 100, preferred 200 and
    // size 150 give 0.5, halfway for each. Below the minimum it is 0, and the children overflow at
    // their minimum size. Equal totals are skipped, as they would divide by zero.
    if (tMin != tPref) lerp = std::clamp((size - tMin) / (tPref - tMin), 0.0f, 1.0f);
    for (RectTransform* c : children) {
        float min, pref, flex;
        ChildSizes(c, axis, min, pref, flex);
        const float childSize = min + (pref - min) * lerp + flex * flexMultiplier;
        if (control) {
            SetChildAlongAxis(c, axis, pos, childSize);
        } else {
            const float current = axis == 0 ? c->size().x : c->size().y;
            SetChildAlongAxis(c, axis, pos + (childSize - current) * align, current);
        }
        // Advances by the slot and not by the child's own size, so an uncontrolled child does not
        // shift the ones after it.
        pos += childSize + spacing;
    }
}

// Registered here, with the base every layout group links: the row and column groups and the
// layout element are header-only, so a file of their own would be dropped from a static link.
ENGINE_REGISTER_COMPONENT(VerticalLayoutGroup);
ENGINE_REGISTER_COMPONENT(HorizontalLayoutGroup);
ENGINE_REGISTER_COMPONENT(GridLayoutGroup);
ENGINE_REGISTER_COMPONENT(LayoutElement);

void LayoutGroup::Describe(Fields<LayoutGroup>& f) {
    f.Custom("padding",
             [](LayoutGroup& g, const FieldValue& v) {
                 const nlohmann::json& j = v.json();
                 // Filled separately and assigned once parsing is through. Sides an object leaves
                 // out take RectOffset's defaults, not the group's earlier padding.
                 RectOffset p;
                 if (j.is_number()) {
                     // A single number applies to all four sides.
                     p.left = p.right = p.top = p.bottom = v.As<float>();
                 } else if (j.is_array()) {
                     const Vec4 a = v.As<Vec4>();
                     p = {a.x, a.y, a.z, a.w};
                 } else if (j.is_object()) {
                     FieldContext& ctx = v.context();
                     for (auto it = j.begin(); it != j.end(); ++it) {
                         FieldContext::Scope scope(ctx, it.key());
                         float* side = it.key() == "left"     ? &p.left
                                       : it.key() == "right"  ? &p.right
                                       : it.key() == "top"    ? &p.top
                                       : it.key() == "bottom" ? &p.bottom
                                                              : nullptr;
                         // Fail has to leave by an exception here, as the next statement writes
                         // through side.
                         if (!side) ctx.Fail("no such side (left, right, top, bottom)");
                         *side = detail::Float(it.value(), ctx);
                     }
                 } else {
                     v.Fail("expected a number, [left, right, top, bottom] or an object");
                 }
                 g.padding = p;
                 // Padding is not part of the signature, so the rebuild must be requested
                 // explicitly.
                 g.SetDirty();
             })
        .Field("childAlignment", &LayoutGroup::childAlignment, TextAnchorNames());
}

void HorizontalOrVerticalLayoutGroup::Describe(Fields<HorizontalOrVerticalLayoutGroup>& f) {
    f.Include<LayoutGroup>()
        .Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing)
        .Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth)
        .Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight)
        .Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth)
        .Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
}

// The quoted names are what authored data contains. Changing one breaks existing data, while an
// enumerator can be renamed freely as long as its string stays.
void GridLayoutGroup::Describe(Fields<GridLayoutGroup>& f) {
    f.Include<LayoutGroup>()
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("startCorner", &GridLayoutGroup::startCorner,
               {{"UpperLeft", Corner::UpperLeft},
                {"UpperRight", Corner::UpperRight},
                {"LowerLeft", Corner::LowerLeft},
                {"LowerRight", Corner::LowerRight}})
        .Field("startAxis", &GridLayoutGroup::startAxis,
               {{"Horizontal", Axis::Horizontal}, {"Vertical", Axis::Vertical}})
        .Field("constraint", &GridLayoutGroup::constraint,
               {{"Flexible", Constraint::Flexible},
                {"FixedColumnCount", Constraint::FixedColumnCount},
                {"FixedRowCount", Constraint::FixedRowCount}})
        .Field("constraintCount", &GridLayoutGroup::constraintCount);
}

void LayoutElement::Describe(Fields<LayoutElement>& f) {
    f.Field("ignoreLayout", &LayoutElement::ignoreLayout)
        .Field("minWidth", &LayoutElement::minWidth)
        .Field("minHeight", &LayoutElement::minHeight)
        .Field("preferredWidth", &LayoutElement::preferredWidth)
        .Field("preferredHeight", &LayoutElement::preferredHeight)
        .Field("flexibleWidth", &LayoutElement::flexibleWidth)
        .Field("flexibleHeight", &LayoutElement::flexibleHeight);
}

}  // namespace engine
