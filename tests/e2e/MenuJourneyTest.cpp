// The menu's own rules, with the real binary: where its logo comes from, and when the rate-app
// button shows.
#include <fstream>

#include "AppRun.h"

namespace {

using e2e::AppRun;
using e2e::Rgb;
using e2e::SETTLE_FRAMES;

constexpr Rgb INK{0x2B, 0x1D, 0x2E};

// The first row from the top, in the middle columns, with the logo's dark outline; -1: none.
// Rows above 104 are left out: while the navigator prepares the screens, each is drawn for a
// frame, toolbars too.
int LogoTop(const e2e::Image& s) {
    for (int y = 104; y < s.height; ++y)
        if (s.Count(250, y, 290, y + 1, INK, 36) >= 20) return y;
    return -1;
}

TEST(MenuJourney, TheLogoStartsWhereThePreloadingLogoWasAndGlidesUp) {
    AppRun app;
    // The preloading logo has faded in; the menu's first frames; the menu in place.
    // (Its fade takes 15 frames; the navigator then draws each other screen for a frame.)
    app.WaitFor("Scenes/Preloading/Content/Logo").Shot(14, "preloading");
    app.WaitUntilGone("Scenes/Preloading/Content").Shot(0, "menu-first");
    app.Shot(SETTLE_FRAMES + 4, "menu").Quit(2);
    ASSERT_EQ(app.Run(), 0) << app.output();
    const int pre = LogoTop(app.Screenshot("preloading"));
    const int first = LogoTop(app.Screenshot("menu-first"));
    const int settled = LogoTop(app.Screenshot("menu"));
    ASSERT_GT(pre, 100) << "no preloading logo";
    // The script sees the menu one frame after it appeared, so the glide has begun: the logo
    // is a little above the preloading one, still far below its place (it does not drop in
    // from above the screen) ...
    EXPECT_LE(first, pre);
    EXPECT_GT(first, pre - 80);
    // ... and ends near the top.
    EXPECT_LT(settled, first - 100);
    EXPECT_GT(settled, 104);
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
        app.WaitForMenu().Shot(30, "menu").Quit(2);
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
