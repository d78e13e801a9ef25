#pragma once
// The frame's draw list: everything that draws (sprites, UI graphics, text) submits meshes here
// once a frame, and each camera then takes the items it sees, sorts them and draws them with
// SDL_RenderGeometry.
//
// Who submits
//   A component derived from engine::Renderer (Renderer.h) overrides Submit(RenderQueue&). Once a
//   frame, in the Render phase, the scene renderer walks the scene depth first (children in order,
//   active nodes only) and calls Submit on every enabled Renderer; that walk is the "scene order"
//   that breaks ties. Code that is not a component adds a collector (AddCollector) instead.
//
// Spaces
//   RenderSpace::World   world units: x right, y up, z pointing away from the viewer (a camera
//                        looks along +z). Every camera whose culling mask has the item's layer,
//                        and whose near/far range holds the item's centre (the mean of its
//                        vertices), projects it.
//   RenderSpace::Screen  pixels of the window's frame: origin top-left, x right, y down; z is
//                        ignored. Drawn once, after every camera, as an overlay on the screen
//                        (screen-space UI), sorted by layer and order among themselves.
//
// Order (each camera, and the overlay): sorting layer index, then order in layer, then the order
// of submission. Cameras draw in ascending depth, so a higher-depth camera draws over a lower one.
//
// Vertices
//   Per-vertex position, colour (multiplies the texture; straight, not premultiplied alpha) and
//   texture coordinates (0..1, origin at the texture's top-left, v down). A null texture draws
//   the vertex colours alone. Triangles are index triples into the item's own vertices; winding
//   does not matter (nothing is back-face culled, so a quad flipped by a negative scale or
//   turned past 90 degrees about x still draws).
//
// Clipping (rect masks)
//   An optional ClipRect in the item's own space: world units in the z = clip.z plane for World
//   items (its corners are projected by the camera and the bounding box in pixels becomes the
//   scissor), pixels for Screen items. Nothing outside it is drawn.
//
// Lifetime: submitted data is copied, except the texture, which must stay alive until the frame
// has been drawn (the end of the Render phase). Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4.h"
#include "engine/math/Vector.h"

namespace engine {

class Camera;
class Texture;

enum class RenderSpace : uint8_t { World, Screen };

enum class BlendMode : uint8_t {
    Alpha,     // src * a + dst * (1 - a): the usual
    Additive,  // dst + src * a: glows
    Opaque,    // replaces the pixels, alpha included
};

// Axis-aligned rectangle: x, y is the minimum corner (bottom-left in world units, top-left in
// pixels).
struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    constexpr bool operator==(const Rect&) const = default;
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

struct ClipRect {
    Rect rect;         // world units (World items) or pixels (Screen items)
    float z = 0.0f;    // plane of the rectangle for World items
};

struct RenderVertex {
    Vec3 position;
    Color color = Color::White();
    Vec2 uv;
};

// How one item is drawn, besides its vertices.
struct DrawDesc {
    const Texture* texture = nullptr;      // null: vertex colours only
    RenderSpace space = RenderSpace::World;
    int sortingLayer = 0;                  // index from SortingLayers::IndexOf (higher: in front)
    int sortingOrder = 0;                  // order in layer (higher: in front)
    BlendMode blend = BlendMode::Alpha;
    std::optional<ClipRect> clip;          // scissor, see above
    const Camera* camera = nullptr;        // World items: only this camera draws it (null: any)
};

class RenderQueue {
public:
    // A mesh: `indices` holds three entries per triangle, each an index into `vertices`.
    // Throws std::out_of_range for an index past the vertices, std::invalid_argument when the
    // count is not a multiple of three.
    void Submit(const DrawDesc& desc, std::span<const RenderVertex> vertices,
                std::span<const int> indices);

    // A quad from four corners in order around it (e.g. bottom-left, bottom-right, top-right,
    // top-left): triangles (0, 1, 2) and (0, 2, 3).
    void SubmitQuad(const DrawDesc& desc, const std::array<RenderVertex, 4>& corners);

    // A rectangle in a node's local plane (z = 0), carried into the item's space by `transform`
    // (a node's localToWorldMatrix for World items; the identity for pixel rectangles of Screen
    // items). `uv` is the texture region in 0..1 coordinates (top-left origin); `flipX`/`flipY`
    // mirror the picture inside the rectangle.
    void SubmitRect(const DrawDesc& desc, const Mat4& transform, Rect local, Rect uv, Color color,
                    bool flipX = false, bool flipY = false);

    // A rectangle with one colour per corner: bottom-left, bottom-right, top-right, top-left in
    // local space (for Screen items, whose y points down, "bottom" is the larger y).
    void SubmitRect(const DrawDesc& desc, const Mat4& transform, Rect local, Rect uv,
                    const std::array<Color, 4>& cornerColors);

    // Callbacks that submit items, run once a frame after the Renderer components, in the order
    // added. Returns an id for RemoveCollector.
    using Collector = std::function<void(RenderQueue&)>;
    static uint64_t AddCollector(Collector fn);
    static void RemoveCollector(uint64_t id);

    // What was submitted this frame.
    struct Item {
        DrawDesc desc;
        uint32_t firstVertex = 0, vertexCount = 0;
        uint32_t firstIndex = 0, indexCount = 0;
        uint32_t sequence = 0;  // submission order
        Vec3 center;            // mean of the vertices: the point culled by near/far planes
    };
    const std::vector<Item>& items() const { return itemList; }
    const std::vector<RenderVertex>& vertices() const { return vertexPool; }
    const std::vector<int>& indices() const { return indexPool; }
    size_t size() const { return itemList.size(); }
    void Clear();  // keeps the memory for the next frame

    // Runs every registered collector (the scene renderer calls this).
    void RunCollectors();

private:
    std::vector<Item> itemList;
    std::vector<RenderVertex> vertexPool;
    std::vector<int> indexPool;
};

}  // namespace engine
