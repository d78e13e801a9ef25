/*
 * Drives a scrolling list with pointer events, wheel events and direct position changes, and reads
 * the result as the world height of the content's top edge. The fixture builds a column of button
 * rows under a mask, and the buttons record which row was tapped. World y grows upward, so
 * scrolling towards later rows raises that edge from 350 at the start to 550 at the end.
 */
#include <gtest/gtest.h>

#include "UiTestWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"

using namespace engine;

namespace {

// A 200 x 100 viewport at the screen centre (300..500, 250..350) listing ten 30-high rows.
class UiScrollRect : public uitest::UiWorld {
protected:
    void SetUp() override {
        UiWorld::SetUp();
        es = Node::Create("EventSystem")->AddComponent<EventSystem>();
        Canvas* c = MakeCanvas("Canvas");
        Image* view = MakeImage("List", c->node(), {0, 0}, {200, 100});
        view->node()->AddComponent<RectMask>();
        scroll = view->node()->AddComponent<ScrollRect>();
        content = RectTransform::Of(Node::Create("Grid", view->node()));
        // Anchored along the viewport's top edge with the pivot there too, the content takes the
        // viewport's width and grows downward as the fitter sets its height.
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 0});
        auto* grid = content->node()->AddComponent<GridLayoutGroup>();
        grid->cellSize = {200, 30};
        grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
        grid->constraintCount = 1;
        content->node()->AddComponent<ContentSizeFitter>()->verticalFit =
            ContentSizeFitter::FitMode::PreferredSize;
        for (int i = 0; i < 10; ++i) {
            // The 1 x 1 size is only a placeholder; the grid gives each row its 200 x 30 cell.
            Image* row = MakeImage("Row" + std::to_string(i), content->node(), {0, 0}, {1, 1});
            // The index is captured by value, so each button reports its own row.
            row->node()->AddComponent<Button>()->onClick.Add([this, i] { tapped = i; });
        }
        scroll->content = content;
        // Without inertia a drag leaves the content exactly where the pointer put it; the glide
        // test turns it back on.
        scroll->inertia = false;
        // The tests read sizes before any world step, so the layout has to be computed here.
        LayoutRebuilder::ForceRebuild(c->node());
    }
    float ContentTop() { return content->WorldBounds().yMax(); }
    void Drag(Vec2 from, Vec2 to) {
        es->ProcessPointer(0, from, PointerAction::Down);
        es->ProcessPointer(0, (from + to) * 0.5f, PointerAction::Move);
        es->ProcessPointer(0, to, PointerAction::Move);
        es->ProcessPointer(0, to, PointerAction::Up);
    }
    EventSystem* es = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    int tapped = -1;
};

}  // namespace

TEST_F(UiScrollRect, DragScrollsWithinTheContentAndDoesNotTapRows) {
    EXPECT_NEAR(content->size().y, 300, 1e-3f);
    EXPECT_NEAR(ContentTop(), 350, 1e-3f);
    EXPECT_NEAR(scroll->normalizedPosition().y, 1.0f, 1e-4f);

    Drag({400, 300}, {400, 350});
    EXPECT_NEAR(ContentTop(), 400, 1e-3f);
    EXPECT_EQ(tapped, -1) << "a drag is not a tap";
    // Content of 300 in a viewport of 100 can scroll 200, so the top stops at 350 + 200 = 550,
    // although 400 + 300 would be 700.
    Drag({400, 260}, {400, 560});  // far past the end: the last row stops at the bottom
    EXPECT_NEAR(ContentTop(), 550, 1e-3f);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0.0f, 1e-4f);
    Drag({400, 300}, {400, 0});  // and back past the start
    EXPECT_NEAR(ContentTop(), 350, 1e-3f);

    // A tap on a visible row still works; a row scrolled out of the mask cannot be hit.
    es->ProcessPointer(0, {400, 340}, PointerAction::Down);
    es->ProcessPointer(0, {400, 340}, PointerAction::Up);
    EXPECT_EQ(tapped, 0);
    // With the top back at 350, Row3 spans y 230..260 and does cover this point; only the mask,
    // which ends at 250, keeps it from being hit.
    EXPECT_FALSE(UiHitTester::RaycastFirst({400, 240}).has_value());
}

TEST_F(UiScrollRect, WheelAndNormalizedPosition) {
    PointerEventData e;
    e.scrollDelta = {0, -1};  // wheel down: see what is below
    scroll->OnScroll(e);
    EXPECT_NEAR(ContentTop(), 350 + scroll->scrollSensitivity, 1e-3f);
    scroll->SetNormalizedPosition({0, 0.5f});
    // Half of the 200 scroll range: 350 + 100 = 450.
    EXPECT_NEAR(ContentTop(), 450, 1e-3f);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0.5f, 1e-4f);
}

TEST_F(UiScrollRect, ReleasedDragGlidesOnAndStopsAtTheEnd) {
    scroll->inertia = true;
    es->ProcessPointer(0, {400, 260}, PointerAction::Down);
    // Stepping between the pointer events lets time pass during the drag, so the movement has a
    // speed to carry on with.
    world.Step();
    es->ProcessPointer(0, {400, 280}, PointerAction::Move);
    world.Step();
    es->ProcessPointer(0, {400, 300}, PointerAction::Move);
    es->ProcessPointer(0, {400, 300}, PointerAction::Up);
    const float released = ContentTop();
    EXPECT_GT(scroll->velocity().y, 0.0f);
    world.Step();
    EXPECT_GT(ContentTop(), released);
    // 600 steps of 1/60 s are ten seconds, ample for the glide to come to rest.
    for (int i = 0; i < 600; ++i) world.Step();
    EXPECT_LE(ContentTop(), 550 + 1e-3f);
    EXPECT_EQ(scroll->velocity().y, 0.0f);
}
