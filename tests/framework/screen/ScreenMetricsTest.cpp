// Screen metrics: optimal resolutions, unsafe areas in world units with a simulated notch, and
// the pixel / dp / world-unit conversions.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <SDL.h>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "framework/screen/ScreenManager.h"
#include "framework/screen/ScreenUtils.h"

using namespace engine;
using namespace Wendor;

namespace {

// Each test gets a fresh World whose main camera has an orthographicSize of 5, half the view
// height, so the screen is 10 world units high. The unit values expected further down rest on
// that.
class ScreenMetricsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        world = std::make_unique<World>();
        Node* n = Node::Create("Main Camera");
        n->SetPosition({0, 0, -10});
        camera = n->AddComponent<Camera>();
        camera->orthographicSize = 5.0f;
        camera->isMainCamera = true;
    }
    void TearDown() override {
        // Screen keeps its state in statics that outlive the world. Without these resets a
        // simulated notch, a density or a lowered resolution would carry over into the next test.
        world.reset();
        Screen::SetSimulatedInsets({});
        Screen::SetDpi(0.0f);
        Screen::ReportFullScreen(false);
        Screen::ReportFrameSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    }
    // A manager made on a screen of w x h pixels.
    ScreenManager* Make(int w, int h, bool resize = true, int targetHeight = 1080) {
        // The frame size is reported before the manager exists, because the manager takes it as
        // the native size and keeps it after lowering the resolution.
        Screen::ReportFrameSize(w, h);
        Node* n = Node::Create("App");
        // The node is inactive while the fields are set, so the manager's creation code already
        // sees resize and targetHeightPx. On an active node it would start with the default
        // values.
        n->SetActive(false);
        auto* m = n->AddComponent<ScreenManager>();
        m->resize = resize;
        m->targetHeightPx = targetHeight;
        n->SetActive(true);  // created now
        return m;
    }
    std::unique_ptr<World> world;
    // Belongs to the world through its node, so it must not be used after world.reset().
    Camera* camera = nullptr;
};

// Uses a real Display, so the lowered resolution can be told apart from the window size. 1080 /
// 3120 x 4 = 1.38 rounds to 1 quarter, which gives 780 high and 1440 x 780 / 3120 = 360 wide.
TEST_F(ScreenMetricsTest, OnADesktopWindowTheRenderingResolutionDropsAndTheWindowStaysAsItIs) {
    DisplayOptions options;
    options.mode = DisplayOptions::Mode::Window;
    options.width = 1440;
    options.height = 3120;
    options.vsync = false;
    Display display(options);
    ASSERT_FALSE(display.isHeadless());
    ASSERT_EQ(Screen::height(), 3120);
    SDL_Window* window = display.window();

    Make(1440, 3120);
    EXPECT_EQ(Screen::width(), 360);
    EXPECT_EQ(Screen::height(), 780);
    // The captured frame shows that the drawn image has the lowered size too, not just the numbers
    // Screen reports.
    const FrameImage frame = display.CaptureFrame();
    EXPECT_EQ(frame.width, 360);
    EXPECT_EQ(frame.height, 780);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 1440);
    EXPECT_EQ(h, 3120);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u) << "never full screen";
    EXPECT_FALSE(Screen::fullScreen());

    // The user resizes the window: the lowered resolution keeps its share of it.
    SDL_SetWindowSize(window, 720, 1560);
    // The new size arrives as an SDL event, so it has to be pumped before Screen is read. The
    // share is a quarter: 720 / 4 = 180 and 1560 / 4 = 390.
    display.PumpEvents();
    EXPECT_EQ(Screen::width(), 180);
    EXPECT_EQ(Screen::height(), 390);

    // Full screen only when asked for, and the rendering resolution is still the one asked.
    Screen::SetResolution(180, 390, true);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_TRUE(Screen::fullScreen());
    EXPECT_EQ(display.width(), 180);
    EXPECT_EQ(display.height(), 390);
}

// The result is target / native x 4, rounded to a whole number of quarters and multiplied by
// native / 4. For 1080 of 2340 that is 1.85, so 2 quarters, 1170. A target of zero or less, or one
// above the native size, gives the native size back.
TEST(ScreenManagerMath, OptimalDimensionsAreQuarterStepsOfTheNativeSize) {
    struct Case {
        int target, native, expected;
    };
    const Case cases[] = {
        {1080, 2340, 1170},  // 1.85 -> 2
        {1080, 1000, 1000},  // not below the native size: unchanged
        {1080, 3120, 780},   // 1.38 -> 1 quarter: 780
        {1080, 2400, 1200},  // 1.8 -> 2
        {0, 2000, 2000},     // no target
        {-5, 2000, 2000},   {2500, 2000, 2000}, {625, 1000, 500},  // 2.5 -> 2 (halves to even)
        {875, 1000, 1000},                                         // 3.5 -> 4
        {1, 1000, 250},  // 0.004 -> 0, kept at one quarter rather than no pixels
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenManager::GetOptimalDimensionPx(c.target, c.native), c.expected)
            << c.target << " of " << c.native;
}

TEST_F(ScreenMetricsTest, HighDensityScreensDropToTheNearestQuarterStep) {
    bool raised = false;
    // Added before Make, since the event is raised while the manager is being created. The event
    // is static and the handler captures locals by reference, so it is removed before this test
    // returns.
    const EventHandle h = ScreenManager::OnSetCameraSize.Add([&](ScreenManager* m, Camera* c) {
        raised = true;
        EXPECT_EQ(c, camera);
        EXPECT_EQ(m->NativeHeightPx(), 3120);
    });
    ScreenManager* m = Make(1440, 3120);
    ScreenManager::OnSetCameraSize.Remove(h);
    EXPECT_TRUE(raised);
    EXPECT_EQ(ScreenManager::instance, m);
    EXPECT_EQ(Screen::height(), 780);
    EXPECT_EQ(Screen::width(), 360);  // nearest(1440 / 3120 x 780)
    EXPECT_FALSE(Screen::fullScreen()) << "the resolution changes, not the mode";
    EXPECT_EQ(m->NativeWidthPx(), 1440);
    EXPECT_EQ(m->NativeHeightPx(), 3120);
    EXPECT_EQ(m->CurrentHeightPx(), 780);
}

// Resizing is on here, but the default target of 1080 is above the 1000 pixel height, so the
// native size stays.
TEST_F(ScreenMetricsTest, ATargetAboveTheScreenChangesNothing) {
    Make(600, 1000);
    EXPECT_EQ(Screen::width(), 600);
    EXPECT_EQ(Screen::height(), 1000);
    EXPECT_FALSE(Screen::fullScreen());
}

// 1080 / 2340 x 4 = 1.85 rounds to 2 quarters, so both sides are halved.
TEST_F(ScreenMetricsTest, A2340PixelScreenDropsTo1170) {
    Make(1080, 2340);
    EXPECT_EQ(Screen::width(), 540);
    EXPECT_EQ(Screen::height(), 1170);
}

TEST_F(ScreenMetricsTest, AWidthTargetKeepsTheCameraAspect) {
    // With resize off, creation leaves the resolution alone, and a zero height target leaves the
    // width as the single target when SetOptimalResolution is called by hand. The height follows
    // from the 4:3 aspect: 800 x 3 / 4 = 600.
    ScreenManager* m = Make(1600, 1200, /*resize=*/false, /*targetHeight=*/0);
    m->targetWidthPx = 1000;
    m->SetOptimalResolution();  // 1000 / 1600 x 4 = 2.5 -> 2: 800 wide
    EXPECT_EQ(Screen::width(), 800);
    EXPECT_EQ(Screen::height(), 600);
}

TEST_F(ScreenMetricsTest, BothTargetsSetIsAnError) {
    ScreenManager* m = Make(1080, 1920, /*resize=*/false);
    // Make has already set targetHeightPx to 1080, so this is the second target.
    m->targetWidthPx = 720;
    try {
        m->SetOptimalResolution();
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(),
                     "Please set targetHeightPx or targetWidthPx, but not both. Leave at least one "
                     "of them as 0");
    }
}

TEST_F(ScreenMetricsTest, UnsafeAreasAreMeasuredInWorldUnitsAndFollowTheSafeArea) {
    struct Case {
        ScreenInsets insets;
        float top, bottom;
    };
    // 2000 pixels cover 10 units, so 200 pixels make one unit: an inset of 150 is 0.75 and one of
    // 60 is 0.3. The first inset is the top, the second the bottom, and the last two are the
    // sides.
    const Case cases[] = {
        {{}, 0.0f, 0.0f},                // the whole screen is safe
        {{100, 100, 0, 0}, 0.5f, 0.5f},  // safe area from y 100, 1800 high, of 2000
        {{150, 0, 0, 0}, 0.75f, 0.0f},   // a notch only
        {{0, 60, 20, 20}, 0.0f, 0.3f},   // a gesture bar, side insets do not count
    };
    ScreenManager* m = Make(1000, 2000, /*resize=*/false);
    for (const Case& c : cases) {
        Screen::SetSimulatedInsets(c.insets);  // read lazily: the next query sees it
        EXPECT_NEAR(m->UnsafeAreaTopUnits(), c.top, 1e-5);
        EXPECT_NEAR(m->UnsafeAreaBottomUnits(), c.bottom, 1e-5);
        EXPECT_EQ(m->lastSafeArea(), Screen::safeArea());
    }
}

// 2000 native pixels over 10 units give 200 pixels per unit. At the lowered height of 1000 that
// would be 100, so the repeated check shows that the current resolution is not used.
TEST_F(ScreenMetricsTest, ConversionsUseTheDensityAndTheNativeHeight) {
    Make(1000, 2000, /*resize=*/false);
    EXPECT_FLOAT_EQ(ScreenUtils::ScreenHeightUnits(camera), 10.0f);
    EXPECT_FLOAT_EQ(ScreenUtils::ScreenWidthUnits(), 5.0f);
    EXPECT_EQ(ScreenUtils::ConvertUnitsToPx(1.0f), 200);
    EXPECT_FLOAT_EQ(ScreenUtils::ConvertPxToUnits(200.0f), 1.0f);
    Screen::SetResolution(500, 1000);  // the native height still rules
    EXPECT_EQ(ScreenUtils::ConvertUnitsToPx(1.0f, camera), 200);

    struct Case {
        float dpi, dp;
        int px;
    };
    // Pixels are dp x dpi / 160, with halves rounded to the even number: 10 dp at 480 dpi is 30,
    // and 4 dp at 100 dpi is 2.5, so 2.
    const Case cases[] = {
        {0, 160, 96},  // no density reported: 96
        {480, 10, 30},
        {100, 4, 2},   // 2.5 -> 2
        {100, 12, 8},  // 7.5 -> 8
    };
    for (const Case& c : cases) {
        Screen::SetDpi(c.dpi);
        EXPECT_EQ(ScreenUtils::ConvertDpToPx(c.dp), c.px) << c.dpi << " dpi, " << c.dp << " dp";
    }
    // Zero means no density is reported and 96 is used instead, so 96 pixels are 96 x 160 / 96 =
    // 160 dp.
    Screen::SetDpi(0.0f);
    EXPECT_FLOAT_EQ(ScreenUtils::ScreenDpi(), 96.0f);
    EXPECT_FLOAT_EQ(ScreenUtils::ConvertPxToDp(96.0f), 160.0f);
}

// A plain TEST rather than the fixture, whose SetUp would create a main camera.
TEST(ScreenUtilsWithoutCamera, AskingForUnitsWithoutAMainCameraIsAnError) {
    World world;
    EXPECT_THROW(ScreenUtils::ScreenHeightUnits(), std::logic_error);
}

}  // namespace

#include "engine/assets/ComponentRegistry.h"

namespace {

// Scene data refers to the component and its fields by these strings, so a renamed field has to be
// changed here and in the scenes as well.
TEST(ScreenRegistration, ScenesCanAuthorTheScreenManager) {
    const auto* t = engine::ComponentRegistry::Find("ScreenManager");
    ASSERT_NE(t, nullptr);
    for (const char* field : {"resize", "targetWidthPx", "targetHeightPx"})
        EXPECT_TRUE(t->HasField(field)) << field;
}

}  // namespace
