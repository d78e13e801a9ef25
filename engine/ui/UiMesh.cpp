/*
 * Collects quads into per-texture batches, comparing only with the last batch, so drawing order is
 * kept: textures A, B, A give three batches.
 */
#include "engine/ui/UiMesh.h"

namespace engine {

UiMesh::Batch& UiMesh::For(const Texture* texture) {
    if (batches.empty() || batches.back().texture != texture) batches.push_back({texture, {}, {}});
    return batches.back();
}

void UiMesh::AddQuad(const Texture* texture, Rect r, Rect uv, Color c) {
    Batch& b = For(texture);
    const int base = static_cast<int>(b.vertices.size());
    // Positions have y up while texture v runs down, so bottom corners take uv.yMax() and top
    // corners uv.y.
    b.vertices.push_back({{r.x, r.y, 0}, c, {uv.x, uv.yMax()}});
    b.vertices.push_back({{r.xMax(), r.y, 0}, c, {uv.xMax(), uv.yMax()}});
    b.vertices.push_back({{r.xMax(), r.yMax(), 0}, c, {uv.xMax(), uv.y}});
    b.vertices.push_back({{r.x, r.yMax(), 0}, c, {uv.x, uv.y}});
    for (int i : {0, 1, 2, 0, 2, 3}) b.indices.push_back(base + i);
}

size_t UiMesh::VertexCount() const {
    size_t n = 0;
    for (const auto& b : batches) n += b.vertices.size();
    return n;
}

}  // namespace engine
