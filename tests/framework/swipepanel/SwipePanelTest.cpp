// The swipe panel: layout, selection and its ties, looks by distance, taps against drags, flings
// and their ends, snaps, and the events items and owners hear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweener.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "framework/input/TapInputModule.h"
#include "framework/input/TouchArea.h"
#include "framework/input/TouchEventArgs.h"
#include "framework/input/TouchInputManager.h"
#include "framework/swipepanel/ISwipePanelItemEvents.h"
#include "framework/swipepanel/SwipePanel.h"
#include "framework/swipepanel/SwipePanelItem.h"

using namespace engine;
using namespace Wendor;

namespace {

using Log = std::vector<std::string>;

// Every entry reads "<node name>:<event>". The log is held by reference to the fixture's own list,
// which the panel's callbacks write to as well, so one list shows the order between item events
// and panel events.
class ItemRecorder : public Component, public ISwipePanelItemEvents {
public:
    explicit ItemRecorder(Log& l) : log(l) {}
    void OnSelected() override { log.push_back(node()->name() + ":Selected"); }
    void OnUnselected() override { log.push_back(node()->name() + ":Unselected"); }
    void OnClick() override { log.push_back(node()->name() + ":Click"); }
    Log& log;
};

struct PanelOptions {
    int items = 5;
    int selectedItemIndex = 0;
    float separation = 1.0f;
    Vec3 position{0, 0, 0};
    bool sprites = false;
};

class SwipePanelTest : public ::testing::Test {
protected:
    static constexpr float DT = 1.0f / 60.0f;

    // The globals are set before the world exists, so that everything created in it sees them.
    // Many tests call TearDown and SetUp by hand to give each case a fresh world; neither touches
    // the log, so such a test clears it itself where it compares or counts entries.
    void SetUp() override {
        Time::SetFixedDelta(DT);
        Time::Reset();
        Screen::ReportFrameSize(540, 960);
        Canvas::SetScreenSize({});
        SortingLayers::SetNames({"Default", "Characters", "UI"});
        world = std::make_unique<World>();
        Node* cam = Node::Create("Main Camera");
        cam->SetPosition({0, 0, -10});
        camera = cam->AddComponent<Camera>();
        // The view is 2 * 4.8 = 9.6 units high on 960 pixels, which is where the 100 pixels a unit
        // in Touch come from.
        camera->orthographicSize = 4.8f;  // 100 px a unit; drag threshold 0.24
        camera->isMainCamera = true;
        Node* es = Node::Create("EventSystem");
        es->AddComponent<EventSystem>();
        es->AddComponent<TapInputModule>();
        Node::Create("TouchInputManager")->AddComponent<TouchInputManager>();
    }
    void TearDown() override {
        world.reset();
        SortingLayers::SetNames({});
        Time::SetFixedDelta(0.0f);
    }

    // A panel of items "Item0".. with 0.4 x 0.4 touch areas and recorders; a touch area over
    // the whole screen feeds the panel.
    SwipePanel* MakePanel(const PanelOptions& o) {
        Node* n = Node::Create("Panel");
        // The node stays inactive while it is put together. The panel must find its items, options
        // and listeners complete when it is activated below; a listener added later would miss the
        // Initialized event.
        n->SetActive(false);
        n->SetPosition(o.position);
        for (int i = 0; i < o.items; ++i) {
            Node* item = Node::Create("Item" + std::to_string(i), n);
            item->AddComponent<TouchArea>()->size = {0.4f, 0.4f};
            item->AddComponent<ItemRecorder>(log);
            if (o.sprites) item->AddComponent<SpriteRenderer>();
        }
        panel = n->AddComponent<SwipePanel>();
        panel->itemSeparation = o.separation;
        panel->selectedItemIndex = o.selectedItemIndex;
        // Handlers write into the same log as the item recorders. With the default separation of 1
        // and an unscaled panel, item i stands at panel x + i + 1, which gives the positions used
        // in the tests below.
        panel->OnSelectedItemChanged.Add([this](Node* now, Node* old) {
            log.push_back("Changed:" + Name(now) + "<-" + Name(old));
        });
        panel->OnItemClicked.Add([this](Node* item) { log.push_back("Clicked:" + Name(item)); });
        panel->OnInitialized.Add([this] { log.push_back("Initialized"); });
        n->SetActive(true);

        // The backdrop lies at z 1, behind the items as seen from the camera at z -10, and is far
        // larger than the 5.4 x 9.6 units in view. Its listener is the panel's node, so a touch
        // between the items still reaches the panel.
        Node* backdrop = Node::Create("Backdrop");
        backdrop->SetPosition({0, 0, 1});
        auto* area = backdrop->AddComponent<TouchArea>();
        area->size = {100.0f, 100.0f};
        area->AddListener(n);
        world->Step();  // areas register on their first frame
        return panel;
    }
    static std::string Name(Node* n) { return n ? n->name() : "null"; }
    Node* Item(int i) const { return panel->GetItemAt(i); }
    float ItemX(int i) const { return Item(i)->position().x; }
    float PanelX() const { return panel->node()->position().x; }
    // Moves the panel behind its back, then runs one frame so that selection and looks follow the
    // new place.
    void SetPanelXAndStep(float x) {
        Vec3 p = panel->node()->position();
        p.x = x;
        panel->node()->SetPosition(p);
        world->Step();
    }

    // Straight into the panel, for the gesture arithmetic.
    void Event(TouchAreaEventType type, Vec2 at) {
        // No frame passes here, so a whole gesture can be played between two steps and the speeds
        // read before friction changes them. The sender is null: the panel has to work from the
        // event's arguments alone.
        TouchAreaEventArgs e;
        e.type = type;
        e.worldTouchPoint = at;
        panel->OnAreaTouched(nullptr, e);
        EXPECT_TRUE(e.handled);
    }
    // Through the touch input manager, one frame each.
    void Touch(TouchAction a, Vec2 at) {
        // Turns world units into pixels around the screen's middle: {2, 0} becomes pixel (470,
        // 480). This holds only while the camera stands at x 0, y 0 with the size given in SetUp.
        Input::InjectTouch(0, {270 + at.x * 100, 480 + at.y * 100}, a);
        world->Step();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }
    int Count(const std::string& entry) const {
        return static_cast<int>(std::count(log.begin(), log.end(), entry));
    }

    std::unique_ptr<World> world;
    Camera* camera = nullptr;
    SwipePanel* panel = nullptr;
    Log log;
};

// Whatever the preset, an empty panel ends at index -1, so neither 0 nor 5 may survive as an index
// into an empty list.
TEST_F(SwipePanelTest, AnEmptyPanelHasNoSelectionAndStillReportsInitialized) {
    for (int preset : {-1, 0, 5}) {
        SCOPED_TRACE(preset);
        TearDown();
        SetUp();
        log.clear();
        MakePanel({.items = 0, .selectedItemIndex = preset});
        EXPECT_EQ(panel->selectedItemIndex, -1);
        EXPECT_EQ(panel->GetSelectedItem(), nullptr);
        EXPECT_EQ(panel->GetClosestItemToCenter(), nullptr);
        EXPECT_FALSE(panel->OutOfBounds());
        // False although nothing moves, so a false IsStopped alone is no sign of motion.
        EXPECT_FALSE(panel->IsStopped());
        Frames(3);
        EXPECT_EQ(log, Log{"Initialized"});
    }
}

TEST_F(SwipePanelTest, LaysItemsOutInARowWithMarginsScaleAndAlignment) {
    Node* n = Node::Create("Panel");
    n->SetActive(false);
    n->SetPosition({1, 2, 0});
    n->SetLocalScale({2, 1, 1});
    // Left and right margin of each item. The third item gets no SwipePanelItem, so its row is not
    // used: the panel keeps a null entry for it and counts its margins as zero.
    const float margins[][2] = {{0.0f, 0.25f}, {0.5f, 0.0f}, {0.0f, 0.0f}};
    for (int i = 0; i < 3; ++i) {
        Node* item = Node::Create("Item" + std::to_string(i), n);
        item->SetPosition({0, -7, 3});
        if (i != 2) {
            auto* m = item->AddComponent<SwipePanelItem>();
            m->marginLeft = margins[i][0];
            m->marginRight = margins[i][1];
        }
    }
    Node::Create("Hidden", n)->SetActive(false);
    panel = n->AddComponent<SwipePanel>();
    // The test calls Initialize itself, once for each case and on the same panel, which also shows
    // that a second call lays the row out afresh.
    panel->autoInitialize = false;
    n->SetActive(true);

    struct Case {
        bool align;
        float expectedY;
    };
    for (const Case c : {Case{true, 2.5f}, Case{false, -7.0f}}) {
        SCOPED_TRACE(c.align);
        // Puts the children back first, so that the second case can't pass on positions left by
        // the first one.
        for (int i = 0; i < n->childCount(); ++i) n->GetChild(i)->SetPosition({0, -7, 3});
        panel->autoAlignVertically = c.align;
        panel->autoAlignVOffset = 0.5f;
        panel->selectedItemIndex = -1;  // keep the panel where it is
        panel->Initialize();
        ASSERT_EQ(panel->ItemCount(), 3);  // the inactive child is no item
        EXPECT_EQ(panel->swipePanelItemList[2], nullptr);
        EXPECT_EQ(panel->touchAreaList[0], nullptr);
        EXPECT_EQ(panel->EventsAt(0), nullptr);
        // x: previous x + (own left + previous right + separation) * panel scale x
        const float expectedX[] = {1 + (0 + 0 + 0.5f) * 2, 2 + (0.5f + 0.25f + 0.5f) * 2,
                                   4.5f + (0 + 0 + 0.5f) * 2};
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(Item(i)->position().x, expectedX[i]) << i;
            EXPECT_FLOAT_EQ(Item(i)->position().y, c.expectedY) << i;
            EXPECT_FLOAT_EQ(Item(i)->position().z, 3.0f) << i;
        }
    }
    // Without auto positioning the items stay put.
    for (int i = 0; i < 3; ++i) Item(i)->SetPosition({9, 9, 9});
    panel->autoPositionItems = false;
    // Again no item to centre: a shift of the panel would carry its children along and spoil the
    // check on the positions.
    panel->selectedItemIndex = -1;
    panel->Refresh();
    EXPECT_EQ(Item(1)->position(), (Vec3{9, 9, 9}));
}

// The panel starts at -2, so item 3 stands at -2 + 4 = 2. Centring it moves the panel to -4 during
// initialization, with no snap, and neither the items nor the owner hear of a selection.
TEST_F(SwipePanelTest, APresetIndexIsCentredAtOnceWithoutSelectionEvents) {
    MakePanel({.items = 24, .selectedItemIndex = 3, .position = {-2, 0, 0}});
    EXPECT_EQ(ItemX(3), 0.0f);
    EXPECT_FALSE(panel->IsSnapping());
    Frames(2);
    EXPECT_TRUE(panel->IsStopped());
    EXPECT_EQ(panel->GetSelectedItem(), Item(3));
    EXPECT_EQ(log, Log{"Initialized"});
}

TEST_F(SwipePanelTest, APresetBeyondTheEndBecomesTheLastThenSnapsToTheNearest) {
    // Items at -1.1, -0.6, -0.1, 0.4, 0.9: the third is nearest the centre.
    MakePanel({.items = 5, .selectedItemIndex = 30, .separation = 0.5f, .position = {-1.6f, 0, 0}});
    EXPECT_EQ(panel->selectedItemIndex, 2);  // the first frame already picked the nearest
    // The index 30 is first cut to 4, the last item, which is why Item4 is the old one here.
    // Unlike a valid preset it is not centred: the panel stays at -1.6 and the first frame picks
    // the nearest item. The old item hears of the change first, then the new one, then the panel's
    // owner.
    EXPECT_EQ(log,
              (Log{"Initialized", "Item4:Unselected", "Item2:Selected", "Changed:Item2<-Item4"}));
    Frames(40);
    EXPECT_TRUE(panel->IsStopped());
    EXPECT_EQ(ItemX(2), 0.0f);
    // Item 2 is 3 * 0.5 = 1.5 from the panel's origin, so the panel ends at -1.5 once the snap has
    // closed the last 0.1.
    EXPECT_NEAR(PanelX(), -1.5f, 1e-6f);
}

// Same geometry as in the test before, but the old item is now Item0: -1 turns into the first item
// without centring it, and the first frame moves on to the nearest.
TEST_F(SwipePanelTest, PresetNoneSelectsTheFirstAndLetsTheSnapChoose) {
    MakePanel({.items = 5, .selectedItemIndex = -1, .separation = 0.5f, .position = {-1.6f, 0, 0}});
    EXPECT_EQ(panel->selectedItemIndex, 2);
    EXPECT_EQ(log.front(), "Initialized");
    EXPECT_EQ(log.back(), "Changed:Item2<-Item0");
}

TEST_F(SwipePanelTest, EqualDistancesKeepTheSelectedItemElseTheLowerIndexWins) {
    struct Case {
        int selectedBefore;
        int expected;
    };
    // Items at -0.25, 0.25, 0.75.
    for (const Case c : {Case{2, 0}, Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.selectedBefore);
        TearDown();
        SetUp();
        log.clear();
        Node* n = Node::Create("Panel");
        n->SetActive(false);
        // Puts items 0 and 1 both at 0.25 from the centre. These values are exact in binary
        // floating point, so the tie is a real one and not decided by rounding.
        n->SetPosition({-0.75f, 0, 0});
        for (int i = 0; i < 3; ++i) Node::Create("Item" + std::to_string(i), n);
        panel = n->AddComponent<SwipePanel>();
        panel->autoInitialize = false;
        n->SetActive(true);
        panel->itemSeparation = 0.5f;
        panel->selectedItemIndex = -1;
        panel->Initialize();
        ASSERT_EQ(PanelX(), -0.75f);
        // Written after Initialize, so the panel is not moved to centre this item; only the choice
        // made in the next frame is tested. Item 2 is 0.75 away and loses to the tied pair, of
        // which index 0 wins. Item 1 is part of the tie and stays.
        panel->selectedItemIndex = c.selectedBefore;
        world->Step();
        EXPECT_EQ(panel->selectedItemIndex, c.expected);
        // This query ignores the selection: it names item 0 even in the case where item 1 stays
        // selected.
        EXPECT_EQ(panel->GetClosestItemToCenter(), Item(0));
    }
}

// The looks run from scale 1 and alpha 1 at the centre to scale 0.5 and alpha 0.35 at one
// separation or more. Item 0 at distance 0.5 is halfway: 1 - 0.5 * 0.5 = 0.75 and 1 - 0.5 * 0.65 =
// 0.675. The z scale and the red channel must stay as they were.
TEST_F(SwipePanelTest, ItemsScaleAndFadeWithTheirDistanceFromTheCentre) {
    MakePanel({.items = 4, .separation = 1.0f, .sprites = true});
    SetPanelXAndStep(-0.5f);  // items at 0.5, 1.5, ...
    panel->Stop();
    struct Case {
        int item;
        float scale;
        float alpha;
    };
    // t = clamp(d / separation): 0.5 -> halfway, 1.5 -> fully unselected
    for (const Case c : {Case{0, 0.75f, 0.675f}, Case{1, 0.5f, 0.35f}, Case{3, 0.5f, 0.35f}}) {
        SCOPED_TRACE(c.item);
        EXPECT_FLOAT_EQ(Item(c.item)->localScale().x, c.scale);
        EXPECT_FLOAT_EQ(Item(c.item)->localScale().y, c.scale);
        EXPECT_FLOAT_EQ(Item(c.item)->localScale().z, 1.0f);
        const Color col = Item(c.item)->GetComponent<SpriteRenderer>()->color;
        EXPECT_FLOAT_EQ(col.a, c.alpha);
        EXPECT_EQ(col.r, 1.0f);
    }
    // Equal looks leave scale and colour alone.
    panel->unselectedScale = panel->selectedScale;
    panel->unselectedAlpha = panel->selectedAlpha;
    // A scale of 3 belongs to neither look, so it outlives the step only if the panel writes no
    // scale at all.
    Item(1)->SetLocalScale({3, 3, 3});
    Item(1)->GetComponent<SpriteRenderer>()->color = Color{1, 0, 0, 1};
    world->Step();
    EXPECT_EQ(Item(1)->localScale().x, 3.0f);
    EXPECT_EQ(Item(1)->GetComponent<SpriteRenderer>()->color.g, 0.0f);
}

// The limit is 0.24 in either direction and is itself still a tap: 0.24 clicks, 0.25 does not. A
// finger that stops a fast fling is meant to halt the panel, not to click what happens to lie
// under it.
TEST_F(SwipePanelTest, ATapAfterAFlingClicksOnlyWhenTheInterruptedSpeedWasSmall) {
    struct Case {
        float flingSpeed;
        bool clicks;
    };
    for (const Case c : {Case{0.5f, false}, Case{-0.5f, false}, Case{0.25f, false},
                         Case{0.24f, true}, Case{-0.2f, true}, Case{0.0f, true}}) {
        SCOPED_TRACE(c.flingSpeed);
        TearDown();
        SetUp();
        log.clear();
        MakePanel({.items = 3});
        log.clear();
        // Stands in for a running fling. Down must zero the speed at once, yet Up still has to
        // judge the speed it interrupted; after Up, lastSpeed is cleared so that it can't spoil
        // the next tap.
        panel->speed = c.flingSpeed;
        Event(TouchAreaEventType::Down, {0, 0});
        EXPECT_EQ(panel->speed, 0.0f);
        Event(TouchAreaEventType::Up, {0, 0});
        EXPECT_EQ(Count("Item0:Click"), c.clicks ? 1 : 0);
        EXPECT_EQ(Count("Clicked:Item0"), c.clicks ? 1 : 0);
        EXPECT_EQ(panel->lastSpeed, 0.0f);
    }
}

TEST_F(SwipePanelTest, OnlyAShortTotalDragCountsAsATap) {
    struct Case {
        std::vector<float> moves;  // finger x after the down at 0
        float upAt;
        bool clicks;
    };
    const Case cases[] = {
        {{}, 0.0f, true},
        {{0.11f, 0.0f}, 0.0f, true},  // 0.22 in all, under the threshold of 0.24
        {{0.15f}, 0.15f, true},       // a release without a step adds nothing
        {{0.2f, 0.0f}, 0.0f, false},  // 0.4 in all although the finger came back
        {{0.1f, -0.1f}, 0.0f, false},
        {{}, 0.3f, false},  // no move event: the release is one step
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        TearDown();
        SetUp();
        MakePanel({.items = 3});
        log.clear();
        Event(TouchAreaEventType::Down, {0, 0});
        for (float x : c.moves) Event(TouchAreaEventType::Move, {x, 0});
        Event(TouchAreaEventType::Up, {c.upAt, 0});
        EXPECT_EQ(Count("Item0:Click"), c.clicks ? 1 : 0);
        EXPECT_FALSE(panel->IsSnapping());  // never a scroll to another item either
    }
}

TEST_F(SwipePanelTest, ReleaseFlingsWithThreeQuartersOfTheLastStepUpToTheMaximum) {
    struct Case {
        TouchAreaEventType release;
        std::vector<float> moves;
        float releaseAt;
        float speed;
    };
    using T = TouchAreaEventType;
    // The speed is 0.75 times the last step that wasn't zero. In the first row the steps are 0.2,
    // 0.4, 0 and 0, so 0.4 * 0.75 = 0.3. In the row with 20 the result would be 15 and is cut to
    // 10; the last row is cut the same way with its sign kept.
    const Case cases[] = {
        {T::Up, {0.2f, 0.6f, 0.6f}, 0.6f, 0.3f},  // the held finger's zero step keeps the inertia
        {T::Exit, {-0.4f}, -0.4f, -0.3f},
        {T::Up, {}, 0.8f, 0.6f},  // no move: the release is the step
        {T::Exit, {}, 0.0f, 0.0f},
        {T::Up, {20.0f}, 20.0f, 10.0f},  // maxSpeed
        {T::Exit, {-40.0f}, -40.0f, -10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        TearDown();
        SetUp();
        MakePanel({.items = 24, .selectedItemIndex = 12});
        Event(T::Down, {0, 0});
        for (float x : c.moves) Event(T::Move, {x, 0});
        Event(c.release, {c.releaseAt, 0});
        EXPECT_FALSE(panel->touching);
        EXPECT_FLOAT_EQ(panel->speed, c.speed);
        // The stored inertia is used up by the release, so the next gesture starts without it.
        EXPECT_EQ(panel->inertiaSpeed, 0.0f);
    }
}

TEST_F(SwipePanelTest, AnExitNeverCountsAsATap) {
    MakePanel({.items = 3, .selectedItemIndex = 1});
    log.clear();
    Event(TouchAreaEventType::Down, {0, 0});
    Event(TouchAreaEventType::Exit, {0, 0});
    // Item 2 stands at x 1, where an Up would scroll to it, just as an Up at 0 would click the
    // selected item 1. Leaving the area does neither.
    Event(TouchAreaEventType::Down, {1, 0});
    Event(TouchAreaEventType::Exit, {1, 0});
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(panel->IsSnapping());
}

// Speed is in units a frame. Friction takes 2 / 60 = 0.033 off before the panel moves, so a start
// of 0.1 moves it by about 0.067 in the first frame and is used up after about three.
TEST_F(SwipePanelTest, AFlingSlowsByTwoUnitsPerSecondAndNeverReverses) {
    for (float start : {0.1f, -0.1f}) {
        SCOPED_TRACE(start);
        TearDown();
        SetUp();
        MakePanel({.items = 24, .selectedItemIndex = 12});
        panel->speed = start;
        float x = PanelX();
        world->Step();
        EXPECT_NEAR(PanelX() - x, start - std::copysign(2 * DT, start), 1e-6f);
        EXPECT_NEAR(panel->speed, start - std::copysign(2 * DT, start), 1e-6f);
        for (int i = 0; i < 10; ++i) {
            x = PanelX();
            world->Step();
            // Looked at before the direction check, since the frame in which the fling ends may
            // not move the panel by the fling at all.
            if (panel->speed == 0.0f) break;
            EXPECT_GT((PanelX() - x) * start, 0.0f);  // same direction as the fling
        }
        EXPECT_EQ(panel->speed, 0.0f);
        // Once the fling has ended, a snap centres an item; these frames give it time to finish.
        Frames(40);
        EXPECT_TRUE(panel->IsStopped());
    }
}

// The end item starts at the centre, so the first step of 0.3 is still taken inside the bounds and
// is not checked. Each later step must move the panel by more than a quarter and at most about
// half of the finger's 0.3, that is between 0.075 and 0.15.
TEST_F(SwipePanelTest, DraggingPastAnEndIsDampedAndTheReleaseSnapsBackToTheEndItem) {
    struct Case {
        float direction;
        int endItem;
    };
    for (const Case c : {Case{1.0f, 0}, Case{-1.0f, 4}}) {
        SCOPED_TRACE(c.endItem);
        TearDown();
        SetUp();
        MakePanel({.items = 5, .selectedItemIndex = c.endItem});
        log.clear();
        Touch(TouchAction::Down, {0, 0});
        float finger = 0.0f;
        for (int i = 0; i < 6; ++i) {
            finger += 0.3f * c.direction;
            const float before = PanelX();
            Touch(TouchAction::Move, {finger, 0});
            const float moved = std::fabs(PanelX() - before);
            if (i > 0) {  // out of bounds from the first step on
                EXPECT_LT(moved, 0.3f * 0.5f + 1e-6f) << i;
                EXPECT_GT(moved, 0.3f * 0.25f) << i;
            }
        }
        EXPECT_TRUE(panel->OutOfBounds());
        Touch(TouchAction::Up, {finger, 0});
        // The release alone would fling the panel on. Out of bounds, one frame later, the speed
        // must be gone and the snap back to the end item under way.
        world->Step();
        EXPECT_EQ(panel->speed, 0.0f);
        EXPECT_TRUE(panel->IsSnapping());
        Frames(31);
        EXPECT_TRUE(panel->IsStopped());
        EXPECT_EQ(panel->GetSelectedItem(), Item(c.endItem));
        EXPECT_EQ(ItemX(c.endItem), 0.0f);
        EXPECT_EQ(Count("Item" + std::to_string(c.endItem) + ":Click"), 0);
    }
}

TEST_F(SwipePanelTest, TappingAnotherItemScrollsItInThenTappingItClicksOnce) {
    MakePanel({.items = 5, .selectedItemIndex = 1});
    log.clear();
    Touch(TouchAction::Down, {2, 0});  // item 3 stands at x = 2
    Touch(TouchAction::Up, {2, 0});
    ASSERT_TRUE(panel->IsSnapping());
    // Rounded, not cut, because the division may come out just under a whole number. The Up's own
    // frame may already count towards the snap, so the test looks at least one frame before the
    // end and then at least one after it.
    const int frames = static_cast<int>(std::lround(panel->tweenDuration / DT));
    Frames(frames - 2);
    EXPECT_GT(std::fabs(ItemX(3)), 0.0f);  // still on its way
    EXPECT_TRUE(panel->IsSnapping());
    Frames(3);
    EXPECT_EQ(ItemX(3), 0.0f);
    EXPECT_TRUE(panel->IsStopped());
    // Item 2 is selected in passing, as it is the nearest to the centre for part of the way. There
    // is no click: a tap on an item that isn't selected only scrolls to it.
    EXPECT_EQ(log, (Log{"Item1:Unselected", "Item2:Selected", "Changed:Item2<-Item1",
                        "Item2:Unselected", "Item3:Selected", "Changed:Item3<-Item2"}));
    log.clear();
    Touch(TouchAction::Down, {0, 0});
    Touch(TouchAction::Up, {0, 0});
    Frames(3);
    // Now that item 3 is selected and at rest, the tap clicks it. The item hears it before the
    // panel's owner does.
    EXPECT_EQ(log, (Log{"Item3:Click", "Clicked:Item3"}));
}

TEST_F(SwipePanelTest, ATouchCancelsASnapAndADisabledPanelIgnoresTouches) {
    MakePanel({.items = 5, .selectedItemIndex = 1});
    panel->SelectItem(3, true);
    Frames(5);
    ASSERT_TRUE(panel->IsSnapping());
    Touch(TouchAction::Down, {0.1f, 0});
    EXPECT_FALSE(panel->IsSnapping());
    // The panel must stay exactly here while the finger is down: no snap may start or resume until
    // the release.
    const float held = PanelX();
    Frames(10);  // finger held still
    EXPECT_EQ(PanelX(), held);
    Touch(TouchAction::Up, {0.1f, 0});

    Frames(40);
    ASSERT_TRUE(panel->IsStopped());
    panel->SetEnabled(false);
    const float x = PanelX();
    Touch(TouchAction::Down, {0, 0});
    Touch(TouchAction::Move, {1, 0});
    Touch(TouchAction::Up, {1, 0});
    Frames(5);
    EXPECT_EQ(PanelX(), x);
    // The disabled panel did not even begin a gesture, so enabling it later would not find a
    // finger held down.
    EXPECT_FALSE(panel->touching);
}

TEST_F(SwipePanelTest, QueriesAndIgnoredArguments) {
    MakePanel({.items = 4, .selectedItemIndex = 2, .position = {0, 0, 0}});
    EXPECT_EQ(panel->GetItemAt(-1), nullptr);
    EXPECT_EQ(panel->GetItemAt(4), nullptr);
    // The typed form looks for the component on the selected item's node and gives null when it
    // has none, as with the sprite renderer below.
    EXPECT_EQ(panel->GetSelectedItem<ItemRecorder>(), Item(2)->GetComponent<ItemRecorder>());
    EXPECT_EQ(panel->GetSelectedItem<SpriteRenderer>(), nullptr);
    EXPECT_EQ(panel->FindItem([](Node* n) { return n->name() == "Item3"; }), Item(3));
    EXPECT_EQ(panel->FindItem<ItemRecorder>([](ItemRecorder* r) { return r != nullptr; }), Item(0));
    EXPECT_EQ(panel->FindItem([](Node*) { return false; }), nullptr);
    EXPECT_FLOAT_EQ(panel->GetDragThreshold(), 0.24f);
    // The panel x that would centre item 0, from wherever the camera stands.
    camera->node()->SetPosition({0.5f, 0, -10});
    // Item 0 stands at -2 and the camera at 0.5, so the panel would have to move 2.5 to the right.
    // The selected item 2, at 0, is then 0.5 from the centre.
    EXPECT_FLOAT_EQ(panel->GetSelectedPositionXFor(Item(0)), PanelX() + 2.0f + 0.5f);
    EXPECT_FLOAT_EQ(panel->GetDistanceToCenter(Item(2)), 0.5f);
    camera->node()->SetPosition({0, 0, -10});
    const float x = PanelX();
    // An index outside the row is ignored with and without animation: no jump, no snap. A valid
    // index without animation, as below, is centred within the call.
    panel->SelectItem(7, true);
    panel->SelectItem(-1, false);
    EXPECT_EQ(PanelX(), x);
    EXPECT_FALSE(panel->IsSnapping());
    panel->SelectItem(0, false);
    EXPECT_EQ(ItemX(0), 0.0f);
}

}  // namespace
