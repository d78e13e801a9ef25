#pragma once
// The window, the renderer and the SDL event pump. One Display is open at a time
// (Display::Current()).
//
// Modes
//   Window    a resizable SDL2 window (portrait 540 x 960 by default, high-density aware: the
//             frame is the drawable size) with an accelerated renderer, or the software renderer
//             where none exists.
//   Headless  no visible window: SDL's dummy video driver and the software renderer, drawing
//             into an offscreen frame of the same size. Frames are byte-identical run to run.
//   Auto      headless when asked (--headless) or when there is no display (DISPLAY and
//             WAYLAND_DISPLAY unset), else a window.
// In every mode cameras draw into an offscreen frame texture, which is then shown; screenshots
// read that frame, so they do not depend on what the window system does with the back buffer.
//
// Frame loop: Attach(world) adds two systems: in the Input phase (first) the texture uploads and
// the event pump; in the Render phase (last) RenderFrame: collect and draw (SceneRenderer),
// write a scheduled screenshot, present. A window is held to Application::targetFrameRate()
// (FrameLimiter; vsync at about that rate leaves it nothing to do); headless frames never are.
//
// Events: every SDL event goes to OnSdlEvent's listeners (input reads them there). SDL_QUIT asks
// the application to quit; window size changes update Screen and raise its OnResolutionChanged.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/platform/FrameLimiter.h"
#include "engine/render/SceneRenderer.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class World;

struct DisplayOptions {
    enum class Mode { Auto, Window, Headless };
    Mode mode = Mode::Auto;
    int width = 540;  // frame pixels (window: logical size; the drawable may be larger)
    int height = 960;
    std::string title = "ChirpPuppet";
    bool resizable = true;
    bool vsync = true;  // window mode only
};

// Pixels of one frame, RGBA, 8 bits each, rows top to bottom.
struct FrameImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    struct Pixel {
        uint8_t r = 0, g = 0, b = 0, a = 0;
        constexpr bool operator==(const Pixel&) const = default;
    };
    Pixel At(int x, int y) const;  // throws std::out_of_range outside the image
    bool empty() const { return rgba.empty(); }
};

class Display {
public:
    // Opens video, the window and the renderer. Throws std::runtime_error with SDL's reason.
    explicit Display(const DisplayOptions& options = {});
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    static Display* Current() { return current; }
    // True when Auto should run headless: the flag, or no display in the environment.
    static bool ShouldRunHeadless(bool headlessFlag);

    bool isHeadless() const { return headless; }
    int width() const { return frameW; }  // frame pixels
    int height() const { return frameH; }
    std::string rendererName() const;
    SDL_Window* window() const { return sdlWindow; }
    SDL_Renderer* renderer() const { return sdlRenderer; }
    SDL_Texture* frameTexture() const { return frame; }  // where screen cameras draw

    // Frame loop
    void Attach(World& world);
    void Detach();
    void PumpEvents();
    void RenderFrame(World& world);  // draw, scheduled screenshot, present
    SceneRenderer& sceneRenderer() { return scene; }

    Event<const SDL_Event&> OnSdlEvent;

    // Screenshots: the last drawn frame.
    FrameImage CaptureFrame() const;
    // Writes the last frame as PNG through an OutputFile (a complete image replaces the file, a
    // device or FIFO is written into). Throws std::runtime_error, the old file kept.
    void SaveScreenshot(const std::string& path) const;
    // Writes DIR/frame_NNNNNN.png after drawing each listed frame (Time::frameCount values); an
    // empty list means every frame. An empty dir turns the schedule off. Creates the folder.
    void SetScreenshotSchedule(const std::string& dir, std::vector<int64_t> frames = {});
    static std::string ScreenshotName(int64_t frame);  // "frame_000030.png"
    // Scheduled screenshots that could not be written (each one logged); the run's exit status.
    int FailedScreenshots() const { return failedScreenshots; }

    // The window's icon from a PNG file; false (and nothing changes) when it cannot be read or
    // there is no visible window.
    bool SetIcon(const std::string& pngPath);

    // Changes the rendering resolution; Screen reports the new size. Headless: the frame
    // becomes w x h. A window keeps its size (the frame is scaled to it when shown, and keeps its
    // share of the window when the window is resized later) and goes to or leaves full screen
    // only when fullScreen differs from the mode it is in.
    void Resize(int width, int height, bool fullScreen = false);

private:
    void CreateFrame();  // the window's drawable size times the rendering scale
    void MakeFrame(int width, int height);
    void OutputSize(int& width, int& height) const;  // the window's drawable pixels
    void SyncFrameSize();

    static inline Display* current = nullptr;
    Display* previous = nullptr;
    bool headless = false;
    SDL_Window* sdlWindow = nullptr;
    SDL_Renderer* sdlRenderer = nullptr;
    SDL_Texture* frame = nullptr;
    int frameW = 0, frameH = 0;
    double renderScaleX = 1.0, renderScaleY = 1.0;  // frame pixels per drawable pixel
    FrameLimiter limiter;                           // Application::targetFrameRate otherwise
    SceneRenderer scene;

    World* attached = nullptr;
    uint64_t inputSystem = 0, renderSystem = 0;

    std::string screenshotDir;
    std::set<int64_t> screenshotFrames;
    int failedScreenshots = 0;
};

}  // namespace engine
