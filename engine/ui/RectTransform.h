#pragma once
// The placement of a UI element inside its parent's rectangle. A component on the node; it drives
// the node's local position (the transform keeps rotation and scale).
//
// Units: canvas units, x right, y up. A rectangle is relative to the node's pivot: rect().x is
// -pivot.x * width. The parent rectangle is the parent node's RectTransform rect; an element with
// no RectTransform above it (a canvas root) measures its size from sizeDelta alone.
//
//   anchorMin/anchorMax  fractions of the parent rect where the element's corners are anchored;
//                        equal anchors give a fixed-size element, apart ones stretch with the
//                        parent
//   sizeDelta            size minus the anchors' span: width = parentWidth * (max.x - min.x) +
//   sizeDelta.x pivot                fraction of the own rect that the node's position marks
//   anchoredPosition     the pivot's offset from the anchor reference point (the point inside the
//                        anchors at the pivot's fractions)
//
// The node's local position is the truth for where the element is: anchoredPosition reads it back,
// so moving the node by its local position (a tween) and by anchoredPosition agree. Changing a
// size, anchor or pivot keeps the anchoredPosition of this element and of every element below it,
// and so does giving a node its RectTransform (through Of) after its children got theirs.
//
// Read from a file, the element is placed once all its fields are read, in whatever order they
// come: at anchoredPosition (default 0, 0) from the anchor reference point. The node's authored
// position keeps only its z.
#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "engine/render/RenderQueue.h"

namespace engine {

template <class C>
class Fields;

class RectTransform final : public Component {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left, Right, Top, Bottom };

    // The element's RectTransform, added when missing; the rects below keep their anchored
    // positions. Add it through here rather than with AddComponent.
    static RectTransform* Of(Node* node);
    // Authored fields: anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition.
    static void Describe(Fields<RectTransform>& f);

    Vec2 anchorMin() const { return aMin; }
    Vec2 anchorMax() const { return aMax; }
    Vec2 pivot() const { return piv; }
    Vec2 sizeDelta() const { return delta; }
    Vec2 anchoredPosition() const;
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetAnchors(Vec2 min, Vec2 max);
    void SetPivot(Vec2 v);
    void SetSizeDelta(Vec2 v);
    void SetAnchoredPosition(Vec2 p);
    // Offsets of the lower-left and upper-right corners from their anchors.
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);

    // The rectangle in the node's local space (pivot at the origin).
    Rect rect() const;
    Vec2 size() const;
    // The parent's rect, or a zero rect when there is no RectTransform above.
    Rect parentRect() const;
    RectTransform* parentRectTransform() const;

    // Sets the size along one axis, keeping the anchors (sizeDelta absorbs the difference).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors the element to one edge of the parent at `inset` from it, with the given size.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Corners in order bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> GetLocalCorners() const;
    std::array<Vec3, 4> GetWorldCorners() const;
    // For screen-space canvases world units are screen pixels (origin bottom-left, y up).
    Vec2 WorldToLocal(Vec2 world) const;
    bool ContainsWorldPoint(Vec2 world) const;
    // Axis-aligned bounds of the world corners.
    Rect WorldBounds() const;

private:
    Vec2 AnchorReference() const;
    // Runs a change of geometry, keeping anchored positions here and below.
    template <class F>
    void Reshape(F&& change);
    void CollectAnchored(std::vector<std::pair<RectTransform*, Vec2>>& out);

    Vec2 aMin{0.5f, 0.5f};
    Vec2 aMax{0.5f, 0.5f};
    Vec2 piv{0.5f, 0.5f};
    Vec2 delta{100.0f, 100.0f};
    Vec2 readPosition{};  // the authored anchoredPosition while a file is read
};

}  // namespace engine
