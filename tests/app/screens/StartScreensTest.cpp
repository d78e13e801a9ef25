// The start-up helpers and the rules of the start, about and permission screens that the
// journeys cannot reach one by one: the frame-rate wait, the splash's logo corner, the about
// screen's years, and the permission screen's arguments.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/screens/about/AboutSceneScript.h"
#include "app/screens/permission/AndroidPermissionSceneScript.h"
#include "app/screens/start/SplashScreen.h"
#include "app/screens/start/WaitForStableFps.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"

namespace {

using namespace engine;

TEST(WaitForStableFps, EndsAfterEnoughSteadyFramesOrTheTimeLimit) {
    struct Case {
        const char* what;
        std::vector<float> frames;  // seconds each
        int endsAfter;              // frames until the wait is over; -1: not over
    };
    const float ok = 0.040f, slow = 0.041f;
    const Case cases[] = {
        {"ten steady frames", std::vector<float>(10, 1.0f / 60), 10},
        {"exactly 25 fps counts", std::vector<float>(10, ok), 10},
        {"nine are not enough", std::vector<float>(9, ok), -1},
        {"a slow frame starts the run again",
         {ok, ok, ok, ok, ok, ok, ok, ok, ok, slow, ok, ok, ok, ok, ok, ok, ok, ok, ok, ok},
         20},
        {"never 25 fps: over after 3 s", std::vector<float>(80, 0.0625f), 48},
        {"one huge frame passes the limit", {4.0f}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaitForStableFps wait(3, 25, 10);
        int ended = -1;
        for (size_t i = 0; i < c.frames.size() && ended < 0; ++i)
            if (wait.Step(c.frames[i])) ended = static_cast<int>(i) + 1;
        EXPECT_EQ(ended, c.endsAfter);
    }
}

TEST(SplashScreen, TheEngineLogoHasEqualRightAndBottomMargins) {
    struct Case {
        float W, H, w, h, y;
    };
    const Case cases[] = {{5.4f, 9.6f, 1.96f, 0.59f, -4.0f},
                          {10.0f, 6.0f, 2.0f, 1.0f, -2.0f},
                          {5.4f, 9.6f, 1.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        const float x = SplashScreen::CornerX(c.W, c.H, c.w, c.h, c.y);
        const float right = c.W / 2 - (x + c.w / 2);
        const float bottom = (c.y - c.h / 2) + c.H / 2;
        EXPECT_NEAR(right, bottom, 1e-5f);
    }
}

TEST(AboutSceneScript, TheYearsRunFromTheFirstToThisOne) {
    EXPECT_EQ(AboutSceneScript::YearsText(2017), "2017");
    EXPECT_EQ(AboutSceneScript::YearsText(2025), "2017 - 2025");
    EXPECT_EQ(AboutSceneScript::YearsText(2016),
              "2017");  // a clock set wrong shows no backwards span
}

// Without the permission or the message to show on refusal the screen cannot work: that is a
// programming error of the screen that opened it.
TEST(AndroidPermissionSceneScript, MissingArgumentsAreAnError) {
    struct Case {
        const char* what;
        std::optional<std::string> permission, message;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt},
        {"no message", "android.permission.RECORD_AUDIO", std::nullopt},
        {"empty message", "android.permission.RECORD_AUDIO", ""},
        {"empty permission", "", "Needed to record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        Node* n = Node::Create("Permission");
        Node::Create("Canvas", n)->AddComponent<Canvas>();
        Node::Create("Content", n);
        auto* screen = n->AddComponent<AndroidPermissionSceneScript>();
        screen->OnSubSceneNodeAwake();  // as the navigator does when it registers the screen
        if (c.permission)
            screen->GetArgs().PutString(AndroidPermissionSceneScript::ARGS_PERMISSION,
                                        c.permission);
        if (c.message)
            screen->GetArgs().PutString(AndroidPermissionSceneScript::ARGS_DENIED_MSG, c.message);
        try {
            screen->OnSubSceneShow();
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "AndroidPermissionSceneScript needs more arguments");
        }
    }
}

}  // namespace
