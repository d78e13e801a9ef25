#pragma once
// Runs the real chirppuppet binary the way a user (or a demo) would, headless, and lets a test
// look at what came out: screenshots, files in the data folder, the mixed sound, the log.
//
//   e2e::AppRun app;                                // a fresh temp folder for everything
//   app.micFile = testsupport::Fixture("speech_en_48k.wav");
//   app.WaitForMenu().Tap(0, "Scenes/Menu/Canvas/PlayButton");
//   app.WaitFor("Scenes/Record/Content/Microphone").Shot(e2e::SETTLE_FRAMES, "record").Quit(2);
//   ASSERT_EQ(app.Run(), 0) << app.output();
//   EXPECT_TRUE(app.Reached("Record"));             // the screen finished appearing
//   e2e::Image shot = app.Screenshot("record");     // shot.At(x, y) in pixels, y down
//   app.AudioOut()                                  // the mixer's output as a WAV (audioOut)
//
// The app starts in `scene` ("Game": the navigator and every screen at once; "Splash": the
// whole start-up) with every frame lasting `fixedDt`, so animations are reproducible; loading
// (templates, characters) takes what it takes on the machine, which is why journeys wait for
// nodes instead of counting frames from the start. Screens are judged from the navigator's log
// (debug builds) through Reached, and from the screenshots. A run that hangs is ended after
// `timeoutSecs`; give every journey a Quit (or `frames`).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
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

// Frames a screen takes to come in (0.5 s at 1/30 s a frame, and a little more).
inline constexpr int SETTLE_FRAMES = 20;
// Frames of a move from one screen to another (the leaving screen's 0.5 s, then the coming one's).
inline constexpr int MOVE_FRAMES = 36;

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
    // How many pixels of the rectangle differ from `other`'s by more than `tolerance` somewhere.
    int Differences(const Image& other, int x0, int y0, int x1, int y1, int tolerance = 24) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(x, y).Near(other.At(x, y), tolerance) ? 0 : 1;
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

// A sound file's first channel (empty when it cannot be read).
inline std::vector<float> ReadMono(const fs::path& p, int* rate = nullptr) {
    SF_INFO info{};
    SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> all(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    std::vector<float> mono(static_cast<size_t>(info.frames));
    for (sf_count_t i = 0; i < info.frames; ++i) mono[i] = all[i * info.channels];
    if (rate) *rate = info.samplerate;
    return mono;
}

// The first sample from `from` on louder than `above` (a clip's low noise floor is not its
// start); s.size() when there is none.
inline size_t FirstSound(const std::vector<float>& s, size_t from = 0, float above = 1e-4f) {
    for (size_t i = from; i < s.size(); ++i)
        if (std::fabs(s[i]) > above) return i;
    return s.size();
}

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
    // The app is killed (SIGKILL, no chance to clean up) as soon as its log shows this text.
    std::string killWhenLogged;

    AppRun() { fs::create_directories(DataDir()); }

    // Script steps, in the order written. Each helper's `after` counts frames from the step
    // before it (0: the same frame); WaitFor holds the script until a node is active, so a
    // journey follows the app however long its loading takes.
    AppRun& Step(nlohmann::json step) {
        steps.push_back(std::move(step));
        return *this;
    }
    AppRun& WaitFor(const std::string& node) { return Step({{"after", 0}, {"wait", node}}); }
    AppRun& WaitUntilGone(const std::string& node) {
        return Step({{"after", 0}, {"waitGone", node}});
    }
    // The menu has finished appearing after the start-up: the preloading screen has gone, and
    // the menu's show (0.5 s) is over. (While the navigator prepares the screens each one is
    // active for a frame, so waiting for a menu node alone could stop too early.)
    AppRun& WaitForMenu() {
        return WaitUntilGone("Scenes/Preloading/Content")
            .WaitFor("Scenes/Menu/Canvas/PlayButton")
            .Step({{"after", SETTLE_FRAMES}, {"wait", "Scenes/Menu/Canvas/PlayButton"}});
    }
    AppRun& Tap(int after, const std::string& node) {
        return Step({{"after", after}, {"touch", "tap"}, {"at", {{"node", node}}}});
    }
    AppRun& TapWorld(int after, float x, float y) {
        return Step({{"after", after}, {"touch", "tap"}, {"at", {{"world", {x, y}}}}});
    }
    AppRun& Key(int after, const std::string& key) {
        return Step({{"after", after}, {"key", key}});
    }
    AppRun& Text(int after, const std::string& text) {
        return Step({{"after", after}, {"text", text}});
    }
    AppRun& Shot(int after, const std::string& name) {
        return Step({{"after", after}, {"screenshot", name}});
    }
    AppRun& Quit(int after) { return Step({{"after", after}, {"quit", true}}); }
    AppRun& App(int after, const std::string& state) {  // "background" or "foreground"
        return Step({{"after", after}, {"app", state}});
    }
    // A new script for the next Run, in the same folders: the app started again.
    AppRun& ClearSteps() {
        steps.clear();
        return *this;
    }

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
        // The shell gives its process id to `timeout` (exec), which leads a process group of its
        // own with the app in it: the group is what a kill ends.
        const bool kill = !killWhenLogged.empty();
        std::string command = kill ? "echo $$; exec env" : "env";
        for (const auto& e : environment) command += " " + Quote(e);
        command += " timeout " + std::to_string(timeoutSecs);
        for (const auto& a : args) command += " " + Quote(a);
        command += " 2>&1";
        log.clear();
        killed = false;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        char buffer[4096];
        ssize_t n;
        pid_t group = 0;
        while ((n = read(fileno(pipe), buffer, sizeof(buffer))) > 0) {
            log.append(buffer, static_cast<size_t>(n));
            if (kill && group == 0 && log.find('\n') != std::string::npos) {
                group = static_cast<pid_t>(std::atol(log.c_str()));
                log.erase(0, log.find('\n') + 1);
            }
            if (kill && group > 0 && !killed && Logged(killWhenLogged)) {
                ::kill(-group, SIGKILL);
                killed = true;
            }
        }
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const std::string& output() const { return log; }
    bool WasKilled() const { return killed; }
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
    bool killed = false;
};

}  // namespace e2e
