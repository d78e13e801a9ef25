/*
 * Opens an SDL window and renderer, hidden and software-drawn when headless, and runs a world's
 * input and drawing through them. Attach registers two systems: one drains SDL events into
 * Application and OnSdlEvent, the other draws the scene into an off-screen frame texture, saves
 * scheduled screenshots from it and copies it to the window. Because drawing goes to that texture,
 * its resolution can differ from the window's; Resize sets the ratio and CreateFrame reapplies it
 * when the window changes. Screen is told the size whenever the texture is remade.
 */
#include "engine/platform/Display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/OutputFile.h"
#include "engine/platform/Screen.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Systems registered in a world hold this instead of the Display itself, so a Display closed
// before its world is stepped again leaves inert systems behind, not dangling ones.
struct Token {
    // Set to null by the Display's destructor; the systems check it before each use.
    Display* display;
};

// A variable that is set but empty counts as missing.
bool HasEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Reads SDL's last error at once, so build the exception before any cleanup call that could
// replace that text.
std::runtime_error SdlError(const std::string& what) {
    return std::runtime_error("Display: " + what + ": " + SDL_GetError());
}

}  // namespace

FrameImage::Pixel FrameImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw std::out_of_range("FrameImage::At(" + std::to_string(x) + ", " + std::to_string(y) +
                                ") outside " + std::to_string(width) + "x" +
                                std::to_string(height));
    // Rows run top to bottom with four bytes a pixel: in an image 4 wide, (1, 2) starts at (2 * 4
    // + 1) * 4 = 36. The casts make the product size_t, so large images do not overflow int.
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool Display::ShouldRunHeadless(bool headlessFlag) {
    return headlessFlag || (!HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY"));
}

// Looking up an unknown Display inserts an empty pointer, which callers must expect. References
// into a std::map stay valid when other entries are added.
static std::shared_ptr<Token>& TokenOf(const Display* d) {
    static std::map<const Display*, std::shared_ptr<Token>> tokens;
    return tokens[d];
}

Display::Display(const DisplayOptions& options) : previous(current) {
    if (options.width < 1 || options.height < 1)
        throw std::invalid_argument("Display: size " + std::to_string(options.width) + "x" +
                                    std::to_string(options.height));
    headless = options.mode == DisplayOptions::Mode::Headless ||
               (options.mode == DisplayOptions::Mode::Auto && ShouldRunHeadless(false));
    // SDL picks its video driver during initialisation, so the hint has to come first. Override
    // priority makes it win over a driver named in the environment.
    if (headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw SdlError("video init");
    IMG_Init(IMG_INIT_PNG);

    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (headless)
        flags |= SDL_WINDOW_HIDDEN;
    else
        flags |= SDL_WINDOW_SHOWN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    sdlWindow = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!sdlWindow) {
        // A constructor that throws gets no destructor call, so what was opened so far is released
        // by hand, after the error text has been captured.
        std::runtime_error e = SdlError("cannot create the window");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw e;
    }
    if (!headless) {
        Uint32 rf = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
        if (options.vsync) rf |= SDL_RENDERER_PRESENTVSYNC;
        sdlRenderer = SDL_CreateRenderer(sdlWindow, -1, rf);
    }
    // Reached both when headless and when no accelerated renderer could be made, so a window can
    // still open with software drawing.
    if (!sdlRenderer)
        sdlRenderer =
            SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!sdlRenderer) {
        std::runtime_error e = SdlError("cannot create a renderer");
        SDL_DestroyWindow(sdlWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw e;
    }
    SDL_SetRenderDrawBlendMode(sdlRenderer, SDL_BLENDMODE_BLEND);
    Texture::BindRenderer(sdlRenderer);
    float ddpi = 0.0f;
    // Without a real screen, or when the query fails, 0 is reported as the density.
    if (!headless && SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) != 0) ddpi = 0.0f;
    Screen::ReportPlatformDpi(ddpi);
    Screen::ReportFullScreen(false);
    current = this;
    // Must exist before Attach, whose systems keep only a weak pointer to it.
    TokenOf(this) = std::make_shared<Token>(Token{this});
    CreateFrame();
    Log::Info("Display -> " + std::string(headless ? "headless " : "window ") +
              std::to_string(frameW) + "x" + std::to_string(frameH) + " on " + rendererName());
}

Display::~Display() {
    // Cutting the token first turns any systems still registered in a world into no-ops before the
    // renderer goes away.
    if (auto& t = TokenOf(this)) t->display = nullptr;
    TokenOf(this).reset();
    Texture::BindRenderer(nullptr);
    // The frame goes before its renderer, because destroying a renderer also frees its textures.
    if (frame) SDL_DestroyTexture(frame);
    SDL_DestroyRenderer(sdlRenderer);
    SDL_DestroyWindow(sdlWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // Hands the role of current Display back to the one that held it when this one opened, and
    // rebinds that one's renderer.
    if (current == this) current = previous;
    if (current) Texture::BindRenderer(current->sdlRenderer);
}

std::string Display::rendererName() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sdlRenderer, &info) != 0 || !info.name) return "unknown";
    return info.name;
}

// Gives the window's drawable size in pixels. SDL reports the size of the render target while one
// is set, so the target is removed for the query and put back afterwards.
void Display::OutputSize(int& w, int& h) const {
    SDL_Texture* target = SDL_GetRenderTarget(sdlRenderer);
    SDL_SetRenderTarget(sdlRenderer, nullptr);
    SDL_GetRendererOutputSize(sdlRenderer, &w, &h);
    if (w < 1 || h < 1) SDL_GetWindowSize(sdlWindow, &w, &h);
    SDL_SetRenderTarget(sdlRenderer, target);
}

void Display::CreateFrame() {
    int w = 0, h = 0;
    OutputSize(w, h);
    // A lowered rendering resolution keeps its share of the window when the window changes.
    w = std::max(1, static_cast<int>(std::lround(w * renderScaleX)));
    h = std::max(1, static_cast<int>(std::lround(h * renderScaleY)));
    MakeFrame(w, h);
}

void Display::MakeFrame(int w, int h) {
    // An unchanged size keeps the texture and its contents, so repeated size events cost little.
    if (frame && w == frameW && h == frameH) return;
    SDL_SetRenderTarget(sdlRenderer, nullptr);
    if (frame) SDL_DestroyTexture(frame);
    frame =
        SDL_CreateTexture(sdlRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!frame) throw SdlError("cannot create the frame");
    // No blending: the copy to the window replaces what is there, whatever alpha the scene left in
    // the frame.
    SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
    frameW = w;
    frameH = h;
    SDL_SetRenderTarget(sdlRenderer, frame);
    // A new target texture has undefined contents, so it starts as opaque black.
    SDL_SetRenderDrawColor(sdlRenderer, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer);
    Screen::ReportFrameSize(w, h);
}

void Display::SyncFrameSize() { CreateFrame(); }

bool Display::SetIcon(const std::string& pngPath) {
    if (headless || !sdlWindow) return false;
    SDL_Surface* icon = IMG_Load(pngPath.c_str());
    if (!icon) {
        Log::Warning("Display: no window icon: " + std::string(IMG_GetError()));
        return false;
    }
    SDL_SetWindowIcon(sdlWindow, icon);
    // SDL keeps its own copy of the icon, so the surface can be freed here.
    SDL_FreeSurface(icon);
    return true;
}

void Display::Resize(int w, int h, bool fullScreen) {
    if (w < 1 || h < 1)
        throw std::invalid_argument("Display::Resize: " + std::to_string(w) + "x" +
                                    std::to_string(h));
    if (!headless) {
        // The window is the user's: its size stays, and its mode changes only when asked to.
        if (fullScreen != Screen::fullScreen()) {
            SDL_SetWindowFullscreen(sdlWindow, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            Screen::ReportFullScreen(fullScreen);
        }
        // Measured after any mode switch, so the ratio is taken against the new output size.
        // Asking for 960x540 on a 1920x1080 output stores 0.5 for both axes, and later window
        // changes keep that share.
        int ow = 0, oh = 0;
        OutputSize(ow, oh);
        renderScaleX = static_cast<double>(w) / ow;
        renderScaleY = static_cast<double>(h) / oh;
        MakeFrame(w, h);
        return;
    }
    SDL_SetWindowSize(sdlWindow, w, h);
    Screen::ReportFullScreen(fullScreen);
    // The dummy driver has no drawable of its own to report: the frame is the asked size.
    if (frame) SDL_DestroyTexture(frame);
    frame =
        SDL_CreateTexture(sdlRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!frame) throw SdlError("cannot create the frame");
    SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
    frameW = w;
    frameH = h;
    Screen::ReportFrameSize(w, h);
}

void Display::Attach(World& world) {
    // A Display serves one world at a time, so the earlier one is let go first.
    Detach();
    std::weak_ptr<Token> token = TokenOf(this);
    attached = &world;
    inputSystem = world.AddSystem(
        FramePhase::Input,
        [token] {
            // Locking keeps the token alive for the call; a failed lock or a null display means
            // the Display has closed and there is nothing to do.
            auto t = token.lock();
            if (!t || !t->display) return;
            Texture::ProcessLoads();
            t->display->PumpEvents();
        },
        -1000);
    World* w = &world;
    renderSystem = world.AddSystem(
        FramePhase::Render,
        [token, w] {
            auto t = token.lock();
            if (t && t->display) t->display->RenderFrame(*w);
        },
        1000);
}

void Display::Detach() {
    // Only a world that is still current can be told; otherwise the token keeps the systems inert.
    if (attached && World::Current() == attached) {
        attached->RemoveSystem(inputSystem);
        attached->RemoveSystem(renderSystem);
    }
    attached = nullptr;
}

// Empties the whole queue each time. Application hears of quit and pause before OnSdlEvent passes
// the same event to its listeners. Minimising may arrive along with a background event, but
// NotifyPause ignores a repeated state.
void Display::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) Application::Quit();
        if (e.type == SDL_APP_WILLENTERBACKGROUND) Application::NotifyPause(true);
        if (e.type == SDL_APP_DIDENTERFOREGROUND) Application::NotifyPause(false);
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_MINIMIZED)
            Application::NotifyPause(true);
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_RESTORED)
            Application::NotifyPause(false);
        // Headless frames keep the size given to Resize, so window size events must not remake
        // them.
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
            !headless)
            SyncFrameSize();
        OnSdlEvent.Invoke(e);
    }
}

void Display::RenderFrame(World& world) {
    scene.RenderFrame(world, sdlRenderer, frame);
    // An empty frame set with a folder given means a screenshot of every frame.
    if (!screenshotDir.empty() &&
        (screenshotFrames.empty() || screenshotFrames.count(Time::frameCount()))) {
        const std::string path =
            (std::filesystem::path(screenshotDir) / ScreenshotName(Time::frameCount())).string();
        try {
            SaveScreenshot(path);
        } catch (const std::exception& e) {
            // A failed screenshot is logged and counted, and the frame loop carries on.
            Log::Error(std::string("Display -> screenshot: ") + e.what());
            ++failedScreenshots;
        }
    }
    if (headless) {
        // Nothing to show, but the queued commands must run: SDL batches them until a present
        // or a flush, and an unflushed queue grows every frame.
        SDL_RenderFlush(sdlRenderer);
        return;
    }
    // With no target, drawing goes to the window itself; clearing the clip rectangle keeps the
    // copy from being cut off.
    SDL_SetRenderTarget(sdlRenderer, nullptr);
    SDL_RenderSetClipRect(sdlRenderer, nullptr);
    SDL_SetRenderDrawColor(sdlRenderer, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer);
    SDL_RenderCopy(sdlRenderer, frame, nullptr, nullptr);  // scaled to the window
    SDL_RenderPresent(sdlRenderer);
    // Where vsync already paces the loop at about the target, the limiter finds every frame on
    // time and never sleeps (renderers may claim vsync without it, so the claim is not trusted).
    limiter.Wait(Application::targetFrameRate());
}

FrameImage Display::CaptureFrame() const {
    FrameImage img;
    img.width = frameW;
    img.height = frameH;
    img.rgba.resize(static_cast<size_t>(frameW) * static_cast<size_t>(frameH) * 4);
    // SDL reads pixels from the current target, so the frame is selected for the read. The old
    // target is restored before the result is checked, so a failure does not leave it switched.
    SDL_Texture* previousTarget = SDL_GetRenderTarget(sdlRenderer);
    SDL_SetRenderTarget(sdlRenderer, frame);
    SDL_RenderSetClipRect(sdlRenderer, nullptr);
    const int rc = SDL_RenderReadPixels(sdlRenderer, nullptr, SDL_PIXELFORMAT_RGBA32,
                                        img.rgba.data(), frameW * 4);
    SDL_SetRenderTarget(sdlRenderer, previousTarget);
    if (rc != 0) throw SdlError("cannot read the frame");
    return img;
}

namespace {
// SDL_image writes the PNG through this, so that every write reaches the output file's checks
// (IMG_SavePNG reports success even when its writes failed).
Sint64 OutSize(SDL_RWops* rw) {
    return static_cast<OutputFile*>(rw->hidden.unknown.data1)->Length();
}
// Translates SDL's seek origins to the C library's; anything other than current or end counts from
// the start.
Sint64 OutSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    const int w = whence == RW_SEEK_CUR ? SEEK_CUR : whence == RW_SEEK_END ? SEEK_END : SEEK_SET;
    return static_cast<OutputFile*>(rw->hidden.unknown.data1)->Seek(offset, w);
}
// The stream is write-only, so reads report zero items.
size_t OutRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
size_t OutWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* out = static_cast<OutputFile*>(rw->hidden.unknown.data1);
    // SDL counts items, not bytes, and a write is all or nothing: either every item is reported or
    // none.
    return out->Write(data, size * count) ? count : 0;
}
// Frees only SDL's wrapper. The OutputFile belongs to SaveScreenshot, which still has to commit or
// discard it.
int OutClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}
}  // namespace

void Display::SaveScreenshot(const std::string& path) const {
    FrameImage img = CaptureFrame();
    // The surface borrows img's pixels instead of copying them, so img must outlive it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height, 32,
                                                        img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) throw SdlError("cannot wrap the frame");
    OutputFile out;
    // A null rw covers both a file that did not open and a failed allocation; the message below
    // uses the file's error if there is one.
    SDL_RWops* rw = out.Open(path) ? SDL_AllocRW() : nullptr;
    if (!rw) {
        SDL_FreeSurface(s);
        throw std::runtime_error("Display: cannot write " + path + ": " +
                                 (out.Error().empty() ? SDL_GetError() : out.Error()));
    }
    rw->size = OutSize;
    rw->seek = OutSeek;
    rw->read = OutRead;
    rw->write = OutWrite;
    rw->close = OutClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    // The final 1 makes SDL_image close rw through OutClose, so rw must not be used after this.
    const int rc = IMG_SavePNG_RW(s, rw, 1);
    SDL_FreeSurface(s);
    // Only a complete image takes the name; the old file stays otherwise.
    if (rc != 0 || !out.Commit()) {
        // The reason is copied before Discard runs.
        const std::string why = !out.Error().empty() ? out.Error() : IMG_GetError();
        out.Discard();
        throw std::runtime_error("Display: cannot write " + path + ": " + why);
    }
}

void Display::SetScreenshotSchedule(const std::string& dir, std::vector<int64_t> frames) {
    screenshotDir = dir;
    // The set drops duplicate frame numbers and makes the check in RenderFrame a simple lookup.
    screenshotFrames = std::set<int64_t>(frames.begin(), frames.end());
    // An empty folder name turns screenshots off.
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw std::runtime_error("Display: cannot create " + dir + ": " + ec.message());
}

// Frame 42 becomes frame_000042.png. Zero padding makes names sort in frame order up to 999999;
// larger numbers simply grow wider, and the buffer has room for any 64-bit value.
std::string Display::ScreenshotName(int64_t frame) {
    char buf[40];
    std::snprintf(buf, sizeof(buf), "frame_%06lld.png", static_cast<long long>(frame));
    return buf;
}

}  // namespace engine
