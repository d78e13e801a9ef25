#pragma once
// Runs the real chirppuppet binary the way a user (or a demo) would, headless, and lets a test
// look at what came out: screenshots, files in the data folder, the mixed sound, the log.
//
//   e2e::AppRun app;                                // a fresh temp folder for everything
//   app.micFile = testsupport::Fixture("speech_en_48k.wav");
//   app.Tap(70, "Scenes/Menu/Canvas/PlayButton").Shot(120, "record").Quit(130);
//   ASSERT_EQ(app.Run(), 0) << app.output();
//   EXPECT_TRUE(app.Reached("Record"));             // the screen finished appearing
//   e2e::Image shot = app.Screenshot("record");     // shot.At(x, y) in pixels, y down
//   app.AudioOut()                                  // the mixer's output as a WAV (audioOut)
//
// The app starts in `scene` ("Game": the navigator and every screen at once; "Splash": the
// whole start-up) with every frame lasting `fixedDt`, so a run is reproducible; frame numbers
// in the script count from 1. Screens are judged from the navigator's log (debug builds) through
// Reached, and from the screenshots. A run that hangs is ended after `timeoutSecs`.
//
// Timing at the default 1/30 s a frame, from --scene Game: the menu has finished appearing at
// frame MENU_READY_FRAME; a move from one screen to another takes about 34 frames (the
// leaving screen's 0.5 s, then the coming one's).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestSupport.h"

namespace e2e {

namespace fs = std::filesystem;

inline constexpr int MENU_READY_FRAME = 70;

struct Rgb {
    int r = -1, g = -1, b = -1;
    bool operator==(const Rgb&) const = default;
    // Each channel within `tolerance`.
    bool Near(const Rgb& o, int tolerance) const {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
               std::abs(b - o.b) <= tolerance;
    }
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A screenshot's pixels, RGBA rows top to bottom.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool empty() const { return rgba.empty(); }
    Rgb At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {};
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // How many pixels of the rectangle are within `tolerance` of `colour`.
    int Count(int x0, int y0, int x1, int y1, Rgb colour, int tolerance = 12) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(x, y).Near(colour, tolerance) ? 1 : 0;
        return n;
    }
    static Image Load(const fs::path& png) {
        Image s;
        SDL_Surface* loaded = IMG_Load(png.c_str());
        if (!loaded) return s;
        SDL_Surface* c = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!c) return s;
        s.width = c->w;
        s.height = c->h;
        s.rgba.resize(static_cast<size_t>(c->w) * c->h * 4);
        for (int y = 0; y < c->h; ++y)
            std::memcpy(&s.rgba[static_cast<size_t>(y) * c->w * 4],
                        static_cast<const uint8_t*>(c->pixels) + y * c->pitch,
                        static_cast<size_t>(c->w) * 4);
        SDL_FreeSurface(c);
        return s;
    }
};

class AppRun {
public:
    // Options
    std::string scene = "Game";
    float fixedDt = 1.0f / 30.0f;
    int frames = -1;         // -1: until the script quits (give it a quit step)
    std::string micFile;     // a virtual microphone
    std::string permission;  // "", "grant", "deny", "deny-forever"
    bool audioOut = false;   // write the mixer's output to AudioOut()
    std::string lang = "en";
    std::vector<std::string> extraArgs;
    bool headless = true;                  // false: a real window (needs DISPLAY in `environment`)
    std::vector<std::string> environment;  // "NAME=value", for the app only
    int timeoutSecs = 120;

    AppRun() { fs::create_directories(DataDir()); }

    // Script steps, in the order written (frames must not go back).
    AppRun& Step(nlohmann::json step) {
        steps.push_back(std::move(step));
        return *this;
    }
    AppRun& Tap(int frame, const std::string& node) {
        return Step({{"frame", frame}, {"touch", "tap"}, {"at", {{"node", node}}}});
    }
    AppRun& TapScreen(int frame, int x, int yFromBottom) {
        return Step({{"frame", frame}, {"touch", "tap"}, {"at", {{"screen", {x, yFromBottom}}}}});
    }
    AppRun& Key(int frame, const std::string& key) {
        return Step({{"frame", frame}, {"key", key}});
    }
    AppRun& Text(int frame, const std::string& text) {
        return Step({{"frame", frame}, {"text", text}});
    }
    AppRun& Shot(int frame, const std::string& name) {
        return Step({{"frame", frame}, {"screenshot", name}});
    }
    AppRun& Quit(int frame) { return Step({{"frame", frame}, {"quit", true}}); }

    // Runs the app to its end; the exit status (128 + signal when killed).
    int Run() {
        const fs::path scriptFile = dir.path() / "journey.json";
        std::ofstream(scriptFile) << nlohmann::json(steps).dump(2);
        std::vector<std::string> args = {AppBinary().string(),
                                         "--scene",
                                         scene,
                                         "--fixed-dt",
                                         std::to_string(fixedDt),
                                         "--data-dir",
                                         DataDir().string(),
                                         "--script",
                                         scriptFile.string(),
                                         "--screenshots",
                                         ShotsDir().string(),
                                         "--lang",
                                         lang};
        if (headless) args.push_back("--headless");
        if (frames >= 0) args.insert(args.end(), {"--frames", std::to_string(frames)});
        if (!micFile.empty()) args.insert(args.end(), {"--mic-file", micFile});
        if (!permission.empty()) args.insert(args.end(), {"--permission", permission});
        if (audioOut) args.insert(args.end(), {"--audio-out", AudioOut().string()});
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::string command = "env";
        for (const auto& e : environment) command += " " + Quote(e);
        command += " timeout " + std::to_string(timeoutSecs);
        for (const auto& a : args) command += " " + Quote(a);
        command += " 2>&1";
        log.clear();
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) log.append(buffer, n);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const std::string& output() const { return log; }
    bool Logged(const std::string& text) const { return log.find(text) != std::string::npos; }
    // The navigator brought the screen (its node name) fully in.
    bool Reached(const std::string& screen) const {
        return Logged(screen + ": OnSubSceneShowTransitionFinished");
    }
    // The frame number of the first (last) log line holding `text`, or -1.
    int FrameOf(const std::string& text, bool last = false) const {
        const size_t at = last ? log.rfind(text) : log.find(text);
        if (at == std::string::npos) return -1;
        const size_t lineStart = log.rfind('\n', at) + 1;
        const size_t num = log.find_first_of("0123456789", lineStart);
        return num < at ? std::atoi(log.c_str() + num) : -1;
    }

    fs::path Root() const { return dir.path(); }
    fs::path DataDir() const { return dir.path() / "data"; }
    fs::path ShotsDir() const { return dir.path() / "shots"; }
    fs::path AudioOut() const { return dir.path() / "mixed.wav"; }
    Image Screenshot(const std::string& name) const {
        auto s = Image::Load(ShotsDir() / (name + ".png"));
        if (s.empty()) ADD_FAILURE() << "no screenshot '" << name << "'\n" << log;
        return s;
    }

    static fs::path AppBinary() {
        return fs::read_symlink("/proc/self/exe").parent_path() / "chirppuppet";
    }

private:
    static std::string Quote(const std::string& s) {
        std::string q = "'";
        for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }

    testsupport::TempDir dir;
    std::vector<nlohmann::json> steps;
    std::string log;
};

}  // namespace e2e
