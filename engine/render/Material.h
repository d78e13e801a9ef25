#pragma once
// How a sprite or UI graphic paints its picture, shared by every renderer that names it. A file
// below the content roots ("materials/Outline.json"), loaded as an asset:
//
//   {"fill": "Silhouette", "color": "#FFFFFFFF"}
//
//   fill   "Picture" (default): the texture as it is; "Silhouette": the texture's shape in one
//          flat colour (its alpha kept), for outlines and glows without shaders
//   color  multiplies what is drawn, on top of the renderer's own colour (default white)
//
// Renderers hold it as `std::shared_ptr<const Material> material` (null: plain drawing).
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Assets.h"
#include "engine/math/Color.h"

namespace engine {

template <class C>
class Fields;

class Texture;

class Material {
public:
    enum class Fill { Picture, Silhouette };

    std::string name;
    Fill fill = Fill::Picture;
    Color color = Color::White();

    static void Describe(Fields<Material>& f);

    // Parses a material file's text; `file` names it in messages. Throws AssetError.
    static std::shared_ptr<const Material> Parse(std::string_view json, std::string file);
    static Assets::Kind<Material> AssetKind();

    // What a renderer draws for `texture` under this material (null material: the texture).
    static const Texture* TextureFor(const Material* material, const Texture* texture);
    static Color ColorFor(const Material* material, Color color) {
        return material ? color * material->color : color;
    }
};

}  // namespace engine
