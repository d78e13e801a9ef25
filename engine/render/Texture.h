#pragma once
// A picture on the GPU (or in the software renderer's memory): loaded from PNG, made from a
// surface, or made as a render target that a camera draws into.
//
// Loading:  Load(path) decodes and uploads at once. LoadAsync(path) returns a texture at once
//           whose pixels arrive later: the PNG is decoded to a surface on a worker thread and
//           uploaded on the main thread by ProcessLoads(), which the Display runs every frame.
//           Until then isLoaded() is false and the texture draws nothing.
// Filtering: linear by default (rotated and scaled sprites look smooth); SetLinearFilter(false)
//           gives nearest-neighbour sampling.
// Software renderer: every texture also keeps its pixels in memory (softwarePixels()), which the
//           scene renderer's own rasterizer samples and, for a render target, draws into.
// Lifetime: shared_ptr. Textures need the Display's renderer; closing the Display releases the
//           SDL side of every texture (they then read as not loaded) so nothing dangles.
// Main thread only, except the decoding behind LoadAsync.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Texture;
struct SDL_Surface;
struct SDL_Renderer;

namespace engine {

class Texture : public std::enable_shared_from_this<Texture> {
public:
    enum class State { Loading, Loaded, Failed };

    // Decodes and uploads now. Throws std::runtime_error (with the file and SDL's reason) when the
    // file cannot be read or there is no renderer.
    static std::shared_ptr<Texture> Load(const std::string& path);
    // Starts a background decode; `onDone` runs on the main thread once the texture is loaded or
    // failed (from ProcessLoads). A failed load logs the reason and keeps state() == Failed.
    static std::shared_ptr<Texture> LoadAsync(const std::string& path,
                                              std::function<void(Texture&)> onDone = nullptr);
    // A texture that a camera (or SetRenderTarget) can draw into. Pixel format is an SDL pixel
    // format enum (0: the renderer's default, RGBA8888). Cleared to transparent black.
    static std::shared_ptr<Texture> CreateRenderTarget(int width, int height,
                                                       unsigned pixelFormat = 0);
    // A texture whose pixels the caller replaces often (video frames), transparent black at first.
    static std::shared_ptr<Texture> CreateStreaming(int width, int height);
    // Replaces every pixel: ARGB8888 words (as softwarePixels), width() per row. Main thread.
    void UpdatePixels(const uint32_t* argb);

    // Uploads a copy of the surface (which the caller keeps).
    static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface, const std::string& name = "");
    // A picture that code paints at run time (SetPixels), cleared to transparent black.
    // std::invalid_argument for a size below 1 or above 8192; std::runtime_error without renderer.
    static std::shared_ptr<Texture> CreateWritable(int width, int height,
                                                   const std::string& name = "");

    // Uploads the finished background decodes; runs their callbacks. Main thread, once a frame.
    static void ProcessLoads();
    // Waits until every background decode so far has finished and is uploaded (tests, loading
    // screens). Main thread.
    static void FinishLoads();

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return w; }
    int height() const { return h; }
    State state() const { return loadState; }
    bool isLoaded() const { return loadState == State::Loaded && sdl != nullptr; }
    bool isRenderTarget() const { return target; }
    const std::string& name() const { return textureName; }  // the file, or what made it

    // Replaces every pixel: ARGB8888 words (see softwarePixels), width() per row, rows top to
    // bottom. Works on any loaded texture that is not a render target. std::invalid_argument
    // when the count is not width() x height(), std::logic_error when not loaded or a target.
    void SetPixels(const std::vector<uint32_t>& argb);

    // The same picture as a flat white shape with this texture's alpha, made once on first use
    // (and again after SetPixels), so that a vertex colour paints it in one solid colour
    // (outlines, glows). Null while this texture is not loaded.
    const Texture* Silhouette() const;
    // Lets the silhouette go once nothing draws it any more (it is made again on next use).
    void ReleaseSilhouette() const { silhouette.reset(); }

    void SetLinearFilter(bool linear);
    bool linearFilter() const { return linear; }

    SDL_Texture* sdlTexture() const { return sdl; }  // null until loaded

    // On the software renderer: the pixels as ARGB8888 words (a << 24 | r << 16 | g << 8 | b),
    // width() per row, rows top to bottom. Empty on other renderers and until loaded.
    const std::vector<uint32_t>& softwarePixels() const { return cpuPixels; }

    // The renderer textures are made on (the Display binds it; null unbinds and releases the SDL
    // side of every live texture first, so nothing dangles).
    static void BindRenderer(SDL_Renderer* renderer);
    static SDL_Renderer* boundRenderer();

private:
    Texture() = default;
    void Adopt(SDL_Texture* t);
    void KeepPixels(SDL_Surface* surface);  // software renderer only
    // A render target's pixels after the scene renderer drew into them: copies them to the SDL
    // side, so anything reading the SDL texture sees the same picture.
    void UploadSoftwarePixels();
    // Uploads ARGB8888 words to the SDL side, converting to the texture's own format.
    void UploadArgb(const uint32_t* argb);
    // This texture's pixels as ARGB8888 (kept ones, or read back from the renderer); empty when
    // they cannot be had.
    std::vector<uint32_t> ReadArgb() const;
    friend class TextureLoader;
    friend class SceneRenderer;

    SDL_Texture* sdl = nullptr;
    int w = 0, h = 0;
    State loadState = State::Loading;
    bool target = false;
    bool linear = true;
    std::string textureName;
    std::vector<uint32_t> cpuPixels;
    mutable std::shared_ptr<Texture> silhouette;  // made by Silhouette()
};

}  // namespace engine
