#pragma once
// Draws one frame of a world: collects the draw queue (Renderer components in scene order, then
// the queue's collectors), then lets every camera draw the World items it sees into its target,
// in ascending camera depth, and last draws the Screen items over the screen frame.
// The Display owns one and runs it in the Render phase; tests and tools may run one directly.
//
// On SDL's software renderer (headless runs) it draws with the engine's own rasterizer
// (SoftwareRasterizer.h) into pixel buffers it owns: the frame's, and each render texture's
// (Texture::softwarePixels). Each target is uploaded to its SDL texture once it is finished (the
// screen once a frame), so screenshots read the same picture. Other renderers draw with
// SDL_RenderGeometry and texture copies.
#include <cstdint>
#include <vector>

#include <SDL_render.h>

#include "engine/render/RenderQueue.h"
#include "engine/render/SoftwareRasterizer.h"

namespace engine {

class Camera;
class World;

class SceneRenderer {
public:
    struct Stats {
        int items = 0;       // submitted this frame
        int drawn = 0;       // item draws, summed over cameras and the overlay
        int cameras = 0;     // cameras that drew
        int batches = 0;     // SDL_RenderGeometry calls (own rasterizer: meshes drawn)
        int copies = 0;      // axis-aligned quads drawn as texture copies (much faster)
    };

    // Software renderer only: the own rasterizer (true, the default) or SDL's drawing (false),
    // e.g. to compare the two. Switch between frames; render textures drawn by one are not seen
    // by the other.
    void SetOwnRasterizer(bool on) { ownRasterizer = on; }
    bool usesOwnRasterizer() const { return ownRasterizer; }

    // Collects, then draws every camera and the overlay. `screen` is the frame texture the
    // screen cameras draw into (null: the renderer's default target).
    void RenderFrame(World& world, SDL_Renderer* renderer, SDL_Texture* screen);

    // The steps, for callers that draw in their own way.
    void Collect(World& world);
    void DrawCamera(const Camera& camera, SDL_Renderer* renderer, SDL_Texture* screen);
    void DrawOverlay(SDL_Renderer* renderer, SDL_Texture* screen);

    RenderQueue& queue() { return renderQueue; }
    const Stats& lastStats() const { return stats; }

private:
    // Draws the items listed in `order` (already sorted); `toPixels` maps an item's positions to
    // target pixels (rows 0 and 1 are used).
    void DrawSorted(SDL_Renderer* renderer, const Mat4& toPixels, int targetW, int targetH,
                    const SDL_Texture* target);
    // The same, with the own rasterizer into `pixels`.
    void RasterizeSorted(const Mat4& toPixels, PixelTarget pixels, const SDL_Texture* target);

    // Own rasterizer: the buffer standing for `target` (the screen frame, or a render texture's
    // pixels), holding the target's picture unless `clears` says it is about to be cleared.
    bool OwnPath(SDL_Renderer* renderer, SDL_Texture* screen) const;
    PixelTarget BeginTarget(SDL_Renderer* renderer, SDL_Texture* target, Texture* owner,
                            bool clears);
    void EndTarget(SDL_Renderer* renderer, SDL_Texture* target, Texture* owner);

    RenderQueue renderQueue;
    Stats stats;
    std::vector<uint32_t> order;           // scratch: item indices to draw
    std::vector<SDL_Vertex> scratch;       // scratch: projected vertices of one batch
    std::vector<int> scratchIndices;

    bool ownRasterizer = true;
    SoftwareRasterizer rasterizer;
    std::vector<uint32_t> screenPixels;   // own rasterizer: the screen frame being drawn
    bool inFrame = false;                 // inside RenderFrame: the screen uploads at its end
    bool screenCurrent = false;           // screenPixels holds the frame drawn so far
    bool screenDirty = false;             // screenPixels changed since the upload
};

}  // namespace engine
