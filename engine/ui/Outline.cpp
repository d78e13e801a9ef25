/*
 * Rebuilds each batch of a mesh as five copies of itself: four shifted and recoloured, then the
 * unchanged original. The copies lie one after another in the same vertex array, so each copy's
 * indices are the original ones plus a multiple of the vertex count.
 */
#include "engine/ui/Outline.h"

#include "engine/assets/ComponentRegistry.h"

namespace engine {

void Outline::ModifyMesh(UiMesh& mesh) {
    const float dx = effectDistance.x, dy = effectDistance.y;
    const Vec2 shifts[4] = {{dx, dy}, {dx, -dy}, {-dx, dy}, {-dx, -dy}};
    for (auto& b : mesh.batches) {
        const auto original = b.vertices;
        const auto originalIdx = b.indices;
        const int n = static_cast<int>(original.size());
        std::vector<RenderVertex> v;
        std::vector<int> idx;
        v.reserve(original.size() * 5);
        idx.reserve(originalIdx.size() * 5);
        for (int s = 0; s < 4; ++s) {
            for (RenderVertex p : original) {
                p.position.x += shifts[s].x;
                p.position.y += shifts[s].y;
                Color c = effectColor;
                // An effect alpha of 0.5 on a vertex alpha of 0.5 gives 0.25, so the outline fades
                // with the graphic.
                if (useGraphicAlpha) c.a *= p.color.a;
                p.color = c;
                v.push_back(p);
            }
            for (int i : originalIdx) idx.push_back(i + s * n);
        }
        // The original goes last because triangles draw in index order. With 4 vertices its index
        // 2 becomes 18.
        v.insert(v.end(), original.begin(), original.end());
        for (int i : originalIdx) idx.push_back(i + 4 * n);
        b.vertices = std::move(v);
        b.indices = std::move(idx);
    }
}

ENGINE_REGISTER_COMPONENT(Outline);

void Outline::Describe(Fields<Outline>& f) {
    f.Field("effectColor", &Outline::effectColor)
        .Field("effectDistance", &Outline::effectDistance)
        .Field("useGraphicAlpha", &Outline::useGraphicAlpha);
}

}  // namespace engine
