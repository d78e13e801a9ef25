// The display: headless frames, screenshots, determinism, resizing, events, screen metrics.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL_image.h>

#include "RenderFixture.h"
#include "TestSupport.h"
#include "engine/platform/Application.h"
#include "engine/render/TextRenderer.h"

namespace rendertest {

namespace fs = std::filesystem;

TEST_F(RenderFixture, DisplayHeadlessUsesTheSoftwareRendererAtTheAskedSize) {
    EXPECT_TRUE(display->isHeadless());
    EXPECT_EQ(display->rendererName(), "software");
    const FrameImage f = Frame();
    EXPECT_EQ(f.width, 540);
    EXPECT_EQ(f.height, 960);
    EXPECT_EQ(engine::Screen::width(), 540);
    EXPECT_EQ(engine::Screen::height(), 960);
    EXPECT_EQ(f.At(0, 0), GREY);
    EXPECT_EQ(f.At(539, 959), GREY);
    // Valid columns run from 0 to 539, so x = 540 is the first one outside the frame. At has to
    // refuse it with out_of_range and not return some other pixel.
    EXPECT_THROW(f.At(540, 0), std::out_of_range);
}

// The environment belongs to the whole process, so the two variables are saved first and put back
// at the end. Otherwise later tests would pick their display mode from values left by this one.
TEST(DisplayMode, AutoIsHeadlessWithoutADisplayOrWhenAsked) {
    EXPECT_TRUE(engine::Display::ShouldRunHeadless(true));
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // The values are copied into strings before unsetenv, because the pointers from getenv need
    // not stay valid once the environment changes. An empty copy stands for a variable that was
    // not set.
    const std::string savedD = d ? d : "", savedW = w ? w : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_TRUE(engine::Display::ShouldRunHeadless(false));
    // WAYLAND_DISPLAY is still unset here, so DISPLAY alone has to be enough to leave headless
    // mode.
    setenv("DISPLAY", ":99", 1);
    EXPECT_FALSE(engine::Display::ShouldRunHeadless(false));
    if (savedD.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", savedD.c_str(), 1);
    // Nothing has set WAYLAND_DISPLAY since it was removed above, so unlike DISPLAY it needs no
    // unsetenv when there was no earlier value.
    if (!savedW.empty()) setenv("WAYLAND_DISPLAY", savedW.c_str(), 1);
}

TEST(DisplayMode, RejectsAnEmptySize) {
    // One bad side is enough: the width is 0 while the height of 960 would be accepted.
    EXPECT_THROW(engine::Display({engine::DisplayOptions::Mode::Headless, 0, 960}),
                 std::invalid_argument);
}

TEST_F(RenderFixture, ScreenshotWrittenAsPngReadsBackTheFrame) {
    AddSprite("red", RED, {0, 0, 0});
    // The sprite reaches the frame only when the world steps, so the step has to come before the
    // screenshot.
    world->Step();
    testsupport::TempDir dir;
    const std::string path = (dir / "shot.png").string();
    display->SaveScreenshot(path);
    SDL_Surface* s = IMG_Load(path.c_str());
    // This is an ASSERT because the lines below dereference the surface.
    ASSERT_NE(s, nullptr) << IMG_GetError();
    // The PNG may load in another layout, such as three bytes per pixel. After the conversion each
    // pixel is four bytes in the order r, g, b, a, which px relies on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    EXPECT_EQ(rgba->w, 540);
    EXPECT_EQ(rgba->h, 960);
    // Rows are found through pitch and not w * 4, since SDL may pad the end of a row.
    auto px = [&](int x, int y) {
        const uint8_t* p = static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return Pixel{p[0], p[1], p[2], p[3]};
    };
    // The 100 x 100 sprite at the world origin covers about x 220 to 320 and y 430 to 530, so the
    // frame's centre is red and the corner keeps the clear colour.
    EXPECT_EQ(px(270, 480), RED);
    EXPECT_EQ(px(10, 10), GREY);
    SDL_FreeSurface(rgba);
    for (auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "shot.png") << "no temporary left";
}

TEST_F(RenderFixture, ScreenshotToAnUnwritablePlaceThrowsAndLeavesNothing) {
    world->Step();
    testsupport::TempDir dir;
    // The directory "missing" is never created, so no file can be opened at this path.
    const std::string path = (dir / "missing" / "shot.png").string();
    EXPECT_THROW(display->SaveScreenshot(path), std::runtime_error);
    EXPECT_FALSE(fs::exists(path));
}

// A full disk: every write is checked, so the old image stays whole instead of becoming the
// empty file SDL_image reports as written; scheduled shots that fail are counted for the exit
// status.
TEST_F(RenderFixture, ScreenshotsOnAFullDiskFailAndKeepTheOldFile) {
    testsupport::SmallDisk disk(1 << 20);
    // Where the small disk cannot be set up the test is skipped with the reason, so such a machine
    // reports no failure.
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    world->Step();
    const std::string path = (disk / "last-frame.png").string();
    display->SaveScreenshot(path);
    const auto before = fs::file_size(path);
    // The old file must be clearly more than an empty one, or the equal sizes compared below would
    // prove little.
    ASSERT_GT(before, 1000u);
    // The disk is filled only after the first save, so that there is an old image to keep.
    disk.Fill();
    EXPECT_THROW(display->SaveScreenshot(path), std::runtime_error);
    EXPECT_EQ(fs::file_size(path), before);
    SDL_Surface* s = IMG_Load(path.c_str());
    EXPECT_NE(s, nullptr) << "still a whole image: " << IMG_GetError();
    // SDL_FreeSurface ignores null, so the check above need not stop the test.
    SDL_FreeSurface(s);

    const fs::path shots = disk / "shots";
    fs::create_directory(shots);
    display->SetScreenshotSchedule(shots.string());  // every frame
    // SaveScreenshot throws on a failed write, but a scheduled shot must let Step return and only
    // add to the count: three steps, three failures.
    for (int i = 0; i < 3; ++i) world->Step();
    EXPECT_EQ(display->FailedScreenshots(), 3);
    display->SetScreenshotSchedule("");
    std::vector<std::string> names;
    // Directory order is unspecified, so the names are sorted before the comparison. The list must
    // match exactly, so a partly written temporary file left on the disk would show up as an extra
    // name.
    for (auto& e : fs::directory_iterator(disk.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "last-frame.png", "shots"}));
    EXPECT_TRUE(fs::is_empty(shots));
}

// The app's own run: a headless run whose last frame cannot be written exits 1, not 0.
TEST(DisplayJourney, AHeadlessRunThatCannotWriteItsLastFrameExitsWithOne) {
    testsupport::SmallDisk disk(1 << 20);
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    // /proc/self/exe links to the running test binary, so the app has to be built into the same
    // directory as the tests.
    const fs::path app = fs::read_symlink("/proc/self/exe").parent_path() / "chirppuppet";
    // The single quotes keep paths with spaces in one piece. popen passes on only standard output,
    // so 2>&1 is needed for the error text to reach the search below.
    const std::string command = "'" + app.string() + "' --headless --scene ToolkitDemo" +
                                " --frames 2 --data-dir '" + disk.path().string() + "' 2>&1";
    const auto run = [&](std::string& out) {
        out.clear();
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        // The output is read to its end before pclose. Closing the pipe earlier could end a child
        // that is still writing with SIGPIPE and so change the status.
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
        // pclose returns a wait status, not the exit code, so the code has to be extracted. A
        // child ended by a signal has none and is reported as 128, which matches neither 0 nor 1
        // below.
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    };
    std::string out;
    // The first run, with room on the disk, shows that the command itself works and leaves an
    // image. Without it the second run could fail for an unrelated reason.
    ASSERT_EQ(run(out), 0) << out;
    const fs::path shot = disk / "last-frame.png";
    const auto before = fs::file_size(shot);
    disk.Fill();
    EXPECT_EQ(run(out), 1) << out;
    // Other errors could also end in status 1, so the message has to name the failed write.
    EXPECT_NE(out.find("cannot write"), std::string::npos) << out;
    EXPECT_EQ(fs::file_size(shot), before);
}

TEST_F(RenderFixture, ScreenshotScheduleWritesTheListedFramesByNumber) {
    testsupport::TempDir dir;
    // The test does not create this directory, so the schedule has to.
    const fs::path shots = dir / "shots";
    display->SetScreenshotSchedule(shots.string(), {2, 4});
    for (int i = 0; i < 5; ++i) world->Step();
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(shots)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame_000002.png", "frame_000004.png"}));
    // The number is padded with zeros to six digits, which makes sorting by name the same as
    // sorting by frame.
    EXPECT_EQ(engine::Display::ScreenshotName(30), "frame_000030.png");
    display->SetScreenshotSchedule("");
    world->Step();
    // The step after the schedule was changed must add no file, so the count stays at two.
    EXPECT_EQ(std::distance(fs::directory_iterator(shots), fs::directory_iterator()), 2);
}

TEST_F(RenderFixture, ScreenshotScheduleWithoutFramesWritesEveryFrame) {
    testsupport::TempDir dir;
    display->SetScreenshotSchedule(dir.path().string());
    for (int i = 0; i < 3; ++i) world->Step();
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

// A scene with everything that could differ between runs: filtering, blending, tilt, text.
static std::vector<uint8_t> RenderBusyScene() {
    // Each run has to start from the same clock, or the second would carry on from the time the
    // first one reached.
    engine::Time::Reset();
    // Locals are destroyed in reverse order, so the world goes before the display it is attached
    // to, as in the fixture's TearDown.
    engine::Display display({engine::DisplayOptions::Mode::Headless, 540, 960});
    engine::World world;
    display.Attach(world);
    auto* cam = engine::Node::Create("cam")->AddComponent<engine::Camera>();
    cam->node()->SetPosition({0, 0, -10});
    for (int i = 0; i < 20; ++i) {
        engine::Node* n = engine::Node::Create("s" + std::to_string(i));
        n->SetPosition({-2.0f + 0.2f * i, -3.0f + 0.3f * i, 0});
        n->SetLocalEulerAngles({i * 7.0f, i * 3.0f, i * 11.0f});
        n->SetLocalScale({1.0f + 0.05f * i, 0.7f, 1});
        auto* r = n->AddComponent<engine::SpriteRenderer>();
        r->sprite = engine::Sprite::Create(
            SolidTexture(64, 48, Pixel{uint8_t(i * 12), uint8_t(255 - i * 10), 128, 255}));
        // Alpha runs from 0.3 for i = 0 to 0.87 for i = 19. Overlapping sprites therefore blend,
        // and a change in drawing order alters the bytes.
        r->color = Color{1, 1, 1, 0.3f + 0.03f * i};
        // Twenty sprites share three orders, so many are tied. Ties have to be resolved the same
        // way in both runs.
        r->sortingOrder = i % 3;
    }
    engine::RenderQueue::Collector text = [](engine::RenderQueue& q) {
        engine::DrawDesc d;
        d.space = engine::RenderSpace::Screen;
        engine::TextStyle st;
        st.size = 30;
        st.italic = true;
        engine::TextRenderer::Draw(q, d, "Same every time", st, Color::White(), {20, 40, 0});
    };
    const uint64_t id = engine::RenderQueue::AddCollector(text);
    for (int i = 0; i < 3; ++i) world.Step();
    // Collectors are registered statically and not per world, so one left behind would also draw
    // in the second run and in later tests.
    engine::RenderQueue::RemoveCollector(id);
    return display.CaptureFrame().rgba;
}

TEST(DisplayDeterminism, TwoIdenticalRunsGiveByteIdenticalFrames) {
    const auto a = RenderBusyScene();
    const auto b = RenderBusyScene();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    // And the scene drew something besides the clear colour.
    size_t differing = 0;
    // The top-left pixel serves as the clear colour, so nothing in the scene may cover it. Only r,
    // g and b are compared; alpha is left out.
    for (size_t i = 0; i + 3 < a.size(); i += 4)
        if (a[i] != a[0] || a[i + 1] != a[1] || a[i + 2] != a[2]) ++differing;
    // The frame has 540 * 960 = 518,400 pixels, so the threshold is about 2 percent of them.
    EXPECT_GT(differing, 10000u);
}

TEST_F(RenderFixture, DisplayResizeChangesTheFrameAndRaisesTheEvent) {
    int seenW = 0, seenH = 0;
    // The handler writes to locals of this test, so it is removed by its handle while they still
    // exist.
    const auto h = engine::Screen::OnResolutionChanged.Add([&](int w, int hh) {
        seenW = w;
        seenH = hh;
    });
    // No step runs before the values are checked, so the event has to be raised inside this call.
    engine::Screen::SetResolution(300, 400);
    engine::Screen::OnResolutionChanged.Remove(h);
    EXPECT_EQ(seenW, 300);
    EXPECT_EQ(seenH, 400);
    EXPECT_EQ(engine::Screen::width(), 300);
    AddSprite("red", RED, {0, 0, 0});
    const FrameImage f = Frame();
    EXPECT_EQ(f.width, 300);
    EXPECT_EQ(f.height, 400);
    EXPECT_EQ(f.At(150, 200), RED);  // still centred
    EXPECT_THROW(engine::Screen::SetResolution(0, 10), std::invalid_argument);
}

TEST_F(RenderFixture, DisplayEventPumpForwardsEventsAndQuitAsksTheAppToQuit) {
    // The quit request is static state that outlives a display. It is cleared here so that an
    // earlier request cannot pass the test, and at the end so that none leaks into later ones.
    engine::Application::ClearQuitRequest();
    std::vector<uint32_t> types;
    display->OnSdlEvent.Add([&](const SDL_Event& e) { types.push_back(e.type); });
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    SDL_PushEvent(&user);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // The pushed events wait in SDL's queue until the step pumps them.
    world->Step();
    // The types are searched for and not compared as a list, because SDL may queue events of its
    // own.
    EXPECT_NE(std::find(types.begin(), types.end(), SDL_USEREVENT), types.end());
    EXPECT_NE(std::find(types.begin(), types.end(), SDL_QUIT), types.end());
    EXPECT_TRUE(engine::Application::IsQuitRequested());
    engine::Application::ClearQuitRequest();
}

TEST_F(RenderFixture, DisplayClosedBeforeItsWorldLeavesTexturesAndSystemsHarmless) {
    auto* r = AddSprite("red", RED, {0, 0, 0});
    world->Step();
    // The display goes first on purpose, the reverse of TearDown, while the world still holds a
    // sprite and its texture.
    display.reset();
    EXPECT_FALSE(r->sprite->texture()->isLoaded());  // released with the renderer
    world->Step();                                   // the systems are inert
    // TearDown calls display->Detach(), so the fixture needs a display again before the test ends.
    display = std::make_unique<engine::Display>(
        engine::DisplayOptions{engine::DisplayOptions::Mode::Headless, 540, 960});
}

// The insets are given as top, bottom, left, right; the expected area as x, y, width, height with
// y counted from the bottom.
struct SafeAreaCase {
    engine::ScreenInsets insets;
    engine::SafeArea expected;
};

class DisplaySafeArea : public ::testing::TestWithParam<SafeAreaCase> {};

TEST_P(DisplaySafeArea, InsetsShrinkTheSafeAreaMeasuredFromTheBottom) {
    engine::Screen::ReportFrameSize(1000, 2000);
    engine::Screen::SetSimulatedInsets(GetParam().insets);
    EXPECT_EQ(engine::Screen::safeArea(), GetParam().expected);
    // Screen's values are static, so the insets and the usual 540 x 960 size are put back for
    // later tests.
    engine::Screen::SetSimulatedInsets({});
    engine::Screen::ReportFrameSize(540, 960);
}

// Each pair of insets is taken off its side: 2000 - 100 - 100 = 1800 high and 1000 - 30 - 20 = 950
// wide. Only the bottom and left insets move the origin. A top inset of 3000 exceeds the height,
// so the height stops at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplaySafeArea,
    ::testing::Values(SafeAreaCase{{0, 0, 0, 0}, {0, 0, 1000, 2000}},
                      SafeAreaCase{{100, 100, 0, 0}, {0, 100, 1000, 1800}},  // notch and bar
                      SafeAreaCase{{80, 0, 0, 0}, {0, 0, 1000, 1920}},
                      SafeAreaCase{{0, 0, 30, 20}, {30, 0, 950, 2000}},
                      SafeAreaCase{{3000, 0, 0, 0}, {0, 0, 1000, 0}}));  // never negative

TEST(DisplayDensity, DensityFollowsTheReportedDpiAndFallsBackToOne) {
    engine::Screen::ReportPlatformDpi(0);
    EXPECT_EQ(engine::Screen::dpi(), 0.0f);
    EXPECT_EQ(engine::Screen::density(), 1.0f);
    // Density is the dpi divided by 160, so 320 gives 2 and 240 gives 1.5. A dpi of 0 means
    // unknown and gives 1.
    engine::Screen::SetDpi(320);
    EXPECT_EQ(engine::Screen::dpi(), 320.0f);
    EXPECT_EQ(engine::Screen::density(), 2.0f);
    // Setting 0 gives up the explicit value, so that the platform's 240 counts again.
    engine::Screen::SetDpi(0);
    engine::Screen::ReportPlatformDpi(240);
    EXPECT_EQ(engine::Screen::density(), 1.5f);
    engine::Screen::ReportPlatformDpi(0);
}

}  // namespace rendertest
