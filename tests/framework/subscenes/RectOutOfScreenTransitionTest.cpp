/*
 * Checks a transition that slides a panel in from beyond one screen edge to its authored place.
 * Each case sets an edge, the screen insets and a canvas scale; SetUp builds the canvas, records
 * the panel's bounds and then wakes the slide. One test compares the start and end bounds in
 * screen pixels, the other stops the slide halfway. Insets and the fixed clock are global, so
 * TearDown puts them back.
 */
#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "framework/subscenes/transitions/SubSceneRectOutOfScreenTransition.h"

using engine::Vec2;
using Slide = Wendor::SubSceneRectOutOfScreenTransition;
using Position = Slide::Position;

namespace {

struct SlideCase {
    const char* name;
    Position from;
    engine::ScreenInsets insets;
    float canvasScale;  // screen pixels per canvas unit
};

// A 200 x 100 panel at (10, 20) from the centre of a full-screen canvas, slid by a transition.
class RectOutOfScreenTransitionTest : public ::testing::TestWithParam<SlideCase> {
public:
    void SetUp() override {
        engine::Time::SetFixedDelta(0.125f);
        engine::Time::Reset();
        engine::Screen::SetSimulatedInsets(GetParam().insets);
        engine::Node* canvasNode = engine::Node::Create("Canvas");
        canvasNode->AddComponent<engine::Canvas>();
        auto* scaler = canvasNode->AddComponent<engine::CanvasScaler>();
        scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;
        scaler->scaleFactor = GetParam().canvasScale;
        // Applies the scale factor now, because the panel is measured before the first frame.
        engine::Canvas::ForceUpdateCanvases();
        panel = engine::Node::Create("Panel", canvasNode);
        rt = engine::RectTransform::Of(panel);
        rt->SetSizeDelta({200, 100});
        rt->SetAnchoredPosition({10, 20});
        // Taken before the slide exists, so it is the authored place that both tests compare with.
        // At scale 1 the bounds are 200 x 100 pixels, at scale 2 they are 400 x 200.
        initialBounds = rt->WorldBounds();

        engine::Node* host = engine::Node::Create("Screen");
        // Inactive until the fields are set, so the slide wakes with its target, its edges and its
        // own 0.5 s duration.
        host->SetActive(false);
        slide = host->AddComponent<Slide>();
        slide->target = panel;
        slide->sharedForDuration = false;
        slide->durationValue = 0.5f;
        slide->srcPosition = GetParam().from;
        slide->dstPosition = Position::Initial;
        host->SetActive(true);
        world.Step();
    }
    void TearDown() override {
        engine::Screen::SetSimulatedInsets({});
        engine::Time::SetFixedDelta(0.0f);
    }
    engine::World world;
    engine::Node* panel = nullptr;
    engine::RectTransform* rt = nullptr;
    Slide* slide = nullptr;
    engine::Rect initialBounds;
};

constexpr float EPS = 0.01f;

}  // namespace

TEST_P(RectOutOfScreenTransitionTest, StartsJustOutsideTheSafeAreaAndEndsWhereItWasAuthored) {
    const SlideCase c = GetParam();
    const auto W = static_cast<float>(engine::Screen::width());
    const auto H = static_cast<float>(engine::Screen::height());
    // Run puts the panel at its starting place at once; the bounds are read before any frame.
    slide->Run();
    const engine::Rect start = rt->WorldBounds();  // screen pixels
    EXPECT_NEAR(start.width, initialBounds.width, EPS) << "moving keeps the size";
    switch (c.from) {
        case Position::OutsideScreenUp:
            // The inset counts in screen pixels whatever the canvas scale: a top inset of 60
            // starts the panel at H + 60, which at scale 2 is 30 canvas units past the edge.
            EXPECT_NEAR(start.y, H + static_cast<float>(c.insets.top), EPS);
            EXPECT_NEAR(start.x, initialBounds.x, EPS);
            break;
        case Position::OutsideScreenDown:
            // Downwards the top edge of the panel counts: with a bottom inset of 40 it starts at
            // -40.
            EXPECT_NEAR(start.yMax(), -static_cast<float>(c.insets.bottom), EPS);
            EXPECT_NEAR(start.x, initialBounds.x, EPS);
            break;
        case Position::OutsideScreenLeft:
            // Sideways the panel starts flush with the screen edge; the top and bottom insets of
            // these cases must not shift it.
            EXPECT_NEAR(start.xMax(), 0.0f, EPS);
            EXPECT_NEAR(start.y, initialBounds.y, EPS);
            break;
        case Position::OutsideScreenRight:
            EXPECT_NEAR(start.x, W, EPS);
            EXPECT_NEAR(start.y, initialBounds.y, EPS);
            break;
        default:
            FAIL();
    }
    // Eight frames are 1 s, twice the duration, so the slide is certainly over.
    for (int i = 0; i < 8; ++i) world.Step();
    EXPECT_FALSE(engine::Tween::IsTweening(slide->TweenId()));
    const engine::Rect end = rt->WorldBounds();
    EXPECT_NEAR(end.x, initialBounds.x, EPS);
    EXPECT_NEAR(end.y, initialBounds.y, EPS);
    // Equal pixels are not enough: anchors, pivot and anchored position must have their authored
    // values again, or a later layout change would move the panel differently.
    EXPECT_EQ(rt->anchorMin(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(rt->pivot(), (Vec2{0.5f, 0.5f}));
    EXPECT_NEAR(rt->anchoredPosition().x, 10.0f, EPS);
    EXPECT_NEAR(rt->anchoredPosition().y, 20.0f, EPS);
}

TEST_P(RectOutOfScreenTransitionTest, RunsOnRealTimeAndCancelStopsIt) {
    // With game time stopped, any movement below has to come from unscaled time.
    engine::Time::setTimeScale(0.0f);
    slide->Run();
    world.Step();
    world.Step();
    // Two frames are 0.25 s of the 0.5 s, so the panel is neither at its start nor at its end.
    const engine::Rect mid = rt->WorldBounds();
    EXPECT_TRUE(mid.x != initialBounds.x || mid.y != initialBounds.y) << "still on its way";
    EXPECT_TRUE(engine::Tween::IsTweening(slide->TweenId()));
    slide->Cancel();
    EXPECT_FALSE(engine::Tween::IsTweening(slide->TweenId()));
    world.Step();
    // Cancel leaves the panel where it was, without jumping to the end or back to the start.
    EXPECT_EQ(rt->WorldBounds().x, mid.x);
    EXPECT_EQ(rt->WorldBounds().y, mid.y);
    // TearDown does not restore the time scale, so the test does it itself.
    engine::Time::setTimeScale(1.0f);
}

// The notch case runs at scales 1 and 2 to catch a mix-up of pixels and canvas units, and Left and
// Right carry insets that must have no effect.
INSTANTIATE_TEST_SUITE_P(
    Positions, RectOutOfScreenTransitionTest,
    ::testing::Values(SlideCase{"UpNoNotch", Position::OutsideScreenUp, {}, 1.0f},
                      SlideCase{"UpTopNotch", Position::OutsideScreenUp, {60, 0, 0, 0}, 1.0f},
                      SlideCase{
                          "UpTopNotchScaledCanvas", Position::OutsideScreenUp, {60, 0, 0, 0}, 2.0f},
                      SlideCase{"DownGestureBar", Position::OutsideScreenDown, {0, 40, 0, 0}, 1.0f},
                      SlideCase{"Left", Position::OutsideScreenLeft, {60, 40, 0, 0}, 1.0f},
                      SlideCase{"Right", Position::OutsideScreenRight, {60, 40, 0, 0}, 2.0f}),
    [](const auto& param) { return std::string(param.param.name); });
