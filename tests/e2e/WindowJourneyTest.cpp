// The app in a real window: an X server without a screen (Xvfb), the renderer SDL picks there,
// and the menu coming up as in the headless runs. Skipped where Xvfb is not installed.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "AppRun.h"

extern char** environ;

namespace {

using e2e::AppRun;
using e2e::Rgb;
using e2e::FirstSound;
using e2e::ReadMono;
using e2e::SETTLE_FRAMES;

// An Xvfb server on a display number of its own, stopped with the object.
class VirtualScreen {
public:
    explicit VirtualScreen(const std::string& program) {
        for (int n = 90 + getpid() % 400; n < 1000 && pid == 0; n += 7) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            const std::string name = ":" + std::to_string(n);
            std::vector<std::string> argvText = {program,        name,        "-screen", "0",
                                                 "1280x1024x24", "-nolisten", "tcp"};
            std::vector<char*> argv;
            for (auto& a : argvText) argv.push_back(a.data());
            argv.push_back(nullptr);
            if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
                pid = 0;
                return;
            }
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the server starts
            if (std::filesystem::exists(socket)) display = name;
        }
    }
    ~VirtualScreen() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
    const std::string& name() const { return display; }

private:
    pid_t pid = 0;
    std::string display;
};

std::string FindXvfb() {
    for (const char* p : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

TEST(WindowJourney, InARealWindowTheMenuAppearsAndACharacterSpeaksTheNewRecording) {
    const std::string xvfb = FindXvfb();
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    VirtualScreen screen(xvfb);
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start";

    AppRun app;
    app.headless = false;
    // The OpenGL driver a window loads is opened at run time and its few allocations kept for
    // the process's life show up from an unknown module, which no suppression can name: a
    // sanitizer build checks leaks in the headless journeys, not in this one.
    app.environment = {"DISPLAY=" + screen.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                       "WAYLAND_DISPLAY=", "ASAN_OPTIONS=detect_leaks=0"};
    app.audioOut = true;  // no sound card: the mixer's output goes to a file
    app.permission = "grant";
    app.micFile = testsupport::Fixture("speech_en_16k.wav").string();
    const std::string mic = "Scenes/Record/Content/Microphone";
    app.WaitForMenu()
        .Shot(4, "menu")
        .Tap(2, "Scenes/Menu/Canvas/PlayButton")
        .WaitFor(mic)
        .Tap(36, mic)
        .Tap(60, mic)
        .WaitFor("Scenes/Play/Canvas/ToolBar")
        .Step({{"after", SETTLE_FRAMES + 20}, {"waitGone", "Overlay/Busy/TouchBlocker"}})
        .Key(0, "space")
        .Shot(20, "talking")
        .Quit(30);
    ASSERT_EQ(app.Run(), 0) << app.output();
    EXPECT_TRUE(app.Logged("(window, ")) << app.output();
    EXPECT_TRUE(app.Reached("Menu")) << app.output();
    EXPECT_TRUE(app.Reached("Record")) << app.output();
    EXPECT_TRUE(app.Reached("Play")) << app.output();
    EXPECT_TRUE(app.Logged("AudioEngine -> PlayEffect ")) << app.output();

    const auto menu = app.Screenshot("menu");
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.width, 540);
    EXPECT_EQ(menu.height, 960);
    EXPECT_GT(menu.Count(180, 500, 360, 560, Rgb{0xFF, 0x5A, 0x6E}, 16), 3000) << "no play button";
    // The window's frame differs from the menu's over the middle, where the character stands.
    const auto talking = app.Screenshot("talking");
    ASSERT_FALSE(talking.empty());
    EXPECT_GT(talking.Differences(menu, 120, 300, 420, 800), 20000) << "no character";
    // The tap reached the speakers' mix.
    const auto mixed = ReadMono(app.AudioOut());
    EXPECT_LT(FirstSound(mixed, 0, 0.01f), mixed.size()) << "silent";
}

}  // namespace
