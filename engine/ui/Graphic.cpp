/*
 * Turns a graphic's local mesh into screen-space draw items. Submit first rules out graphics that
 * would not show, then has BuildMesh fill the shared mesh member, and finally moves and colours
 * those vertices in place before queueing each batch.
 */
#include "engine/ui/Graphic.h"

#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/Material.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const { return RectTransform::Of(node()); }

Canvas* Graphic::canvas() const { return Canvas::SortingCanvasOf(node()); }

void Graphic::Awake() { RectTransform::Of(node()); }

bool Graphic::Raycast(Vec2 screenPoint) const {
    return rectTransform()->ContainsWorldPoint(screenPoint);
}

// Flips y after the world transform: on a screen 1080 pixels high, world y 1000 becomes 80.
Mat4 Graphic::ScreenPixelMatrix(const Node* node) {
    Mat4 flip;
    flip.at(1, 1) = -1.0f;
    flip.at(1, 3) = Canvas::screenSize().y;
    return flip * node->localToWorldMatrix();
}

const UiMesh& Graphic::BuildMesh() {
    mesh.Clear();
    PopulateMesh(mesh);
    std::vector<IMeshModifier*> modifiers;
    node()->GetComponents<IMeshModifier>(modifiers);
    for (IMeshModifier* m : modifiers) {
        // A disabled modifier component is skipped, and each one applied works on the result of
        // those before it.
        auto* c = dynamic_cast<Component*>(m);
        if (!c || c->enabled()) m->ModifyMesh(mesh);
    }
    return mesh;
}

void Graphic::Submit(RenderQueue& queue) {
    Canvas* c = canvas();
    if (!c) return;
    const float alpha = CanvasGroup::GroupAlpha(node());
    if (alpha <= 0.0f) return;
    std::optional<Rect> clip = RectMask::ClipRectOf(node());
    if (clip && (clip->width <= 0.0f || clip->height <= 0.0f)) return;

    BuildMesh();
    DrawDesc desc;
    desc.space = RenderSpace::Screen;
    desc.sortingLayer = c->sortingLayerIndex();
    desc.sortingOrder = c->sortingOrder;
    if (clip) {
        const float h = Canvas::screenSize().y;
        // The clip rect is flipped too, so its top edge becomes the origin: y 100 and height 200
        // on a 1080 screen give 780.
        desc.clip = ClipRect{{clip->x, h - clip->yMax(), clip->width, clip->height}, 0.0f};
    }
    const Mat4 m = ScreenPixelMatrix(node());
    const Material* mat = material.get();
    for (auto& b : mesh.batches) {
        for (auto& v : b.vertices) {
            // Overwrites the local positions, so the mesh must be rebuilt before another submit or
            // it would be transformed twice.
            v.position = m.MultiplyPoint(v.position);
            v.color = Material::ColorFor(mat, v.color * tint);
            // Group alpha comes after the material's colour, so the fade applies to the material's
            // result.
            v.color.a *= alpha;
        }
        desc.texture = Material::TextureFor(mat, b.texture);
        // Skips a textured batch whose material yields no texture, while untextured batches still
        // draw.
        if (b.texture && !desc.texture) continue;
        queue.Submit(desc, b.vertices, b.indices);
    }
}

void Graphic::Describe(Fields<Graphic>& f) {
    f.Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Field("material", &Graphic::material);
}

}  // namespace engine
