#pragma once
// Draws one frame of a world: collects the draw queue (Renderer components in scene order, then
// the queue's collectors), then lets every camera draw the World items it sees into its target,
// in ascending camera depth, and last draws the Screen items over the screen frame.
// The Display owns one and runs it in the Render phase; tests and tools may run one directly.
#include <cstdint>
#include <vector>

#include <SDL_render.h>

#include "engine/render/RenderQueue.h"

namespace engine {

class Camera;
class World;

class SceneRenderer {
public:
    struct Stats {
        int items = 0;       // submitted this frame
        int drawn = 0;       // item draws, summed over cameras and the overlay
        int cameras = 0;     // cameras that drew
        int batches = 0;     // SDL_RenderGeometry calls
        int copies = 0;      // axis-aligned quads drawn as texture copies (much faster)
    };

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

    RenderQueue renderQueue;
    Stats stats;
    std::vector<uint32_t> order;           // scratch: item indices to draw
    std::vector<SDL_Vertex> scratch;       // scratch: projected vertices of one batch
    std::vector<int> scratchIndices;
};

}  // namespace engine
