// Touch areas: front-most first, UI blocking by sorting mode, binding, leave notifications,
// the mouse path, edges, the comparer and the registry.
#include <gtest/gtest.h>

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
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "framework/input/ITouchAreaEventListener.h"
#include "framework/input/TapInputModule.h"
#include "framework/input/TouchArea.h"
#include "framework/input/TouchAreaComparer.h"
#include "framework/input/TouchInputManager.h"

using namespace engine;
using namespace Wendor;

namespace {

// The table is indexed by the enum's numeric value, so the names must stay in the order of the
// enumerators; a new event type needs its name here too, or the lookup reads past the end.
const char* TypeName(TouchAreaEventType t) {
    static const char* names[] = {"Down", "Up", "Move", "Enter", "Exit"};
    return names[static_cast<int>(t)];
}

// Logs "<node>:<type>" for every event and handles it unless told not to.
class Recorder : public Component, public ITouchAreaEventListener {
public:
    // The log is held by reference, so the vector must outlive the component that writes to it.
    explicit Recorder(std::vector<std::string>& l, bool h = true) : log(l), handle(h) {}
    void OnAreaTouched(TouchArea*, TouchAreaEventArgs& e) override {
        log.push_back(node()->name() + ":" + TypeName(e.type));
        // Leaving handled false lets the event travel on to the areas behind and keeps the finger
        // from being bound to this one.
        if (handle) e.handled = true;
    }
    std::vector<std::string>& log;
    bool handle;
};

// Builds a small world with a camera, an event system and a touch manager. Input is injected in
// pixels, one world step lets the manager choose an area, and the Recorder on that area's node
// writes to log, so the order of the log entries is what the tests compare.
class TouchInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::SetFixedDelta(1.0f / 60.0f);
        Time::Reset();
        Screen::ReportFrameSize(540, 960);
        Canvas::SetScreenSize({});
        // The position in this list is the layer's rank: a later name is drawn in front, so UI
        // beats Characters and Characters beats Default, whatever the sorting orders are.
        SortingLayers::SetNames({"Default", "Characters", "UI"});
        world = std::make_unique<World>();
        Node* cam = Node::Create("Main Camera");
        cam->SetPosition({0, 0, -10});
        auto* c = cam->AddComponent<Camera>();
        c->orthographicSize = 4.8f;  // 100 px a unit; world (0, 0) at pixel (270, 480)
        c->isMainCamera = true;
        Node* es = Node::Create("EventSystem");
        es->AddComponent<EventSystem>();
        es->AddComponent<TapInputModule>();
        manager = Node::Create("TouchInputManager")->AddComponent<TouchInputManager>();
    }
    // The table tests call TearDown and SetUp by hand between their cases, so this must put back
    // the global settings that SetUp changed. It leaves log alone, which is why those loops clear
    // it themselves.
    void TearDown() override {
        // The world goes here and not in the destructor: log is declared after world and so is
        // destroyed before it, while the recorders still refer to it.
        world.reset();
        SortingLayers::SetNames({});
        Time::SetFixedDelta(0.0f);
    }

    // A 1 x 1 area at a world point, drawn by a sprite on a layer (or with no drawing info).
    TouchArea* Area(const std::string& name, Vec2 at, const char* layer = "Characters",
                    int order = 0, bool handles = true) {
        Node* n = Node::Create(name);
        n->SetPosition({at.x, at.y, 0});
        // A null layer leaves the node without a SpriteRenderer, so the area has neither a layer
        // nor an order to be sorted by.
        if (layer) {
            auto* s = n->AddComponent<SpriteRenderer>();
            s->SetSortingLayerName(layer);
            s->sortingOrder = order;
        }
        n->AddComponent<Recorder>(log, handles);
        return n->AddComponent<TouchArea>();
    }
    // A UI image covering the screen centre (world -1..1 x -1..1) on a canvas layer.
    void UiBlock(const char* layer, int order = 0) {
        Node* c = Node::Create("Canvas");
        auto* canvas = c->AddComponent<Canvas>();
        canvas->sortingLayerName = layer;
        canvas->sortingOrder = order;
        canvas->UpdateLayout();
        Node* img = Node::Create("Panel", c);
        RectTransform::Of(img)->SetSizeDelta({200, 200});
        img->AddComponent<Image>();
    }
    // Must agree with the camera in SetUp: a size of 4.8 shows 9.6 units over 960 pixels, so 960 /
    // 9.6 = 100 pixels a unit. World (2, 0) becomes pixel (470, 480). Changing the frame size or
    // orthographicSize means changing these numbers.
    static Vec2 Px(Vec2 world) { return {270 + world.x * 100, 480 + world.y * 100}; }
    void Touch(TouchAction a, Vec2 world) {
        Input::InjectTouch(0, Px(world), a);
        // Running one frame per call lets the manager see a single phase at a time. The parameter
        // hides the member of the same name, hence this->.
        this->world->Step();
    }
    void Warm() { world->Step(); }  // areas register on their first frame

    std::unique_ptr<World> world;
    // Points at a component that lives in world, so it is valid only between SetUp and TearDown.
    TouchInputManager* manager = nullptr;
    std::vector<std::string> log;
};

// The areas are 1 unit wide: Character spans x -0.5 to 0.5 and Microphone 1.5 to 2.5. The finger
// at (1, 0) is over neither and at (2, 0) over Microphone, yet Character receives the whole
// sequence because it handled the Down.
TEST_F(TouchInputTest, ATouchStaysBoundToTheAreaItBeganOn) {
    Area("Character", {0, 0});
    Area("Microphone", {2, 0});
    Warm();
    Touch(TouchAction::Down, {0, 0});
    Touch(TouchAction::Move, {1, 0});
    Touch(TouchAction::Move, {2, 0});  // over the microphone now
    // No input is injected for this frame; the finger that is still down produces the third Move
    // in the expected log.
    world->Step();                     // stationary
    Touch(TouchAction::Up, {2, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"Character:Down", "Character:Move", "Character:Move",
                                             "Character:Move", "Character:Up"}));
    EXPECT_EQ(manager->lastTouchedTouchArea(), nullptr);

    // Without bindings the finger reaches what it is over.
    log.clear();
    // With bindings off, the Move is matched against what lies under the finger. The area being
    // entered hears Enter before the one being left hears Exit, and the log comparison fixes that
    // order.
    manager->touchBindingsEnabled = false;
    Touch(TouchAction::Down, {0, 0});
    Touch(TouchAction::Move, {2, 0});
    EXPECT_EQ(log,
              (std::vector<std::string>{"Character:Down", "Microphone:Enter", "Character:Exit"}));
}

// Puts an area under a UI panel and checks whether the Down gets through. When orders are
// compared, the layer decides first: Characters with order 9 still loses to UI with order 0. On
// the same layer the area needs a strictly higher order, so 0 against 0 is blocked and 1 against 0
// gets through.
TEST_F(TouchInputTest, UiElementsBlockAreasByTheirSortingMode) {
    struct Case {
        TouchArea::SortingMode mode;
        const char* areaLayer;
        int areaOrder;
        const char* uiLayer;
        bool gets;
    };
    using M = TouchArea::SortingMode;
    const Case cases[] = {
        {M::AlwaysBehindUiObjects, "UI", 5, "Default", false},
        {M::AlwaysInFrontOfUiObjects, "Default", 0, "UI", true},
        {M::CompareOrderWithUiObjects, "UI", 0, "Characters", true},
        {M::CompareOrderWithUiObjects, "Characters", 9, "UI", false},
        {M::CompareOrderWithUiObjects, "UI", 0, "UI", false},  // equal ranks: not in front
        {M::CompareOrderWithUiObjects, "UI", 1, "UI", true},
    };
    for (const Case& c : cases) {
        // Rebuilding the world by hand keeps the canvas and area of one case out of the next. The
        // framework's own SetUp precedes the first case and its TearDown follows the last.
        TearDown();
        SetUp();
        UiBlock(c.uiLayer);
        TouchArea* a = Area("Area", {0, 0}, c.areaLayer, c.areaOrder);
        a->sortingMode = c.mode;
        Warm();
        Touch(TouchAction::Down, {0, 0});
        EXPECT_EQ(log.size(), c.gets ? 1u : 0u) << static_cast<int>(c.mode) << " " << c.areaLayer
                                                << "/" << c.areaOrder << " vs " << c.uiLayer;
        // Outside the UI element nothing blocks it.
        log.clear();
        // Ends the first touch before the area moves, so that the next Down starts a new one.
        Touch(TouchAction::Up, {0, 0});
        // The panel reaches no further than 1 unit from the centre, so at (3, 3) the area must
        // receive the touch in every sorting mode.
        a->node()->SetPosition({3, 3, 0});
        log.clear();
        Touch(TouchAction::Down, {3, 3});
        EXPECT_EQ(log, (std::vector<std::string>{"Area:Down"}));
        Touch(TouchAction::Up, {3, 3});
        log.clear();
    }
}

// A spans -0.5 to 0.5 and B -0.3 to 0.7 on both axes, so the touch at (0.1, 0.1) lies in both. The
// recorders handle the event, so the log holds just the area that was tried first.
TEST_F(TouchInputTest, OverlappingAreasAreTriedFrontMostFirst) {
    struct Case {
        const char* layerA;
        int orderA;
        const char* layerB;
        int orderB;
        const char* winner;
    };
    const Case cases[] = {
        {"UI", 0, "Characters", 10, "A"},
        {"Characters", 1, "Characters", 2, "B"},
        {nullptr, 0, "Default", -5, "B"},  // no drawing information: tried last
        {"Default", 0, nullptr, 0, "A"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Area("A", {0, 0}, c.layerA, c.orderA);
        Area("B", {0.2f, 0.2f}, c.layerB, c.orderB);
        Warm();
        Touch(TouchAction::Down, {0.1f, 0.1f});
        EXPECT_EQ(log, (std::vector<std::string>{std::string(c.winner) + ":Down"}))
            << (c.layerA ? c.layerA : "-") << "/" << c.orderA << " vs "
            << (c.layerB ? c.layerB : "-") << "/" << c.orderB;
        log.clear();
    }
}

// Neither area takes the Down, so it reaches both, front first, and no binding is made. The
// following Move therefore arrives as Enter instead of Move, again on both.
TEST_F(TouchInputTest, AnUnhandledEventGoesOnToTheAreasBehindAndBindsNothing) {
    Area("Front", {0, 0}, "UI", 0, /*handles=*/false);
    Area("Back", {0, 0}, "Default", 0, /*handles=*/false);
    Warm();
    Touch(TouchAction::Down, {0, 0});
    Touch(TouchAction::Move, {0.1f, 0});
    EXPECT_EQ(log,
              (std::vector<std::string>{"Front:Down", "Back:Down", "Front:Enter", "Back:Enter"}));
    EXPECT_EQ(manager->lastTouchedTouchArea(), nullptr);
}

// Listeners on OnTouched see a touch before the areas do. When one handles the Move, the bound
// area gets an Exit in its place and loses the binding, so the second swallowed Move finds nobody
// left to notify. The listener itself runs for the Down and both Moves, which makes 3.
TEST_F(TouchInputTest, ARawListenerThatHandlesAMoveEndsTheBindingWithOneExit) {
    TouchArea* a = Area("Character", {0, 0});
    Warm();
    bool swallow = false;
    int raw = 0;
    manager->OnTouched.Add([&](TouchEventArgs& e) {
        ++raw;
        // The flag is still off during the Down, so that a binding exists for the swallowed Move
        // to end.
        if (swallow && e.phase == TouchPhase::Moved) e.handled = true;
    });
    Touch(TouchAction::Down, {0, 0});
    EXPECT_EQ(manager->lastTouchedTouchArea(), a);
    swallow = true;
    Touch(TouchAction::Move, {0.1f, 0});
    Touch(TouchAction::Move, {0.2f, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"Character:Down", "Character:Exit"}));
    EXPECT_EQ(manager->lastTouchedTouchArea(), nullptr);
    EXPECT_EQ(raw, 3);
}

// A mouse press reports Down and Move within one step, unlike a finger, whose Down comes alone.
// The release adds a single Up, so the log ends with 2 + 1 = 3 entries.
TEST_F(TouchInputTest, AMousePressGivesDownAndMoveInItsFrame) {
    Area("Character", {0, 0});
    Warm();
    Input::InjectMouseButton(0, true, Px({0, 0}));
    world->Step();
    EXPECT_EQ(log, (std::vector<std::string>{"Character:Down", "Character:Move"}));
    Input::InjectMouseButton(0, false, Px({0, 0}));
    world->Step();
    EXPECT_EQ(log.back(), "Character:Up");
    EXPECT_EQ(log.size(), 3u);
}

// Both fingers go down in the same frame, each over an area of its own; the second one must leave
// no entry for B.
TEST_F(TouchInputTest, OnlyTheFirstFingerCounts) {
    Area("A", {0, 0});
    Area("B", {2, 0});
    Warm();
    Input::InjectTouch(0, Px({0, 0}), TouchAction::Down);
    Input::InjectTouch(1, Px({2, 0}), TouchAction::Down);
    world->Step();
    EXPECT_EQ(log, (std::vector<std::string>{"A:Down"}));
}

// The node's scale applies to both offset and size: the centre is (1 + 0.5 * 2, 1) = (2, 1) and
// the extent (1 * 2, 0.5 * 4) = (2, 2). With half-open ranges, two areas that share an edge do not
// both contain a point on it. IsTouchingMe needs no registration, so no frame is run.
TEST_F(TouchInputTest, EdgesLeftAndBottomAreInsideRightAndTopOutside) {
    Node* n = Node::Create("Area");
    n->SetPosition({1, 1, 0});
    n->SetLocalScale({2, 4, 1});
    auto* a = n->AddComponent<TouchArea>();
    a->offset = {0.5f, 0};
    a->size = {1, 0.5f};
    // x from 1 + 1 - 1 = 1 to 3; y from 1 - 1 = 0 to 2.
    struct Case {
        float x, y;
        bool inside;
    };
    const Case cases[] = {{1, 0, true},       {2.999f, 1.999f, true}, {3, 1, false}, {2, 2, false},
                          {0.999f, 1, false}, {2, -0.001f, false},    {2, 1, true}};
    for (const Case& c : cases) EXPECT_EQ(a->IsTouchingMe(c.x, c.y), c.inside) << c.x << "," << c.y;
}

// A key is an optional layer and an optional order; a negative result puts the first key in front.
// Layers are compared first, and a missing value ranks behind a present one: on layer 1, no order
// loses even to -100, and no layer with order 5 loses to layer 0 with no order.
TEST(TouchAreaComparerTable, RanksLayersThenOrdersWithNoneBehind) {
    using K = TouchAreaComparer::Key;
    struct Case {
        K a, b;
        int sign;
    };
    const Case cases[] = {
        {{2, 0}, {1, 9}, -1},    {{1, 9}, {2, 0}, 1},   {{1, 3}, {1, 2}, -1},
        {{1, {}}, {1, -100}, 1}, {{{}, 5}, {0, {}}, 1}, {{{}, {}}, {{}, {}}, 0},
        {{{}, 2}, {{}, 1}, -1},  // no layers: equal there, so the order decides
        {{1, 1}, {1, 1}, 0},
    };
    for (const Case& c : cases) {
        const int r = TouchAreaComparer::Compare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so the test fixes its sign and not its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
}

// The sorting values are worked out when asked for, so changes show without a frame in between.
// The two overrides act separately: the order 7 applies at once, while the layer stays the
// sprite's until a name is set.
TEST_F(TouchInputTest, OverrideSortingReplacesTheSpritesDrawingOrder) {
    TouchArea* a = Area("A", {0, 0}, "Default", 3);
    EXPECT_EQ(a->GetSortingLayerValue(), SortingLayers::IndexOf("Default"));
    EXPECT_EQ(a->GetSortingOrder(), 3);
    a->overrideSorting = true;
    a->sortingOrder = 7;
    EXPECT_EQ(a->GetSortingLayerValue(), SortingLayers::IndexOf("Default"));  // no name: sprite's
    EXPECT_EQ(a->GetSortingOrder(), 7);
    a->sortingLayerName = "UI";
    EXPECT_EQ(a->GetSortingLayerValue(), SortingLayers::IndexOf("UI"));

    // An area on a UI rectangle takes its canvas's layer and order.
    Node* c = Node::Create("Canvas");
    auto* canvas = c->AddComponent<Canvas>();
    canvas->sortingLayerName = "UI";
    canvas->sortingOrder = 4;
    Node* r = Node::Create("Rect", c);
    // The result is dropped on purpose: the call is there to make the node a UI rectangle before
    // the area looks for its canvas.
    RectTransform::Of(r);
    auto* ui = r->AddComponent<TouchArea>();
    EXPECT_EQ(ui->GetSortingLayerValue(), SortingLayers::IndexOf("UI"));
    EXPECT_EQ(ui->GetSortingOrder(), 4);
    // With neither sprite nor canvas there is no layer value at all, which is the case the
    // comparer ranks last.
    EXPECT_EQ(Area("Bare", {0, 0}, nullptr)->GetSortingLayerValue(), std::nullopt);
}

// Registers areas by hand on top of the registration they do themselves on their first frame, so
// repeats must not use up slots.
TEST_F(TouchInputTest, TheRegistryIgnoresRepeatsRefusesTheHundredAndFirstAndSkipsTheDestroyed) {
    TouchArea* a = Area("A", {0, 0});
    Warm();
    EXPECT_EQ(manager->touchAreaCount(), 1);
    manager->RegisterTouchArea(a);
    EXPECT_EQ(manager->touchAreaCount(), 1);
    // A already holds one slot and the loop offers MAX_TOUCH_AREAS + 4 more, 5 beyond the limit.
    // They sit at (50, 50), far from the touch that follows.
    for (int i = 1; i < TouchInputManager::MAX_TOUCH_AREAS + 5; ++i)
        manager->RegisterTouchArea(Area("X" + std::to_string(i), {50, 50}));
    EXPECT_EQ(manager->touchAreaCount(), TouchInputManager::MAX_TOUCH_AREAS);

    // Created while the registry is full and placed where A was: if it had been given a slot, the
    // touch below would log Behind:Down.
    Area("Behind", {0, 0}, "Default");
    world->DestroyImmediate(a->node());
    world->Step();
    Touch(TouchAction::Down, {0, 0});  // the destroyed area is skipped; the new one is refused
    EXPECT_TRUE(log.empty());
}

// The plain query matches the exact node that was hit, so the canvas under the panel does not
// count; the descendant query also accepts a hit on a child. The overload without a position
// answers from the hit found once for the frame.
TEST_F(TouchInputTest, TapInputModuleReportsTheNodeUnderThePointer) {
    UiBlock("UI", 2);
    Warm();
    TapInputModule* m = TapInputModule::GetInstance();
    ASSERT_NE(m, nullptr);
    Node* panel = world->FindNode("Canvas/Panel");
    Node* canvas = world->FindNode("Canvas");
    const Vec2 centre = Px({0, 0});
    EXPECT_TRUE(m->IsPointerJustOverNode(panel, centre));
    EXPECT_FALSE(m->IsPointerJustOverNode(canvas, centre));
    EXPECT_TRUE(m->IsPointerJustOverNodeOrDescendant(canvas, centre));
    EXPECT_FALSE(m->IsPointerJustOverNodeOrDescendant(canvas, Px({3, 3})));
    const auto hit = m->GetPointerRaycast(centre);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->sortingLayer, SortingLayers::IndexOf("UI"));
    EXPECT_EQ(hit->sortingOrder, 2);

    // Without a position: the finger's hit, kept for the frame.
    Input::InjectTouch(0, centre, TouchAction::Down);
    // The injected finger has a hit to report once a frame has processed it.
    world->Step();
    EXPECT_TRUE(m->IsPointerJustOverNode(panel));
    panel->SetActive(false);
    EXPECT_TRUE(m->IsPointerJustOverNode(panel));  // cached until the next frame
    world->Step();
    EXPECT_FALSE(m->IsPointerJustOverNode(panel));
}

}  // namespace

#include "engine/assets/ComponentRegistry.h"

namespace {

// Scenes refer to components and fields by their text names, so renaming one in code has to fail
// here. Just the names are checked, not the types or default values.
TEST(TouchRegistration, ScenesCanAuthorTheTouchComponents) {
    for (const char* name : {"TouchArea", "TouchInputManager", "TapInputModule"})
        EXPECT_NE(engine::ComponentRegistry::Find(name), nullptr) << name;
    const auto* area = engine::ComponentRegistry::Find("TouchArea");
    // The field checks below read through this pointer, so the test must stop here if the lookup
    // failed.
    ASSERT_NE(area, nullptr);
    for (const char* field : {"offset", "size", "sortingMode", "overrideSorting",
                              "sortingLayerName", "sortingOrder", "additionalListeners"})
        EXPECT_TRUE(area->HasField(field)) << field;
}

}  // namespace

namespace {

TEST_F(TouchInputTest, AnAreaOnAUiRectangleIsHitWhereTheRectangleIsDrawn) {
    // A 200 x 200 panel at the screen centre (world -1..1), the area as large as the panel; a
    // scaled panel takes its area along.
    struct Case {
        Vec2 touchWorld;
        float panelScale;
        bool hit;
    };
    // On a UI rectangle the area's size is in the rectangle's own units: 200 is 2 world units
    // here, so 1 to each side. At scale 1 a touch at x 0.95 hits and 1.05 misses; at scale 2 the
    // half width grows to 2, so 1.5 hits and 2.05 misses.
    const Case cases[] = {
        {{0.0f, 0.0f}, 1.0f, true},  {{0.95f, -0.95f}, 1.0f, true}, {{1.05f, 0.0f}, 1.0f, false},
        {{0.0f, 1.5f}, 1.0f, false}, {{1.5f, 1.5f}, 2.0f, true},    {{2.05f, 0.0f}, 2.0f, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Node* canvasNode = Node::Create("Canvas");
        canvasNode->AddComponent<Canvas>()->UpdateLayout();
        Node* panel = Node::Create("Panel", canvasNode);
        RectTransform::Of(panel)->SetSizeDelta({200, 200});
        panel->SetLocalScale({c.panelScale, c.panelScale, 1.0f});
        panel->AddComponent<Recorder>(log);
        auto* area = panel->AddComponent<TouchArea>();
        area->size = {200, 200};
        // Takes UI blocking out of the test, so that the result depends on the geometry alone.
        area->sortingMode = TouchArea::SortingMode::AlwaysInFrontOfUiObjects;
        Warm();
        Touch(TouchAction::Down, c.touchWorld);
        Touch(TouchAction::Up, c.touchWorld);
        EXPECT_EQ(!log.empty(), c.hit)
            << c.touchWorld.x << ", " << c.touchWorld.y << " at scale " << c.panelScale;
        log.clear();
    }
}

// The module added last becomes the instance. Disabling it must bring back the one from SetUp if
// that still exists, and otherwise leave no instance; the loop runs both cases.
TEST_F(TouchInputTest, DisablingAModuleHandsBackOnlyToAnOlderOneThatStillExists) {
    for (const bool destroyOlder : {true, false}) {
        TearDown();
        SetUp();
        TapInputModule* older = TapInputModule::GetInstance();
        ASSERT_NE(older, nullptr);
        Node* second = Node::Create("EventSystem2");
        second->AddComponent<EventSystem>();
        auto* newer = second->AddComponent<TapInputModule>();
        ASSERT_EQ(TapInputModule::GetInstance(), newer);
        // The order matters: the older module has to be gone before the newer one looks for
        // somebody to hand back to.
        if (destroyOlder) world->DestroyImmediate(older->node());
        newer->SetEnabled(false);  // must not read the destroyed module
        EXPECT_EQ(TapInputModule::GetInstance(), destroyOlder ? nullptr : older);
    }
}

}  // namespace
