#include <gtest/gtest.h>

#include "UiTestWorld.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UiHitTester.h"

using namespace engine;

namespace {

class HitTest : public uitest::UiWorld {
protected:
    std::string FirstAt(Vec2 p) {
        auto hit = UiHitTester::RaycastFirst(p);
        return hit ? hit->node->name() : "";
    }
};

}  // namespace

TEST_F(HitTest, OrderIsLayerThenOrderThenLastDrawnFirst) {
    // Two canvases, both with an image over the screen centre.
    Canvas* back = MakeCanvas("Back", "UI", 5);
    Canvas* front = MakeCanvas("Front", "Popups", 0);
    MakeImage("BackA", back->node(), {0, 0}, {100, 100});
    MakeImage("BackB", back->node(), {0, 0}, {100, 100});  // drawn after A, so above it
    MakeImage("FrontA", front->node(), {0, 0}, {50, 50});
    const Vec2 centre{400, 300};

    std::vector<UiHit> hits;
    UiHitTester::RaycastAll(centre, hits);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].node->name(), "FrontA");
    EXPECT_EQ(hits[1].node->name(), "BackB");
    EXPECT_EQ(hits[2].node->name(), "BackA");
    EXPECT_EQ(hits[0].sortingLayer, SortingLayers::IndexOf("Popups"));

    // Outside the small front image the back canvas wins.
    EXPECT_EQ(FirstAt({440, 300}), "BackB");
    // Same layer: the higher order is in front, whatever the scene order.
    front->sortingLayerName = "UI";
    EXPECT_EQ(FirstAt(centre), "BackB");
    front->sortingOrder = 6;
    EXPECT_EQ(FirstAt(centre), "FrontA");
    // A child is drawn after its parent, so it is hit first.
    MakeImage("FrontChild", hits[0].node.get(), {0, 0}, {10, 10});
    EXPECT_EQ(FirstAt(centre), "FrontChild");
}

TEST_F(HitTest, SkipsWhatCannotBeHit) {
    Canvas* c = MakeCanvas("Canvas");
    Image* under = MakeImage("Under", c->node(), {0, 0}, {200, 200});
    Image* over = MakeImage("Over", c->node(), {0, 0}, {200, 200});
    const Vec2 p{400, 300};
    EXPECT_EQ(FirstAt(p), "Over");

    over->raycastTarget = false;
    EXPECT_EQ(FirstAt(p), "Under");
    over->raycastTarget = true;
    over->SetEnabled(false);
    EXPECT_EQ(FirstAt(p), "Under");
    over->SetEnabled(true);
    over->node()->SetActive(false);
    EXPECT_EQ(FirstAt(p), "Under");
    over->node()->SetActive(true);

    auto* group = over->node()->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_EQ(FirstAt(p), "Under");
    group->blocksRaycasts = true;
    group->interactable = false;  // not interactable still blocks
    EXPECT_EQ(FirstAt(p), "Over");

    c->SetEnabled(false);
    EXPECT_EQ(FirstAt(p), "");
    (void)under;
}

TEST_F(HitTest, MasksHideChildrenOutsideThem) {
    Canvas* c = MakeCanvas("Canvas");
    Image* viewport = MakeImage("Viewport", c->node(), {0, 0}, {100, 100});
    viewport->raycastTarget = false;
    viewport->node()->AddComponent<RectMask>();
    // A row that sticks out of the viewport to the right.
    MakeImage("Row", viewport->node(), {60, 0}, {100, 20});
    EXPECT_EQ(FirstAt({420, 300}), "Row");  // inside both
    EXPECT_EQ(FirstAt({480, 300}), "");     // on the row but outside the mask
    // Nested masks intersect.
    Image* inner = MakeImage("Inner", viewport->node(), {-40, 0}, {40, 40});
    inner->node()->AddComponent<RectMask>();
    MakeImage("Deep", inner->node(), {0, 0}, {100, 10});
    inner->raycastTarget = false;
    // Inner spans 340..380, the viewport 350..450: Deep shows only in 350..380.
    EXPECT_EQ(FirstAt({365, 300}), "Deep");
    EXPECT_EQ(FirstAt({345, 300}), "") << "outside the viewport";
    EXPECT_EQ(FirstAt({395, 300}), "") << "outside the inner mask";
    const auto clip = RectMask::ClipRectOf(inner->node());
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->x, 350, 1e-3f);
    EXPECT_NEAR(clip->width, 30, 1e-3f);
}

TEST_F(HitTest, NestedCanvasWithOverrideSortingRanksOnItsOwn) {
    Canvas* a = MakeCanvas("A", "UI", 0);
    Canvas* b = MakeCanvas("B", "UI", 1);
    Image* inA = MakeImage("InA", a->node(), {0, 0}, {100, 100});
    MakeImage("InB", b->node(), {0, 0}, {100, 100});
    EXPECT_EQ(FirstAt({400, 300}), "InB");
    // A sub-canvas inside A that draws on the popup layer comes in front of B.
    auto* sub = inA->node()->AddComponent<Canvas>();
    sub->overrideSorting = true;
    sub->sortingLayerName = "Popups";
    EXPECT_EQ(FirstAt({400, 300}), "InA");
    auto hit = UiHitTester::RaycastFirst({400, 300});
    EXPECT_EQ(hit->canvas, sub);
    EXPECT_TRUE(a->isRootCanvas());
    EXPECT_FALSE(sub->isRootCanvas());
    sub->overrideSorting = false;  // back to A's layer and order
    EXPECT_EQ(FirstAt({400, 300}), "InB");
}
