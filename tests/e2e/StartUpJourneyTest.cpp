// The start-up, the menu, the about screen and leaving the app, as a user meets them: the real
// binary, headless, scripted, judged by its screenshots, its log and how it ends.
#include "AppRun.h"

namespace {

using e2e::AppRun;
using e2e::MENU_READY_FRAME;
using e2e::Rgb;

constexpr Rgb PLAY_CORAL{0xFF, 0x5A, 0x6E};
constexpr Rgb INFO_BLUE{0x3A, 0x86, 0xFF};
constexpr Rgb SPLASH_WHITE{0xFF, 0xFF, 0xFF};
constexpr Rgb WENDOR_TEAL{0x2B, 0xB3, 0xA3};
constexpr Rgb SNACK_INK{0x2B, 0x1D, 0x2E};

const char* INFO_BUTTON = "Scenes/Menu/Canvas/BottomButtons/LeftButtons/InfoButton";

// The menu as it settles: the coral play button in the middle, the about button bottom-left.
void ExpectMenu(const e2e::Image& s) {
    ASSERT_FALSE(s.empty());
    EXPECT_GT(s.Count(180, 500, 360, 560, PLAY_CORAL), 3000) << "no play button";
    EXPECT_GT(s.Count(60, 850, 130, 910, INFO_BLUE), 1500) << "no about button";
}

TEST(StartUpJourney, SplashThenPreloadingThenTheMenu) {
    AppRun app;
    app.scene = "Splash";
    app.Shot(30, "splash")
        .Shot(83 + MENU_READY_FRAME + 12, "menu")
        .Quit(83 + MENU_READY_FRAME + 14);
    ASSERT_EQ(app.Run(), 0) << app.output();

    const auto splash = app.Screenshot("splash");
    EXPECT_TRUE(splash.At(20, 20).Near(SPLASH_WHITE, 2)) << splash.At(20, 20);
    EXPECT_GT(splash.Count(80, 400, 180, 500, WENDOR_TEAL), 2000) << "no maker's logo";
    // The sound engine's logo sits in the bottom-right corner.
    EXPECT_GT(splash.Count(280, 840, 540, 960, SNACK_INK, 20), 500) << "no engine logo";
    EXPECT_EQ(splash.Count(0, 840, 260, 960, SNACK_INK, 20), 0);

    // The splash held the logos at least 2 s (60 frames) before the Game scene came.
    const int preloading = app.FrameOf("Preloading: OnSubSceneShow");
    EXPECT_GE(preloading, 60 + 15) << app.output();
    EXPECT_TRUE(app.Reached("Preloading"));
    EXPECT_TRUE(app.Reached("Menu")) << app.output();
    EXPECT_LT(app.FrameOf("Preloading: OnSubSceneShow"), app.FrameOf("Menu: OnSubSceneShow"));
    ExpectMenu(app.Screenshot("menu"));
}

TEST(StartUpJourney, AboutShowsTheNameAndVersionAndTheBackKeyReturns) {
    AppRun app;
    const int tap = MENU_READY_FRAME + 2;
    app.Tap(tap, INFO_BUTTON)
        .Shot(tap + 36, "about")
        .Key(tap + 40, "back")
        .Shot(tap + 80, "menu")
        .Quit(tap + 82);
    ASSERT_EQ(app.Run(), 0) << app.output();
    EXPECT_TRUE(app.Reached("About")) << app.output();

    const auto about = app.Screenshot("about");
    ASSERT_FALSE(about.empty());
    EXPECT_GT(about.Count(0, 0, 540, 70, SNACK_INK, 24), 540 * 40) << "no snack bar title";
    EXPECT_GT(about.Count(150, 700, 240, 770, Rgb{0xE1, 0x30, 0x6C}, 20), 800)
        << "no social button";
    EXPECT_EQ(about.Count(180, 500, 360, 560, PLAY_CORAL), 0) << "the menu still shows";
    // Back on the menu, which is in place again.
    EXPECT_GT(app.FrameOf("Menu: OnSubSceneResume", true), app.FrameOf("About: OnSubSceneShow"));
    ExpectMenu(app.Screenshot("menu"));
}

// The back key on the menu asks first; "no" keeps the app, "yes" quits it at once.
TEST(StartUpJourney, TheBackKeyAsksBeforeLeaving) {
    struct Case {
        const char* what;
        const char* button;  // in the dialog
        bool quits;
    };
    const Case cases[] = {
        {"cancel stays", "NegativeButton", false},
        {"ok leaves", "PositiveButton", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppRun app;
        const int back = MENU_READY_FRAME + 2;
        app.frames = back + 80;
        app.Key(back, "back").Shot(back + 20, "ask");
        app.Step({{"frame", back + 22},
                  {"touch", "tap"},
                  {"at",
                   {{"node", std::string("Overlay/Popups/AlertDialog/DialogImage/RightButtons/") +
                                 c.button}}}});
        app.Shot(back + 50, "after");
        const int status = app.Run();
        EXPECT_EQ(status, 0) << app.output();
        EXPECT_TRUE(app.Logged("Do you want to exit?") || !app.Screenshot("ask").empty());
        const auto ask = app.Screenshot("ask");
        // The dialog's white card in the middle of a dimmed menu.
        EXPECT_GT(ask.Count(150, 380, 390, 560, Rgb{0xFF, 0xFF, 0xFF}, 3), 20000) << "no dialog";
        EXPECT_EQ(app.Logged("SubSceneManager -> Quit"), c.quits) << app.output();
        if (!c.quits) ExpectMenu(app.Screenshot("after"));
    }
}

}  // namespace
