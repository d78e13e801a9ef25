/*
 * Checks where a RectTransform ends up for given anchors, pivot, size delta and anchored position,
 * and that these values survive changes around it. Most expectations are world rectangles worked
 * out from a canvas of 800 x 600 centred at (400, 300). The tests then resize a parent, add parent
 * rects after their children, set sizes and edge insets directly, and convert points on a scaled
 * node. Apart from the child-first test, which updates its canvas once, results are read straight
 * after the setters.
 */
#include <gtest/gtest.h>

#include "UiTestWorld.h"

using namespace engine;

namespace {

class RectTransformTest : public uitest::UiWorld {};

// One placement to try; the text in what names the node and also labels failures.
struct PlacementCase {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect expectedWorld;  // in a 400 x 200 parent whose bottom-left is at (100, 50)
};

// Compares the four numbers separately, so a failure shows which one is off.
void ExpectRect(const Rect& a, const Rect& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.width, b.width, 1e-3f) << what;
    EXPECT_NEAR(a.height, b.height, 1e-3f) << what;
}

}  // namespace

// The size is the anchor span times the parent size, plus sizeDelta; the pivot sits at
// anchoredPosition from the matching point between the anchors. For the stretch with its pivot at
// the left edge, the width is 400 - 20 = 380 and x is 100 + 10 = 110. For the top-left anchor with
// a centre pivot, x is 100 + 20 - 20 = 100 and y is 250 - 10 - 10 = 230.
TEST_F(RectTransformTest, CornersFollowAnchorsPivotAndSize) {
    const PlacementCase cases[] = {
        {"centred, centre pivot",
         {.5f, .5f},
         {.5f, .5f},
         {.5f, .5f},
         {40, 20},
         {0, 0},
         {280, 140, 40, 20}},
        {"centred, moved",
         {.5f, .5f},
         {.5f, .5f},
         {.5f, .5f},
         {40, 20},
         {10, -5},
         {290, 135, 40, 20}},
        {"bottom-left anchor, bottom-left pivot",
         {0, 0},
         {0, 0},
         {0, 0},
         {40, 20},
         {5, 5},
         {105, 55, 40, 20}},
        {"top-right anchor, top-right pivot",
         {1, 1},
         {1, 1},
         {1, 1},
         {40, 20},
         {0, 0},
         {460, 230, 40, 20}},
        {"top-left anchor, centre pivot",
         {0, 1},
         {0, 1},
         {.5f, .5f},
         {40, 20},
         {20, -10},
         {100, 230, 40, 20}},
        {"full stretch", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {100, 50, 400, 200}},
        {"stretch with margins",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {-20, -10},
         {0, 0},
         {110, 55, 380, 190}},
        {"stretch, pivot at the left edge",
         {0, 0},
         {1, 1},
         {0, .5f},
         {-20, 0},
         {10, 0},
         {110, 50, 380, 200}},
        {"horizontal stretch at the top",
         {0, 1},
         {1, 1},
         {.5f, 1},
         {0, 30},
         {0, 0},
         {100, 220, 400, 30}},
        {"vertical stretch, right half",
         {.5f, 0},
         {1, 1},
         {.5f, .5f},
         {0, 0},
         {0, 0},
         {300, 50, 200, 200}},
    };
    Canvas* canvas = MakeCanvas("Canvas");
    // Canvas is 800 x 600 centred at (400, 300): this parent spans (100, 50)..(500, 250).
    RectTransform* parent = MakeRect("Parent", canvas->node(), {-100, -150}, {400, 200});
    for (const auto& c : cases) {
        Node* n = Node::Create(c.what, parent->node());
        auto* rt = RectTransform::Of(n);
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchoredPosition);
        ExpectRect(rt->WorldBounds(), c.expectedWorld, c.what);
        const auto corners = rt->GetWorldCorners();
        EXPECT_NEAR(corners[1].y, c.expectedWorld.yMax(), 1e-3f) << c.what << ": top-left corner";
        EXPECT_NEAR(corners[3].x, c.expectedWorld.xMax(), 1e-3f) << c.what << ": bottom-right";
        // Reading the value back must return what was set, also for stretched anchors.
        EXPECT_NEAR(rt->anchoredPosition().x, c.anchoredPosition.x, 1e-4f) << c.what;
    }
}

TEST_F(RectTransformTest, StretchedChildrenFollowAParentResizeAndKeepAnchoredPositions) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* parent = MakeRect("Parent", canvas->node(), {0, 0}, {200, 100});
    RectTransform* fill = RectTransform::Of(Node::Create("Fill", parent->node()));
    fill->SetAnchors({0, 0}, {1, 1});
    fill->SetSizeDelta({-10, -10});
    RectTransform* corner = RectTransform::Of(Node::Create("Corner", fill->node()));
    corner->SetAnchors({1, 1}, {1, 1});
    corner->SetPivot({1, 1});
    corner->SetSizeDelta({20, 20});
    corner->SetAnchoredPosition({-2, -2});

    // The parent now spans (200, 150)..(600, 450). The fill loses 10 on each axis, 5 per side, and
    // so starts at (205, 155). Its top-right corner is (595, 445), which puts the nested corner at
    // 595 - 2 - 20 = 573 and 445 - 2 - 20 = 423.
    parent->SetSizeDelta({400, 300});
    ExpectRect(fill->WorldBounds(), {205, 155, 390, 290}, "fill after resize");
    ExpectRect(corner->WorldBounds(), {573, 423, 20, 20}, "nested corner after resize");
    // The resize moves the corner in the world but must leave its offset from the anchor alone.
    EXPECT_EQ(corner->anchoredPosition(), (Vec2{-2, -2}));
}

// Children placed before their parent's RectTransform exists keep their anchored positions
// once it is added: a canvas added to a filled node, or a panel given its rect last.
TEST_F(RectTransformTest, RectsBuiltChildFirstKeepTheirAnchoredPositions) {
    // Canvas node first without any component, so its children see no parent rect.
    Node* root = Node::Create("Canvas");
    Node* panel = Node::Create("Panel", root);
    // The panel has no RectTransform yet, so these values are set before there is a parent rect to
    // measure from.
    RectTransform* corner = RectTransform::Of(Node::Create("Corner", panel));
    corner->SetAnchors({0, 0}, {0, 0});
    corner->SetPivot({0, 0});
    corner->SetSizeDelta({40, 20});
    corner->SetAnchoredPosition({5, 5});
    RectTransform* fill = RectTransform::Of(Node::Create("Fill", panel));
    fill->SetAnchors({0, 0}, {1, 1});
    fill->SetSizeDelta({-10, -10});
    RectTransform* dot = RectTransform::Of(Node::Create("Dot", fill->node()));
    dot->SetAnchors({1, 1}, {1, 1});
    dot->SetPivot({1, 1});
    dot->SetSizeDelta({4, 4});

    // Gives the panel its rect only after its children have theirs, which is the order under test.
    RectTransform* panelRect = RectTransform::Of(panel);
    panelRect->SetSizeDelta({200, 100});
    // The canvas comes last of all; the update then places the whole tree.
    root->AddComponent<Canvas>()->UpdateLayout();

    // Panel centred on the 800 x 600 screen: (300, 250)..(500, 350).
    ExpectRect(panelRect->WorldBounds(), {300, 250, 200, 100}, "panel");
    ExpectRect(corner->WorldBounds(), {305, 255, 40, 20}, "corner");
    ExpectRect(fill->WorldBounds(), {305, 255, 190, 90}, "fill");
    // Two levels down: the fill's top-right corner is (495, 345), and the pivot there puts the 4 x
    // 4 dot at (491, 341).
    ExpectRect(dot->WorldBounds(), {491, 341, 4, 4}, "dot in the fill's top-right corner");
    EXPECT_EQ(corner->anchoredPosition(), (Vec2{5, 5}));
}

TEST_F(RectTransformTest, SizeWithCurrentAnchorsAndEdgeInsets) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* parent = MakeRect("Parent", canvas->node(), {0, 0}, {200, 100});
    RectTransform* rt = RectTransform::Of(Node::Create("Child", parent->node()));
    // The anchors span half the parent's width and its full height, so sizeDelta differs from the
    // size: here 100 units across come from the anchors.
    rt->SetAnchors({0, 0}, {0.5f, 1});
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 150);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 40);
    EXPECT_NEAR(rt->size().x, 150, 1e-4f);
    EXPECT_NEAR(rt->size().y, 40, 1e-4f);
    EXPECT_NEAR(rt->sizeDelta().x, 50, 1e-4f);  // 150 - 0.5 * 200

    // Each call sets one axis and leaves the other alone. From the top, y is 350 - 10 - 30 = 310;
    // from the left, x is 300 + 5 = 305.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 10, 30);
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 5, 60);
    // Parent spans (300, 250)..(500, 350).
    ExpectRect(rt->WorldBounds(), {305, 310, 60, 30}, "inset from top-left");
    // Replaces the left inset: x becomes 500 - 5 - 60 = 435, while y stays at 310.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 5, 60);
    ExpectRect(rt->WorldBounds(), {435, 310, 60, 30}, "inset from the right");
}

TEST_F(RectTransformTest, ScaledAndMovedNodesConvertPointsBothWays) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* rt = MakeRect("Box", canvas->node(), {100, 0}, {100, 50});
    // Scale doubles the box in the world but not its own units, so the right edge is at x = 600,
    // between the two points tested below.
    rt->node()->SetLocalScale({2, 2, 1});
    // World centre (500, 300); half extents 100 x 50.
    EXPECT_TRUE(rt->ContainsWorldPoint({599, 349}));
    EXPECT_FALSE(rt->ContainsWorldPoint({601, 300}));
    // The offset from the centre is divided by the scale: 50 / 2 = 25 and 25 / 2 = 12.5.
    const Vec2 local = rt->WorldToLocal({550, 325});
    EXPECT_NEAR(local.x, 25, 1e-3f);
    EXPECT_NEAR(local.y, 12.5f, 1e-3f);
    // Moving the node directly shows in anchoredPosition (tweens move local positions).
    rt->node()->SetLocalPosition({120, 10, 0});
    // The two values are equal here because the box is anchored at its parent's centre.
    EXPECT_EQ(rt->anchoredPosition(), (Vec2{120, 10}));
}
