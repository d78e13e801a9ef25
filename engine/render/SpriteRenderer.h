#pragma once
// Draws a sprite at its node: the sprite's rectangle around its pivot, in the node's local plane
// (z = 0), carried by the node's world matrix, so scaled and 3D-rotated nodes project correctly.
//
//   color         multiplies the picture (alpha fades it)
//   flipX, flipY  mirror the picture inside its rectangle (the rectangle stays where it is)
//   sorting layer by name (SortingLayers.h); an unknown name draws on "Default"
//   sortingOrder  order in layer: higher draws in front
//   material      how the picture is painted (Material.h); null: as it is
// A sprite whose texture is still loading draws nothing until it arrives.
#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/render/Renderer.h"

namespace engine {

template <class C>
class Fields;

class Material;
class Sprite;

class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::White();
    bool flipX = false;
    bool flipY = false;
    int sortingOrder = 0;
    std::shared_ptr<const Material> material;

    const std::string& sortingLayerName() const { return layerName; }
    void SetSortingLayerName(std::string name);
    int sortingLayerIndex() const;  // the layer's value (see SortingLayers)

    // World-space corners of the drawn rectangle (bottom-left, bottom-right, top-right, top-left);
    // all at the node's position when there is no sprite.
    void GetWorldCorners(Vec3 out[4]) const;

    void Submit(RenderQueue& queue) override;

    // Authored fields: "sprite" ("<sheet>#<part>" or null), color, flipX, flipY,
    // "sortingLayerName" (a project layer), sortingOrder and "material" (a resource path).
    static void Describe(Fields<SpriteRenderer>& f);

private:
    std::string layerName = "Default";
    mutable int layerIndex = -1;  // resolved lazily: the layer list loads on first use
};

}  // namespace engine
