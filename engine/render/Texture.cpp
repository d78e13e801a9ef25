/*
 * Creates SDL textures from image files, surfaces and raw ARGB words, all on the single renderer
 * held in gRenderer. The synchronous factories make the SDL texture first and then wrap it through
 * Track and Adopt; background loads pass through TextureLoader, whose worker decodes and whose
 * Process uploads on the calling thread. A texture is listed in LiveTextures from Track until its
 * destructor, which is how BindRenderer reaches the SDL handles it must release. Under SDL's
 * software renderer cpuPixels holds a second copy of the picture, so code that writes pixels has
 * to keep the two equal.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/Log.h"

namespace engine {

namespace {

SDL_Renderer* gRenderer = nullptr;
bool gSoftware = false;  // gRenderer is SDL's software renderer: textures keep their pixels

// Never destroyed: textures cached in other statics may outlive any static set.
std::set<Texture*>& LiveTextures() {
    static auto* live = new std::set<Texture*>();
    return *live;
}

}  // namespace

// One worker thread decodes PNG files into surfaces; the main thread uploads them.
class TextureLoader {
public:
    struct Job {
        // Held weakly, so a queued load does not keep its texture alive. If the last shared_ptr
        // goes first, Finish frees the surface and skips both the upload and onDone.
        std::weak_ptr<Texture> texture;
        std::string path;
        std::function<void(Texture&)> onDone;
        // A raw owning pointer: set by the worker, freed by Finish or by the loader's destructor.
        // Copying a job does not copy the surface.
        SDL_Surface* surface = nullptr;
        std::string error;
    };

    static TextureLoader& instance() {
        static TextureLoader loader;
        return loader;
    }

    // The thread starts with the first job. The push and the count change under one lock, so a
    // waiting Process cannot see an empty loader while a job is already queued.
    void Enqueue(Job job) {
        {
            std::lock_guard lock(mutex);
            pending.push_back(std::move(job));
            ++outstanding;
            if (!worker.joinable()) worker = std::thread([this] { Run(); });
        }
        wake.notify_all();
    }

    // With wait false, takes what is decoded now and returns. With wait true, repeats until
    // nothing is outstanding, including loads that callbacks queue meanwhile: with two jobs
    // queued, a pass that finishes one leaves outstanding at 1, so the loop waits again.
    void Process(bool wait) {
        for (;;) {
            std::deque<Job> ready;
            {
                std::unique_lock lock(mutex);
                // The outstanding == 0 half lets a wait with nothing queued return at once instead
                // of sleeping forever.
                if (wait) doneCv.wait(lock, [this] { return !done.empty() || outstanding == 0; });
                // Takes the whole queue in one swap and drops the lock before Finish, which locks
                // the same non-recursive mutex and runs callbacks that may queue further loads.
                ready.swap(done);
            }
            for (auto& job : ready) Finish(job);
            if (!wait) return;
            std::lock_guard lock(mutex);
            if (outstanding == 0 && done.empty()) return;
        }
    }

    // The worker finishes the decode it is in, then leaves. After the join no other thread touches
    // done, so its surfaces are freed without the lock.
    ~TextureLoader() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
        for (auto& j : done)
            if (j.surface) SDL_FreeSurface(j.surface);
    }

private:
    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !pending.empty(); });
                // Tested before the queue is read, so jobs still pending at shutdown are dropped;
                // they own no surface yet.
                if (stopping) return;
                job = std::move(pending.front());
                pending.pop_front();
            }
            // Decoding runs outside the lock, so Enqueue and Process are not held up by a large
            // file.
            job.surface = IMG_Load(job.path.c_str());
            // SDL keeps its error text per thread, so it has to be copied here on the worker; the
            // main thread could not read it later.
            if (!job.surface) job.error = IMG_GetError();
            {
                std::lock_guard lock(mutex);
                done.push_back(std::move(job));
            }
            doneCv.notify_all();
        }
    }

    void Finish(Job& job) {
        {
            std::lock_guard lock(mutex);
            // Counted down here and not when the decode ends, so outstanding also covers surfaces
            // that still wait for their upload.
            --outstanding;
        }
        auto tex = job.texture.lock();
        if (!tex) {
            if (job.surface) SDL_FreeSurface(job.surface);
            return;
        }
        if (job.surface && gRenderer) {
            SDL_Texture* t = SDL_CreateTextureFromSurface(gRenderer, job.surface);
            if (t) {
                // Adopt has to come before KeepPixels, which returns early while sdl is null.
                tex->Adopt(t);
                tex->KeepPixels(job.surface);
            } else {
                job.error = SDL_GetError();
            }
        } else if (job.surface) {
            job.error = "no renderer";
        }
        if (job.surface) SDL_FreeSurface(job.surface);
        // One test covers all three failures: no surface from the decode, no renderer bound, or a
        // refused upload. The state is set before onDone, so the callback sees the final result.
        if (!tex->isLoaded()) {
            tex->loadState = Texture::State::Failed;
            Log::Error("Texture -> cannot load " + job.path + ": " + job.error);
        }
        if (job.onDone) job.onDone(*tex);
    }

    std::mutex mutex;
    std::condition_variable wake, doneCv;
    std::deque<Job> pending, done;
    // Jobs queued but not yet through Finish, guarded by mutex like the two queues and stopping.
    int outstanding = 0;
    bool stopping = false;
    std::thread worker;
};

// Has to run while the old renderer still exists, because SDL_DestroyRenderer frees its textures
// itself and the handles kept here would then dangle. Binding the same pointer again releases
// nothing.
void Texture::BindRenderer(SDL_Renderer* renderer) {
    if (renderer != gRenderer) {
        for (Texture* t : LiveTextures()) {
            if (t->sdl) SDL_DestroyTexture(t->sdl);
            // loadState stays as it was; isLoaded() turns false through the null handle. The
            // Texture objects themselves survive, so the set does not change while it is iterated.
            t->sdl = nullptr;
            t->cpuPixels = {};
        }
    }
    gRenderer = renderer;
    SDL_RendererInfo info{};
    gSoftware = renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
                (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SDL_Renderer* Texture::boundRenderer() { return gRenderer; }

// The constructor is private, which rules out std::make_shared, so factories pass a raw pointer
// here to be registered and owned.
static std::shared_ptr<Texture> Track(Texture* raw) {
    LiveTextures().insert(raw);
    return std::shared_ptr<Texture>(raw);
}

Texture::~Texture() {
    LiveTextures().erase(this);
    if (sdl) SDL_DestroyTexture(sdl);
}

// Takes ownership of t and frees any earlier handle. The size is read back from SDL, and a filter
// chosen before the load arrived is applied now through linear.
void Texture::Adopt(SDL_Texture* t) {
    if (sdl) SDL_DestroyTexture(sdl);
    sdl = t;
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    loadState = State::Loaded;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    if (!gRenderer)
        throw std::runtime_error("Texture::Load(" + path + "): no renderer (open a Display first)");
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) throw std::runtime_error("Texture::Load(" + path + "): " + IMG_GetError());
    std::shared_ptr<Texture> t;
    // FromSurface can throw, and the surface is a raw pointer, so it is freed on both paths.
    try {
        t = FromSurface(s, path);
    } catch (...) {
        SDL_FreeSurface(s);
        throw;
    }
    SDL_FreeSurface(s);
    return t;
}

// Needs no renderer yet: one has to be bound only by the time Finish uploads the surface.
std::shared_ptr<Texture> Texture::LoadAsync(const std::string& path,
                                            std::function<void(Texture&)> onDone) {
    auto t = Track(new Texture());
    t->textureName = path;
    TextureLoader::instance().Enqueue({t, path, std::move(onDone)});
    return t;
}

std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface, const std::string& name) {
    if (!gRenderer)
        throw std::runtime_error("Texture::FromSurface: no renderer (open a Display first)");
    SDL_Texture* sdlTex = SDL_CreateTextureFromSurface(gRenderer, surface);
    if (!sdlTex) throw std::runtime_error("Texture::FromSurface(" + name + "): " + SDL_GetError());
    auto t = Track(new Texture());
    t->textureName = name;
    t->Adopt(sdlTex);
    t->KeepPixels(surface);
    return t;
}

std::shared_ptr<Texture> Texture::CreateRenderTarget(int width, int height, unsigned pixelFormat) {
    if (!gRenderer)
        throw std::runtime_error("Texture::CreateRenderTarget: no renderer (open a Display first)");
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("Texture::CreateRenderTarget: size " + std::to_string(width) +
                                    "x" + std::to_string(height));
    SDL_Texture* sdlTex = SDL_CreateTexture(
        gRenderer, pixelFormat ? pixelFormat : static_cast<Uint32>(SDL_PIXELFORMAT_RGBA8888),
        SDL_TEXTUREACCESS_TARGET, width, height);
    if (!sdlTex)
        throw std::runtime_error(std::string("Texture::CreateRenderTarget: ") + SDL_GetError());
    auto t = Track(new Texture());
    t->textureName = "render target " + std::to_string(width) + "x" + std::to_string(height);
    t->target = true;
    t->Adopt(sdlTex);
    // The software copy starts as zero words to match the clear below.
    if (gSoftware)
        t->cpuPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    // A new target's contents are undefined until cleared. The caller's target is saved and put
    // back, so creating a texture in the middle of a frame does not redirect its drawing.
    SDL_Texture* previous = SDL_GetRenderTarget(gRenderer);
    SDL_SetRenderTarget(gRenderer, sdlTex);
    SDL_SetRenderDrawColor(gRenderer, 0, 0, 0, 0);
    SDL_RenderClear(gRenderer);
    SDL_SetRenderTarget(gRenderer, previous);
    return t;
}

std::shared_ptr<Texture> Texture::CreateStreaming(int width, int height) {
    if (!gRenderer)
        throw std::runtime_error("Texture::CreateStreaming: no renderer (open a Display first)");
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("Texture::CreateStreaming: size " + std::to_string(width) +
                                    "x" + std::to_string(height));
    SDL_Texture* sdlTex = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!sdlTex)
        throw std::runtime_error(std::string("Texture::CreateStreaming: ") + SDL_GetError());
    auto t = Track(new Texture());
    t->textureName = "streaming " + std::to_string(width) + "x" + std::to_string(height);
    t->Adopt(sdlTex);
    const std::vector<uint32_t> clear(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    t->UpdatePixels(clear.data());
    return t;
}

// argb must point to at least w * h words. The pitch is in bytes: a 3 x 2 texture reads 6 words at
// 12 bytes per row. No format conversion happens, so the texture has to be ARGB8888 already.
void Texture::UpdatePixels(const uint32_t* argb) {
    if (!sdl) return;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (gSoftware) cpuPixels.assign(argb, argb + count);
    SDL_UpdateTexture(sdl, nullptr, argb, w * 4);
}

// Old pixels are cleared first, so a failed conversion leaves cpuPixels empty and not stale.
void Texture::KeepPixels(SDL_Surface* surface) {
    cpuPixels.clear();
    if (!gSoftware || !sdl) return;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) {
        Log::Error("Texture -> cannot keep the pixels of " + textureName + ": " + SDL_GetError());
        return;
    }
    cpuPixels.resize(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h));
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        // A surface row may be padded, so rows are found through pitch in bytes and packed
        // together at argb->w words each.
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(argb->pixels) + static_cast<ptrdiff_t>(y) * argb->pitch);
        std::copy(row, row + argb->w, cpuPixels.begin() + static_cast<ptrdiff_t>(y) * argb->w);
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
}

void Texture::UploadSoftwarePixels() {
    // The size test also stops the call on other renderers, where cpuPixels is empty.
    if (!sdl || cpuPixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return;
    UploadArgb(cpuPixels.data());
}

// Expects a live sdl handle and w * h words; both callers check this first.
void Texture::UploadArgb(const uint32_t* argb) {
    Uint32 format = 0;
    SDL_QueryTexture(sdl, &format, nullptr, nullptr, nullptr);
    if (format == SDL_PIXELFORMAT_ARGB8888) {
        SDL_UpdateTexture(sdl, nullptr, argb, w * 4);
        return;
    }
    const int bpp = SDL_BYTESPERPIXEL(format);
    // The buffer is sized by the target format: 10 x 2 pixels at 3 bytes each take 60 bytes with a
    // pitch of 30. If the conversion fails, the SDL texture keeps its old picture.
    std::vector<uint8_t> converted(static_cast<size_t>(w) * static_cast<size_t>(h) *
                                   static_cast<size_t>(bpp));
    if (SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, argb, w * 4, format, converted.data(),
                          w * bpp) == 0)
        SDL_UpdateTexture(sdl, nullptr, converted.data(), w * bpp);
}

std::shared_ptr<Texture> Texture::CreateWritable(int width, int height, const std::string& name) {
    if (!gRenderer)
        throw std::runtime_error("Texture::CreateWritable: no renderer (open a Display first)");
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        throw std::invalid_argument("Texture::CreateWritable: size " + std::to_string(width) + "x" +
                                    std::to_string(height));
    SDL_Texture* sdlTex = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STATIC, width, height);
    if (!sdlTex)
        throw std::runtime_error(std::string("Texture::CreateWritable: ") + SDL_GetError());
    auto t = Track(new Texture());
    t->textureName =
        name.empty() ? "writable " + std::to_string(width) + "x" + std::to_string(height) : name;
    t->Adopt(sdlTex);
    // SetPixels insists on a loaded texture, so this has to follow Adopt.
    t->SetPixels(
        std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), 0u));
    return t;
}

// All checks precede the upload, so a rejected call changes nothing.
void Texture::SetPixels(const std::vector<uint32_t>& argb) {
    if (!isLoaded()) throw std::logic_error("Texture::SetPixels(" + textureName + "): not loaded");
    if (target) throw std::logic_error("Texture::SetPixels(" + textureName + "): a render target");
    if (argb.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        throw std::invalid_argument("Texture::SetPixels(" + textureName +
                                    "): " + std::to_string(argb.size()) + " pixels for " +
                                    std::to_string(w) + "x" + std::to_string(h));
    UploadArgb(argb.data());
    if (gSoftware) cpuPixels = argb;
    // The cached silhouette was built from the old alpha; dropping it makes Silhouette() build a
    // new one.
    silhouette.reset();
}

// Although const, the fallback path changes renderer state for a while: the target and this
// texture's blend mode are saved, replaced and restored.
std::vector<uint32_t> Texture::ReadArgb() const {
    if (!cpuPixels.empty()) return cpuPixels;
    if (!sdl || !gRenderer) return {};
    // Other renderers keep no copy: draw the texture into a target and read that back.
    SDL_Texture* scratch =
        SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!scratch) return {};
    std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    SDL_Texture* previous = SDL_GetRenderTarget(gRenderer);
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(sdl, &blend);
    SDL_SetRenderTarget(gRenderer, scratch);
    // Without blending, the copy carries colour and alpha over unchanged; BLEND would mix them
    // with whatever the scratch texture holds.
    SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_NONE);
    // The read has to happen while scratch is still the target, and is skipped if the copy failed.
    const bool ok =
        SDL_RenderCopy(gRenderer, sdl, nullptr, nullptr) == 0 &&
        SDL_RenderReadPixels(gRenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4) == 0;
    SDL_SetTextureBlendMode(sdl, blend);
    SDL_SetRenderTarget(gRenderer, previous);
    SDL_DestroyTexture(scratch);
    if (!ok) {
        Log::Error("Texture -> cannot read back " + textureName + ": " + SDL_GetError());
        return {};
    }
    return out;
}

const Texture* Texture::Silhouette() const {
    if (!isLoaded()) return nullptr;
    // The cached shape may have lost its SDL handle in BindRenderer, so its presence alone is not
    // enough.
    if (silhouette && silhouette->isLoaded()) return silhouette.get();
    std::vector<uint32_t> px = ReadArgb();
    if (px.empty()) return nullptr;
    // Keeps the alpha byte and sets the other three to full: 0x80336699 becomes 0x80FFFFFF.
    for (uint32_t& p : px) p = (p & 0xFF000000u) | 0x00FFFFFFu;
    // CreateWritable throws for sides above 8192 and when SDL refuses the texture; callers get
    // null and a log line instead.
    try {
        silhouette = CreateWritable(w, h, textureName + " (silhouette)");
        silhouette->SetLinearFilter(linear);
        silhouette->SetPixels(px);
    } catch (const std::exception& e) {
        Log::Error(std::string("Texture -> cannot make a silhouette: ") + e.what());
        silhouette.reset();
        return nullptr;
    }
    return silhouette.get();
}

void Texture::ProcessLoads() { TextureLoader::instance().Process(false); }

void Texture::FinishLoads() { TextureLoader::instance().Process(true); }

void Texture::SetLinearFilter(bool value) {
    linear = value;
    if (sdl) SDL_SetTextureScaleMode(sdl, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

}  // namespace engine
