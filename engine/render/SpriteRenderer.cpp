/*
 * Turns a sprite and its node's matrix into one queued rectangle, or into four world corners. Both
 * paths start from the sprite's localBounds, so they agree on the shape. The sorting layer's index
 * is looked up on first need and kept until the name is set again.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/render/Material.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace engine {

void SpriteRenderer::SetSortingLayerName(std::string name) {
    layerName = std::move(name);
    // Drops the old name's index so the next sortingLayerIndex() looks up the new one.
    layerIndex = -1;
}

int SpriteRenderer::sortingLayerIndex() const {
    if (layerIndex < 0) layerIndex = SortingLayers::IndexOf(layerName);
    return layerIndex;
}

void SpriteRenderer::GetWorldCorners(Vec3 out[4]) const {
    const Mat4& m = node()->localToWorldMatrix();
    if (!sprite) {
        for (int i = 0; i < 4; ++i) out[i] = m.MultiplyPoint({});
        return;
    }
    const Rect r = sprite->localBounds();
    out[0] = m.MultiplyPoint({r.x, r.y, 0});
    out[1] = m.MultiplyPoint({r.xMax(), r.y, 0});
    out[2] = m.MultiplyPoint({r.xMax(), r.yMax(), 0});
    out[3] = m.MultiplyPoint({r.x, r.yMax(), 0});
}

void SpriteRenderer::Submit(RenderQueue& queue) {
    if (!sprite || !sprite->texture() || !sprite->texture()->isLoaded() || color.a <= 0.0f) return;
    DrawDesc d;
    d.texture = Material::TextureFor(material.get(), sprite->texture().get());
    // The texture chosen with the material need not be the sprite's own, so it gets its own check.
    if (!d.texture) return;
    d.sortingLayer = sortingLayerIndex();
    d.sortingOrder = sortingOrder;
    queue.SubmitRect(d, node()->localToWorldMatrix(), sprite->localBounds(), sprite->uvRect(),
                     Material::ColorFor(material.get(), color), flipX, flipY);
}

}  // namespace engine
