#pragma once
// Base of the components that place and size their children (vertical, horizontal, grid).
// Children that are inactive, lack a RectTransform or ignore layout are left alone.
//
// Layout runs when something asks (SetDirty, LayoutRebuilder::ForceRebuild) and, once a frame
// from the canvas, whenever the set of children, their preferred sizes or the group's own size
// changed since the last run. All horizontal work runs before vertical work, because heights (of
// wrapped text) depend on widths.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

template <class C>
class Fields;

class RectTransform;

class LayoutGroup : public Component {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    void SetDirty() { dirty = true; }
    bool NeedsRebuild() const;

    // Sizes of the content, for a parent group or a size fitter (after CalculateLayout(axis)).
    float GetTotalMinSize(int axis) const;
    float GetTotalPreferredSize(int axis) const;
    float GetTotalFlexibleSize(int axis) const;

    // One axis of the layout: first measure the children, then place them.
    virtual void CalculateLayout(int axis) = 0;
    virtual void SetLayout(int axis) = 0;
    void MarkBuilt();

    std::vector<RectTransform*> rectChildren() const;

    // Authored fields: "padding" (one number, [left, right, top, bottom] or an object of those
    // names) and childAlignment (a TextAnchor name).
    static void Describe(Fields<LayoutGroup>& f);

protected:
    void OnEnable() override { dirty = true; }
    void SetTotals(int axis, float min, float preferred, float flexible);
    // Where content of `requiredSpace` (without padding) starts along the axis, from the left or
    // top edge, honouring childAlignment.
    float GetStartOffset(int axis, float requiredSpace) const;
    float AlignmentOnAxis(int axis) const;
    // Places a child at `pos` from the parent's left (axis 0) or top (axis 1) edge.
    static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size);

private:
    uint64_t Signature() const;
    bool dirty = true;
    uint64_t builtSignature = 0;
    float totalMin[2] = {}, totalPreferred[2] = {}, totalFlexible[2] = {};
};

// Children in one row or column.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    bool childControlWidth = true;  // set the children's widths (else keep them)
    bool childControlHeight = true;
    bool childForceExpandWidth = true;  // share spare space as if every child were flexible
    bool childForceExpandHeight = true;

    // Authored fields: the LayoutGroup ones and the five above (shared by both directions).
    static void Describe(Fields<HorizontalOrVerticalLayoutGroup>& f);

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : isVertical(vertical) {}
    void CalculateLayout(int axis) override;
    void SetLayout(int axis) override;

private:
    void ChildSizes(RectTransform* child, int axis, float& min, float& pref, float& flex) const;
    bool isVertical;
};

}  // namespace engine
