/*
 * Collects a frame's meshes into one shared vertex pool and one index pool, with an item per mesh
 * that records its ranges in both. Rectangles become quads and quads become meshes, so everything
 * passes the checks in the general Submit. Collectors live in a list shared by all queues and are
 * handed the queue that runs them.
 */
#include "engine/render/RenderQueue.h"

#include <stdexcept>

namespace engine {

namespace {

struct CollectorEntry {
    // Identifies the entry for removal, since two std::function objects cannot be compared.
    uint64_t id;
    RenderQueue::Collector fn;
};

std::vector<CollectorEntry>& Collectors() {
    static std::vector<CollectorEntry> list;
    return list;
}

uint64_t nextCollectorId = 1;

}  // namespace

void RenderQueue::Submit(const DrawDesc& desc, std::span<const RenderVertex> vertices,
                         std::span<const int> indices) {
    // All checks run before the pools are touched, so a throw leaves the queue unchanged.
    if (indices.size() % 3 != 0)
        throw std::invalid_argument("RenderQueue::Submit: index count is not a multiple of 3");
    for (int i : indices)
        if (i < 0 || static_cast<size_t>(i) >= vertices.size())
            throw std::out_of_range("RenderQueue::Submit: index " + std::to_string(i) +
                                    " past the " + std::to_string(vertices.size()) + " vertices");
    if (vertices.empty() || indices.empty()) return;

    Item item;
    item.desc = desc;
    // Taken before the vertices are appended, so it is where they will start. A second quad gets
    // firstVertex 4 and firstIndex 6, while its stored indices stay 0 to 3, relative to the item.
    item.firstVertex = static_cast<uint32_t>(vertexPool.size());
    item.vertexCount = static_cast<uint32_t>(vertices.size());
    item.firstIndex = static_cast<uint32_t>(indexPool.size());
    item.indexCount = static_cast<uint32_t>(indices.size());
    item.sequence = static_cast<uint32_t>(itemList.size());
    Vec3 sum;
    for (const auto& v : vertices) sum += v.position;
    // The count cannot be zero here, as empty meshes returned above.
    item.center = sum / static_cast<float>(vertices.size());
    vertexPool.insert(vertexPool.end(), vertices.begin(), vertices.end());
    indexPool.insert(indexPool.end(), indices.begin(), indices.end());
    itemList.push_back(item);
}

void RenderQueue::SubmitQuad(const DrawDesc& desc, const std::array<RenderVertex, 4>& corners) {
    static constexpr int QUAD[6] = {0, 1, 2, 0, 2, 3};
    Submit(desc, corners, QUAD);
}

void RenderQueue::SubmitRect(const DrawDesc& desc, const Mat4& transform, Rect local, Rect uv,
                             Color color, bool flipX, bool flipY) {
    SubmitRect(desc, transform, local, uv, {color, color, color, color});
    if (!flipX && !flipY) return;
    // Mirror the texture coordinates of the quad just added.
    RenderVertex* v = &vertexPool[itemList.back().firstVertex];
    // Corners 0 and 3 are the left edge, 1 and 2 the right, so swapping u within each row mirrors
    // the picture and leaves positions and colours alone.
    if (flipX) {
        std::swap(v[0].uv.x, v[1].uv.x);
        std::swap(v[3].uv.x, v[2].uv.x);
    }
    if (flipY) {
        std::swap(v[0].uv.y, v[3].uv.y);
        std::swap(v[1].uv.y, v[2].uv.y);
    }
}

void RenderQueue::SubmitRect(const DrawDesc& desc, const Mat4& transform, Rect local, Rect uv,
                             const std::array<Color, 4>& c) {
    // In World space the rectangle's y grows upwards, so its bottom edge takes the texture's
    // bottom row (v = uv.yMax); in Screen space y grows downwards and "bottom" is the larger y.
    const bool screen = desc.space == RenderSpace::Screen;
    // For y = 10 and height = 20, the bottom is 30 in Screen space and 10 in World space.
    const float yBottom = screen ? local.yMax() : local.y;
    const float yTop = screen ? local.y : local.yMax();
    std::array<RenderVertex, 4> q{
        RenderVertex{transform.MultiplyPoint({local.x, yBottom, 0}), c[0], {uv.x, uv.yMax()}},
        RenderVertex{transform.MultiplyPoint({local.xMax(), yBottom, 0}), c[1],
                     {uv.xMax(), uv.yMax()}},
        RenderVertex{transform.MultiplyPoint({local.xMax(), yTop, 0}), c[2], {uv.xMax(), uv.y}},
        RenderVertex{transform.MultiplyPoint({local.x, yTop, 0}), c[3], {uv.x, uv.y}},
    };
    SubmitQuad(desc, q);
}

uint64_t RenderQueue::AddCollector(Collector fn) {
    const uint64_t id = nextCollectorId++;
    Collectors().push_back({id, std::move(fn)});
    return id;
}

void RenderQueue::RemoveCollector(uint64_t id) {
    std::erase_if(Collectors(), [id](const CollectorEntry& e) { return e.id == id; });
}

void RenderQueue::RunCollectors() {
    auto snapshot = Collectors();  // a collector may add or remove collectors
    // Because the copy is walked, a collector removed during the pass still runs this time, and
    // one added waits for the next call.
    for (auto& e : snapshot) e.fn(*this);
}

void RenderQueue::Clear() {
    // Items hold offsets into both pools, so all three must be emptied together.
    itemList.clear();
    vertexPool.clear();
    indexPool.clear();
}

}  // namespace engine
