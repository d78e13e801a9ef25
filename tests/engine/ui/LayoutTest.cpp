/*
 * Checks the boxes that layout groups give their children inside one 200 x 300 container. A test
 * adds a group to the container, adds children with optional preferred sizes, and then compares
 * every child's box, measured from the top-left corner, after a forced rebuild. The last two tests
 * add a size fitter, so the container follows its content, and mostly step frames instead of
 * forcing the rebuild.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiTestWorld.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace engine;

namespace {

class LayoutTest : public uitest::UiWorld {
protected:
    // A 200 x 300 container whose top-left corner is at canvas (0, 300) in its own frame:
    // children are reported as (left, top, width, height) from that corner, y down.
    void SetUp() override {
        UiWorld::SetUp();
        Canvas* c = MakeCanvas("Canvas");
        container = MakeRect("Container", c->node(), {0, 0}, {200, 300});
    }
    // A negative value means not set. A LayoutElement is added only when at least one value is
    // given; without it the child has just its rect size. Children are stored in creation order,
    // the order in which Expect lists its boxes.
    RectTransform* AddChild(Vec2 size, float prefW = -1, float prefH = -1, float flexW = -1) {
        RectTransform* rt = MakeRect("Child", container->node(), {0, 0}, size);
        if (prefW >= 0 || prefH >= 0 || flexW >= 0) {
            auto* e = rt->node()->AddComponent<LayoutElement>();
            e->preferredWidth = prefW;
            e->preferredHeight = prefH;
            e->flexibleWidth = flexW;
        }
        children.push_back(rt);
        return rt;
    }
    // (left, top, width, height) of a child inside the container, y measured down.
    Rect Box(RectTransform* rt) {
        const Rect c = container->WorldBounds();
        const Rect b = rt->WorldBounds();
        // World y points up, so the distance from the top is the difference between the two top
        // edges.
        return {b.x - c.x, c.yMax() - b.yMax(), b.width, b.height};
    }
    void Expect(const std::vector<Rect>& expected) {
        // Rebuilds first, so settings changed since the last call take effect and one test can
        // call Expect several times.
        LayoutRebuilder::ForceRebuild(container->node());
        // Leaves only this helper when the counts differ, which keeps the loop from indexing past
        // the shorter list.
        ASSERT_EQ(expected.size(), children.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const Rect b = Box(children[i]);
            EXPECT_NEAR(b.x, expected[i].x, 1e-3f) << "child " << i;
            EXPECT_NEAR(b.y, expected[i].y, 1e-3f) << "child " << i;
            EXPECT_NEAR(b.width, expected[i].width, 1e-3f) << "child " << i;
            EXPECT_NEAR(b.height, expected[i].height, 1e-3f) << "child " << i;
        }
    }
    RectTransform* container = nullptr;
    std::vector<RectTransform*> children;
};

}  // namespace

TEST_F(LayoutTest, VerticalControlsSizesWithPaddingAndSpacing) {
    auto* v = container->node()->AddComponent<VerticalLayoutGroup>();
    // Left, right, top, bottom: x starts at 10, the width is 200 - 10 - 20 = 170, and the second
    // child starts at 5 + 30 + 4 = 39.
    v->padding = {10, 20, 5, 0};
    v->spacing = 4;
    // Without this the 221 units left below the children would be shared out and their heights
    // would grow.
    v->childForceExpandHeight = false;
    AddChild({50, 50}, -1, 30);
    AddChild({50, 50}, -1, 40);
    // Widths stretch to 200 - 30; heights are the preferred ones, stacked from the top.
    Expect({{10, 5, 170, 30}, {10, 39, 170, 40}});
}

TEST_F(LayoutTest, VerticalAlignsUncontrolledChildren) {
    auto* v = container->node()->AddComponent<VerticalLayoutGroup>();
    v->childControlWidth = v->childControlHeight = false;
    v->childForceExpandWidth = v->childForceExpandHeight = false;
    // Heights and gap make 20 + 10 + 30 = 60, so the tops are at 240 and 270; the left edges are
    // 200 - 40 = 160 and 200 - 60 = 140.
    v->childAlignment = TextAnchor::LowerRight;
    v->spacing = 10;
    AddChild({40, 20});
    AddChild({60, 30});
    // Block of 60 sits at the bottom; each child keeps its size, flush right.
    Expect({{160, 240, 40, 20}, {140, 270, 60, 30}});
}

TEST_F(LayoutTest, VerticalForceExpandSharesSpareHeight) {
    auto* v = container->node()->AddComponent<VerticalLayoutGroup>();
    v->childControlHeight = true;
    // Preferred heights use 100 of 300, and the spare 200 is split evenly: 50 + 100 = 150 each.
    v->childForceExpandHeight = true;
    AddChild({10, 10}, -1, 50);
    AddChild({10, 10}, -1, 50);
    Expect({{0, 0, 200, 150}, {0, 150, 200, 150}});
}

TEST_F(LayoutTest, HorizontalWithFlexibleAndCentredChildren) {
    auto* h = container->node()->AddComponent<HorizontalLayoutGroup>();
    h->childForceExpandWidth = false;
    h->childForceExpandHeight = false;
    h->childControlHeight = true;
    // Affects only the vertical placement here, as the flexible child uses up the width: a height
    // of 20 starts at (300 - 20) / 2 = 140. Across, the starts are 0, 40 + 10 = 50 and 50 + 110 +
    // 10 = 170.
    h->childAlignment = TextAnchor::MiddleCenter;
    h->spacing = 10;
    AddChild({1, 1}, 40, 20);
    AddChild({1, 1}, 30, 40, 1);  // takes what is left: 200 - 40 - 10 - 10 - 30... see below
    AddChild({1, 1}, 30, 60);
    // Preferred total 40 + 30 + 30 + 20 = 120; the flexible child takes the other 80.
    Expect({{0, 140, 40, 20}, {50, 130, 110, 40}, {170, 120, 30, 60}});
}

TEST_F(LayoutTest, HorizontalShrinksTowardsMinimumWhenTooNarrow) {
    auto* h = container->node()->AddComponent<HorizontalLayoutGroup>();
    h->childForceExpandWidth = false;
    for (int i = 0; i < 2; ++i) {
        RectTransform* rt = AddChild({1, 1}, 200);
        // Each child gets 50 + (200 - 50) / 3 = 100, so the pair fills the container exactly.
        rt->node()->GetComponent<LayoutElement>()->minWidth = 50;
    }
    // Min 100, preferred 400, available 200: a third of the way from min to preferred.
    Expect({{0, 0, 100, 300}, {100, 0, 100, 300}});
}

TEST_F(LayoutTest, GridFillsRowsFromTheStartCorner) {
    auto* g = container->node()->AddComponent<GridLayoutGroup>();
    g->cellSize = {50, 40};
    g->spacing = {10, 5};
    // One gap is added to the usable width because the last column needs none after it: 200 / 60
    // rounds down to 3. The fourth child wraps to y = 10 + 40 + 5 = 55.
    g->padding = {5, 5, 10, 10};
    for (int i = 0; i < 4; ++i) AddChild({1, 1});
    // (200 - 10 + 10) / 60 = 3 columns.
    Expect({{5, 10, 50, 40}, {65, 10, 50, 40}, {125, 10, 50, 40}, {5, 55, 50, 40}});

    // Filling now runs from right to left: the first column is at 5 + 20 + 120 = 145, and the
    // wrapped child starts there too.
    g->startCorner = GridLayoutGroup::Corner::UpperRight;
    g->childAlignment = TextAnchor::UpperRight;
    // Three columns of 170 in 190: the block sits 20 to the right.
    Expect({{145, 10, 50, 40}, {85, 10, 50, 40}, {25, 10, 50, 40}, {145, 55, 50, 40}});

    g->startCorner = GridLayoutGroup::Corner::UpperLeft;
    g->childAlignment = TextAnchor::UpperLeft;
    g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    // One column is used although three would fit, so the rows step down by 40 + 5 = 45.
    g->constraintCount = 1;
    g->startAxis = GridLayoutGroup::Axis::Horizontal;
    Expect({{5, 10, 50, 40}, {5, 55, 50, 40}, {5, 100, 50, 40}, {5, 145, 50, 40}});
}

TEST_F(LayoutTest, SizeFitterGrowsAListWithItsRowsAndRebuildsWhenChildrenChange) {
    auto* g = container->node()->AddComponent<GridLayoutGroup>();
    g->cellSize = {200, 30};
    g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = 1;
    auto* fit = container->node()->AddComponent<ContentSizeFitter>();
    // Lets the container's height follow the rows, 3 * 30 = 90, instead of staying at 300.
    fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 3; ++i) AddChild({1, 1});
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(container->size().y, 90, 1e-3f);

    // A new row, then a frame: the canvas notices the change and lays out again.
    AddChild({1, 1});
    world.Step();
    EXPECT_NEAR(container->size().y, 120, 1e-3f);
    EXPECT_NEAR(Box(children[3]).y, 90, 1e-3f);
    // An inactive child takes no cell, so the list shrinks and the second child moves to the top.
    children[0]->node()->SetActive(false);
    world.Step();
    EXPECT_NEAR(container->size().y, 90, 1e-3f);
    EXPECT_NEAR(Box(children[1]).y, 0, 1e-3f);
}

TEST_F(LayoutTest, SizeFitterOnALabelFollowsItsText) {
    auto* label = container->node()->AddComponent<Label>();
    label->fontSize = 20;
    label->wrap = false;
    label->text = "short";
    auto* fit = container->node()->AddComponent<ContentSizeFitter>();
    fit->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    world.Step();
    // Kept as a number, since the container's size changes with the next layout.
    const float shortWidth = container->size().x;
    EXPECT_NEAR(shortWidth, label->PreferredSize().x, 1e-3f);
    label->text = "a much longer text";
    world.Step();
    EXPECT_GT(container->size().x, shortWidth * 2);
}
