// The microphone permission as the record screen asks for it, for each answer the platform can
// give, with the real binary: what the user sees and where the app goes.
#include "AppRun.h"

namespace {

using e2e::AppRun;
using e2e::MENU_READY_FRAME;
using e2e::Rgb;

const char* PLAY_BUTTON = "Scenes/Menu/Canvas/PlayButton";
const std::string DIALOG = "Overlay/Popups/AlertDialog/DialogImage/";

TEST(PermissionJourney, EachAnswerLeadsWhereItShould) {
    struct Case {
        const char* answer;
        const char* button;  // tapped in the dialog, or null when none may show
        bool dialog;
        bool recordShown;
        bool quits;
        bool backOnMenu;
    };
    const Case cases[] = {
        // Allowed: straight to the record screen, no dialog.
        {"grant", nullptr, false, true, false, false},
        // Refused: one alert; its OK finishes the permission screen and the record screen.
        {"deny", "RightButtons/PositiveButton", true, false, false, true},
        // Refused for good, critical: "no" ends the app ...
        {"deny-forever", "RightButtons/NegativeButton", true, false, true, false},
        // ... "yes" goes to the settings (none to open headless: a message) and back to the menu.
        {"deny-forever", "RightButtons/PositiveButton", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + (c.button ? std::string(" + ") + c.button : ""));
        AppRun app;
        app.permission = c.answer;
        app.micFile = testsupport::Fixture("speech_en_48k.wav").string();
        const int tap = MENU_READY_FRAME + 2;
        app.frames = tap + 130;
        app.Tap(tap, PLAY_BUTTON).Shot(tap + 50, "asked");
        if (c.button) app.Tap(tap + 52, DIALOG + c.button);
        app.Shot(tap + 110, "after");
        EXPECT_EQ(app.Run(), 0) << app.output();

        const auto asked = app.Screenshot("asked");
        const int white = asked.Count(40, 300, 500, 640, Rgb{0xFF, 0xFF, 0xFF}, 3);
        EXPECT_EQ(white > 40000, c.dialog) << "white dialog pixels: " << white;
        EXPECT_EQ(app.Reached("Record"), c.recordShown) << app.output();
        EXPECT_EQ(app.Logged("SubSceneManager -> Quit"), c.quits) << app.output();
        if (c.backOnMenu) {
            EXPECT_GT(app.FrameOf("Menu: OnSubSceneShowTransitionFinished", true),
                      app.FrameOf("Permission: OnSubSceneShow"));
            const auto after = app.Screenshot("after");
            EXPECT_GT(after.Count(180, 500, 360, 560, Rgb{0xFF, 0x5A, 0x6E}), 3000) << "no menu";
        }
    }
}

}  // namespace
