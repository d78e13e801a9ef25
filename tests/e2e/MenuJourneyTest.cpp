// The menu's own rules, with the real binary: where its logo comes from, and when the rate-app
// button shows.
#include <fstream>

#include "AppRun.h"

namespace {

using e2e::AppRun;
using e2e::MENU_READY_FRAME;
using e2e::Rgb;

// The frame the menu is first drawn (the preloading screen's last one just before it), at 1/30 s.
constexpr int MENU_FIRST_FRAME = 47;

// Pixels of the two shots inside the rectangle that differ by more than `tolerance` somewhere.
int Differences(const e2e::Image& a, const e2e::Image& b, int x0, int y0, int x1, int y1,
                int tolerance) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += a.At(x, y).Near(b.At(x, y), tolerance) ? 0 : 1;
    return n;
}

TEST(MenuJourney, TheLogoStartsWhereThePreloadingLogoWasAndGlidesUp) {
    AppRun app;
    app.Shot(MENU_FIRST_FRAME - 1, "preloading")
        .Shot(MENU_FIRST_FRAME, "menu-first")
        .Shot(MENU_READY_FRAME + 4, "menu")
        .Quit(MENU_READY_FRAME + 6);
    ASSERT_EQ(app.Run(), 0) << app.output();
    ASSERT_EQ(app.FrameOf("Menu: OnSubSceneShow"), MENU_FIRST_FRAME) << app.output();
    const auto preloading = app.Screenshot("preloading");
    const auto first = app.Screenshot("menu-first");
    const auto menu = app.Screenshot("menu");
    // The logo's box (the bubble, 466 x 216 pixels around the middle, a little above it).
    const int x0 = 40, x1 = 500, y0 = 330, y1 = 520;
    const int area = (x1 - x0) * (y1 - y0);
    EXPECT_LT(Differences(preloading, first, x0, y0, x1, y1, 60), area / 20);
    // Once in place it sits near the top, so the old place shows the background.
    EXPECT_GT(Differences(first, menu, x0, y0, x1, y1, 60), area / 4);
    EXPECT_GT(menu.Count(60, 60, 480, 260, Rgb{0xFF, 0xFF, 0xFF}, 6), 20000) << "no logo on top";
}

// The stored counts of the app rater, as a settings file.
void WriteSettings(const std::filesystem::path& dataDir, int launches, long long firstLaunch) {
    std::ofstream(dataDir / "settings.json")
        << R"({"version":1,"values":{"apprtlnch":{"int":)" << launches
        << R"(},"apprtfrst":{"string":")" << firstLaunch << R"("}}})";
}

TEST(MenuJourney, TheRateAppButtonShowsOnceThePromptIsDueAndStays) {
    struct Case {
        const char* what;
        int launches;
        long long firstLaunch;  // seconds since 1970
        bool shown;
    };
    const long long now = std::time(nullptr);
    const Case cases[] = {
        {"first run", 0, now, false},
        {"many runs but only today", 40, now - 3600, false},
        {"often enough, long enough", 10, now - 10 * 86400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppRun app;
        WriteSettings(app.DataDir(), c.launches, c.firstLaunch);
        app.Shot(MENU_READY_FRAME + 30, "menu").Quit(MENU_READY_FRAME + 32);
        ASSERT_EQ(app.Run(), 0) << app.output();
        const auto menu = app.Screenshot("menu");
        const int amber = menu.Count(380, 840, 490, 920, Rgb{0xFF, 0xB7, 0x03}, 16);
        EXPECT_EQ(amber > 1500, c.shown) << "amber pixels: " << amber;
        std::ifstream in(app.DataDir() / "settings.json");
        const auto stored = nlohmann::json::parse(in, nullptr, false);
        const auto& values = stored["values"];
        const bool remembered =
            values.contains("apprtbtvs") && values["apprtbtvs"].value("int", 0) == 1;
        EXPECT_EQ(remembered, c.shown) << stored.dump();
        if (c.shown) {
            // Its speech bubble pops up after the show, with the question.
            EXPECT_GT(menu.Count(200, 700, 500, 830, Rgb{0xFF, 0xFF, 0xFF}, 4), 6000)
                << "no bubble";
        }
    }
}

}  // namespace
